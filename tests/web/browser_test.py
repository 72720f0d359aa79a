#!/usr/bin/env python3
"""The web player in a real browser: Debian's chromium, headless, driven
through its DevTools protocol, loads the page from a local server and plays
lessons by keys and by mouse clicks. The page's cells are compared with the
headless host's snapshots of the same key script, snap for snap; a
screenshot's pixels are checked against the font and the palette; a .zip
and a folder play; a missing or damaged file is reported as the native
player reports it; a host command shows the page's one-line notice and runs
nothing; the page answers while a ten-second pause runs.

    browser_test.py --web build-web --quillplay build/quillplay

Where the browser cannot start the test fails and says so. At the end it
prints the figures it measured (sizes, load to first frame, CPU, key to
frame).
"""
import argparse
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tools"))
import devtools  # noqa: E402
import web_serve  # noqa: E402

TOUR = os.path.join(SOURCE, "examples", "tour")
FONT = "/usr/share/unifont/unifont.hex"
# The sixteen text colours, as a text screen shows them.
PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
# A viewport in which the screen is shown at twice its size.
VIEW_W, VIEW_H = 1500, 900
# A key is pressed once the lesson waits for one; nothing in the tour takes
# longer than this to get there.
PAGE_TIMEOUT = 60


class Failure(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failure(message)


# --- Key scripts ---------------------------------------------------------------

# Key names of the headless key script, as the browser's keys.
KEYS = {
    "enter": ("Enter", "Enter", 13), "esc": ("Escape", "Escape", 27), "tab": ("Tab", "Tab", 9),
    "backspace": ("Backspace", "Backspace", 8), "up": ("ArrowUp", "ArrowUp", 38),
    "down": ("ArrowDown", "ArrowDown", 40), "left": ("ArrowLeft", "ArrowLeft", 37),
    "right": ("ArrowRight", "ArrowRight", 39), "home": ("Home", "Home", 36), "end": ("End", "End", 35),
    "pgup": ("PageUp", "PageUp", 33), "pgdn": ("PageDown", "PageDown", 34),
    "ins": ("Insert", "Insert", 45), "del": ("Delete", "Delete", 46),
}
KEYS.update({"f%d" % n: ("F%d" % n, "F%d" % n, 111 + n) for n in range(1, 11)})
MOVES = {"up": (0, -1), "down": (0, 1), "left": (-1, 0), "right": (1, 0)}


def parse_keys(text):
    """The items of a key script: (kind, value, timed-after-ms or None)."""
    items, wait = [], None
    for n, raw in enumerate(text.splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        word, _, rest = line.partition(" ")
        w = word.lower()
        if w == "wait":
            wait = (wait or 0) + int(rest)
            continue
        if w == "snap":
            item = ("snap", rest.strip())
        elif w == "type":
            item = ("type", raw.split("type ", 1)[1])
        elif w == "space":
            item = ("type", " ")
        elif w == "mouse" and rest.lower() in MOVES:
            item = ("mouse", rest.lower())
        elif w == "click" and rest.lower() in ("left", "right"):
            item = ("click", rest.lower())
        elif w == "click" and re.fullmatch(r"left \d+ \d+", rest.lower()):
            # A click on a cell: the browser test moves the pointer there
            # first, which in the classic mouse mode is a move as well.
            item = ("click at", tuple(int(v) for v in rest.split()[1:]))
        elif w in KEYS and not rest:
            item = ("key", w)
        else:
            raise ValueError("key script line %d: %r is not an item the browser test plays" % (n, line))
        items.append(item + (wait,))
        wait = None
    return items


def headless_script(items):
    """The same items for the headless host, each untimed item held back
    until the lesson has stopped to wait: there its clock jumps to the
    item's moment, as the browser test presses the key only then."""
    out = []
    for kind, value, wait in items:
        out.append("wait %d" % (wait if wait is not None else 1000000))
        out.append("click left %d %d" % value if kind == "click at" else
                   {"snap": "snap " + value, "type": "type " + value, "mouse": "mouse " + value,
                    "click": "click " + value, "key": value}[kind])
    return "\n".join(out) + "\n"


def run_headless(quillplay, lesson, items, options=()):
    """Plays `lesson` headless with `items` in the lesson's folder, as the
    page plays it; the snaps, the exit snapshot, the other events, standard
    error and the exit status."""
    r = subprocess.run([quillplay, "--headless", "--keys", "-", "--max-time", "1000000000000"] + list(options),
                       input=headless_script(items).encode(), cwd=lesson, capture_output=True, timeout=120)
    events = [json.loads(line) for line in r.stdout.decode().splitlines()]
    snaps = [e for e in events if e["event"] == "snap" and e["label"] not in ("exit", "end-of-input", "max-time")]
    # None when the player refused the lesson before it started.
    exit_snap = next((e for e in reversed(events) if e["event"] == "snap" and e["label"] == "exit"), None)
    return snaps, exit_snap, events, r.stderr.decode(), r.returncode


def same_screen(page, native):
    """'' when the page's snapshot is the headless host's; else what differs."""
    diffs = []
    for key in ("cursor", "cursorVisible"):
        if page[key] != native[key]:
            diffs.append("%s: page %s, headless %s" % (key, page[key], native[key]))
    for key in ("text", "attr"):
        for row, (a, b) in enumerate(zip(page[key], native[key]), 1):
            if a != b:
                diffs.append("%s row %d:\n  page     %s\n  headless %s" % (key, row, a, b))
    return "\n".join(diffs[:6])


# --- The page ------------------------------------------------------------------

class Player:
    """The page, driven like a reader: keys through the keyboard, the mouse
    on the canvas's cells."""

    def __init__(self, page):
        self.page = page
        self.taken = 0          # events the lesson has taken so far
        self.cell = None        # the mouse's cell
        self.last_taken_at = time.monotonic()

    def status(self):
        return self.page.evaluate("quillplay.status()")

    def open(self, url):
        self.page.navigate(url)
        self.page.wait_for("window.quillplay && (function(s){return s.state==='playing'&&s.frames>0||"
                           "s.state==='ended'||s.state==='failed';})(quillplay.status())",
                           timeout=60, what="the lesson's first frame")
        self.taken = 0
        self.cell = None
        self.last_taken_at = time.monotonic()

    def wait_idle(self, timeout=PAGE_TIMEOUT):
        """Until the lesson has taken everything pressed and waits for input
        (or has ended)."""
        expr = ("(function(){var s=quillplay.status();return s.state!=='playing'||"
                "(s.waiting&&s.queued===0&&s.taken>=%d);})()" % self.taken)
        self.page.wait_for(expr, timeout=timeout, what="the lesson to wait for input")

    def wait_taken(self, timeout=PAGE_TIMEOUT):
        self.page.wait_for("quillplay.status().taken>=%d||quillplay.status().state!=='playing'" % self.taken,
                           timeout=timeout, what="the lesson to take the input")
        self.last_taken_at = time.monotonic()

    def canvas_rect(self):
        return self.page.evaluate("(function(){var r=document.getElementById('screen')"
                                  ".getBoundingClientRect();return [r.left,r.top,r.width,r.height];})()")

    def point_of(self, col, row):
        x, y, w, h = self.canvas_rect()
        return x + (col - 0.5) * w / 80, y + (row - 0.5) * h / 25

    def place_mouse(self, col=40, row=13):
        # The first report only places the mouse.
        self.cell = (col, row)
        self.page.mouse("mouseMoved", *self.point_of(col, row))
        self.taken += 1

    def press(self, kind, value):
        if kind == "key":
            self.page.key(*KEYS[value])
            self.taken += 1
        elif kind == "type":
            for ch in value:
                self.page.type_char(ch)
                self.taken += 1
        elif kind == "mouse":
            dx, dy = MOVES[value]
            col, row = self.cell[0] + dx, self.cell[1] + dy
            check(1 <= col <= 80 and 1 <= row <= 25, "the key script moves the mouse off the screen")
            self.cell = (col, row)
            self.page.mouse("mouseMoved", *self.point_of(col, row))
            self.taken += 1
        elif kind == "click at":
            self.cell = value
            x, y = self.point_of(*value)
            self.page.mouse("mouseMoved", x, y)
            self.page.mouse("mousePressed", x, y, "left", 1)
            self.page.mouse("mouseReleased", x, y, "left", 1)
            self.taken += 2
        elif kind == "click":
            x, y = self.point_of(*self.cell)
            self.page.mouse("mousePressed", x, y, value, 1)
            self.page.mouse("mouseReleased", x, y, value, 1)
            self.taken += 1

    def play(self, items, on_snap=None):
        """Plays the items; the page's snapshot at each snap, up to the end of
        the lesson."""
        if self.cell is None:
            start = self.last_taken_at
            self.place_mouse()
            self.wait_taken()
            self.last_taken_at = start
        snaps = []
        for n, (kind, value, wait) in enumerate(items):
            self.at = "item %d (%s %s) of the key script, after snap %r" % (
                n + 1, kind, value, snaps[-1]["label"] if snaps else None)
            if wait is not None:
                time.sleep(max(0, self.last_taken_at + wait / 1000 - time.monotonic()))
            else:
                self.wait_idle()
            if self.status()["state"] != "playing":
                break
            if kind == "snap":
                snap = self.page.evaluate("quillplay.snapshot()")
                snap["label"] = value
                snaps.append(snap)
                if on_snap:
                    on_snap(value, snap)
                self.last_taken_at = time.monotonic()
            else:
                self.press(kind, value)
                self.wait_taken()
        return snaps


def compare_run(snaps, native_snaps):
    check(len(snaps) == len(native_snaps),
          "%d snaps in the page, %d headless" % (len(snaps), len(native_snaps)))
    for mine, theirs in zip(snaps, native_snaps):
        check(mine["label"] == theirs["label"], "snap %r against headless %r" % (mine["label"], theirs["label"]))
        d = same_screen(mine, theirs)
        check(not d, "snap %r differs from the headless host's:\n%s" % (mine["label"], d))


def wait_ended(player, timeout=PAGE_TIMEOUT):
    player.page.wait_for("quillplay.status().state==='ended'", timeout=timeout, what="the lesson to end")
    return player.status()


# --- Pixels --------------------------------------------------------------------

def decode_png(data):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        n = int.from_bytes(data[pos:pos + 4], "big")
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            depth, colour, interlace = body[8], body[9], body[12]
            check(depth == 8 and colour in (2, 6) and interlace == 0, "a PNG kind the test does not read")
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * bpp
    low7 = int.from_bytes(b"\x7f" * stride, "little")
    high = int.from_bytes(b"\x80" * stride, "little")
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        f, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        if f == 2:
            # Up, by far the most common: a bytewise sum of two rows, done on
            # whole rows as numbers (no carry from one byte to the next).
            a, b = int.from_bytes(line, "little"), int.from_bytes(prev, "little")
            line = bytearray((((a & low7) + (b & low7)) ^ ((a ^ b) & high)).to_bytes(stride, "little"))
        elif f != 0:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                if f == 1:
                    line[i] = (line[i] + a) & 255
                elif f == 3:
                    line[i] = (line[i] + (a + b) // 2) & 255
                elif f == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows, bpp


def unifont_glyphs(chars):
    """8 x 16 bitmaps of `chars` from Unifont's .hex: 16-pixel-wide glyphs
    narrowed by pairs of columns."""
    want = {ord(c): c for c in chars}
    glyphs = {}
    with open(FONT) as f:
        for line in f:
            cp, _, bits = line.strip().partition(":")
            code = int(cp, 16)
            if code not in want:
                continue
            per_row = len(bits) // 16
            rows = []
            for y in range(16):
                v = int(bits[y * per_row:(y + 1) * per_row], 16)
                if per_row == 4:
                    v = sum(1 << (7 - x) for x in range(8) if (v >> (14 - 2 * x)) & 3)
                rows.append(v)
            glyphs[want[code]] = rows
    if "\u00a0" in want and "\u00a0" not in glyphs:
        glyphs["\u00a0"] = glyphs.get(" ", [0] * 16)
    return glyphs


def screen_rows(snap, code_of, glyphs, blink_mode, ink, cursor_lit):
    """The screen as the font and the palette make it: 400 rows of 720 RGB
    pixels. Blinking cells show their ink when `ink`, the cursor its two
    rows when `cursor_lit`."""
    colour = [bytes(((c >> 16) & 255, (c >> 8) & 255, c & 255)) for c in PALETTE]
    rows = []
    for r in range(25):
        cells = []
        for c in range(80):
            ch = snap["text"][r][c]
            attr = int(snap["attr"][r][2 * c:2 * c + 2], 16)
            fg, bg, blink = attr & 15, (attr >> 4) & 7, attr & 0x80
            if blink and blink_mode == "bright":
                bg += 8
            shown = not (blink and blink_mode == "on") or ink
            cursor = snap["cursorVisible"] and cursor_lit and snap["cursor"] == [c + 1, r + 1]
            cells.append((glyphs[ch], code_of[ch], colour[fg], colour[bg], shown, cursor))
        for y in range(16):
            line = []
            for g, code, f, b, shown, cursor in cells:
                if cursor and y >= 14:
                    line.append(f * 9)
                    continue
                bits = g[y] if shown else 0
                line.extend(f if (bits >> (7 - x)) & 1 else b for x in range(8))
                line.append(f if 192 <= code <= 223 and bits & 1 else b)
            rows.append(b"".join(line))
    return rows


def check_pixels(png, rect, snap, code_of, blink_mode):
    """Every pixel of the screen on the canvas is the font's glyph of its
    cell in the palette's colours: 9 x 16 cells, the line-drawing characters
    192..223 carrying their eighth column into the ninth, the cursor's two
    rows, blinking cells in one phase or the other (the same for all).
    Returns whether blinking cells showed their ink."""
    width, height, rows, bpp = decode_png(png)
    x0, y0, w, h = (int(round(v)) for v in rect)
    check(w % 720 == 0 and h % 400 == 0 and w // 720 == h // 400,
          "the canvas is %dx%d, not a whole multiple of 720x400" % (w, h))
    check(x0 >= 0 and y0 >= 0 and x0 + w <= width and y0 + h <= height, "the canvas is not all on the page")
    scale = w // 720
    glyphs = unifont_glyphs(set("".join(snap["text"])))
    # The screenshot's pixels, one of each scale x scale block at a time.
    shots = []
    for y in range(400):
        for dy in range(scale):
            seg = rows[y0 + y * scale + dy][x0 * bpp:(x0 + w) * bpp]
            for dx in range(scale):
                px = bytearray(720 * 3)
                for k in range(3):
                    px[k::3] = seg[dx * bpp + k::scale * bpp]
                shots.append((y, dx, dy, bytes(px)))
    first = None
    for ink in (True, False):
        for cursor_lit in (True, False):
            want = screen_rows(snap, code_of, glyphs, blink_mode, ink, cursor_lit)
            bad = next((shot for shot in shots if shot[3] != want[shot[0]]), None)
            if bad is None:
                return ink
            if first is None:
                y, dx, dy, got = bad
                x = next(i for i in range(720) if got[3 * i:3 * i + 3] != want[y][3 * i:3 * i + 3])
                first = "pixel (%d, %d) of the screen is #%s; the font and the palette say #%s" % (
                    x, y, got[3 * x:3 * x + 3].hex(), want[y][3 * x:3 * x + 3].hex())
    raise Failure(first)


# --- Fixtures ------------------------------------------------------------------

def write_lesson(root, files):
    os.makedirs(root, exist_ok=True)
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("cp437"))
    return root


def zip_folder(folder, out, top=None):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for base, _, names in os.walk(folder):
            for n in sorted(names):
                full = os.path.join(base, n)
                rel = os.path.relpath(full, folder)
                z.write(full, os.path.join(top, rel) if top else rel)
    return out


def tour_files():
    files = {}
    for n in os.listdir(TOUR):
        if not n.endswith((".yaml", ".keys")):
            with open(os.path.join(TOUR, n), "rb") as f:
                files[n] = f.read()
    return files


# --- The checks ----------------------------------------------------------------

class Checks:
    def __init__(self, args, browser, server_url, serve_dir, work):
        self.args, self.browser, self.url, self.serve_dir, self.work = args, browser, server_url, serve_dir, work
        self.figures = {}
        self.page = browser.new_page(VIEW_W, VIEW_H)
        self.player = Player(self.page)
        self.code_of = None

    def glyph_codes(self):
        if self.code_of is None:
            glyphs = self.page.evaluate("QpHost.glyphs")
            self.code_of = {}
            for code, ch in enumerate(glyphs):
                self.code_of.setdefault(ch, code)
        return self.code_of

    def serve_lesson(self, name, files, top=None):
        folder = write_lesson(os.path.join(self.work, name), files)
        zip_folder(folder, os.path.join(self.serve_dir, name + ".zip"), top)
        return folder

    def cpu(self, seconds):
        """Share of a core the page's main thread was busy, and the whole
        browser's processes, over `seconds`."""
        def browser_ticks():
            total = 0
            for pid in os.listdir("/proc"):
                if not pid.isdigit():
                    continue
                try:
                    with open("/proc/%s/stat" % pid) as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                if int(fields[2]) == self.browser.process.pid:  # its process group
                    total += int(fields[11]) + int(fields[12])
            return total
        m0, t0, c0 = self.page.metrics(), time.monotonic(), browser_ticks()
        time.sleep(seconds)
        m1, t1, c1 = self.page.metrics(), time.monotonic(), browser_ticks()
        main = (m1["TaskDuration"] - m0["TaskDuration"]) / (t1 - t0)
        whole = (c1 - c0) / os.sysconf("SC_CLK_TCK") / (t1 - t0)
        return main, whole

    # The tour, by keys and clicks, against the headless host.
    def tour(self):
        with open(os.path.join(HERE, "tour.keys")) as f:
            items = parse_keys(f.read())
        native, native_exit, events, _, native_code = run_headless(self.args.quillplay, TOUR, items)
        t0 = time.monotonic()
        self.player.open(self.url + "index.html")
        self.figures["load to first frame (ms)"] = round(
            self.page.wait_for("QpHost.firstFrameMs >= 0 && QpHost.firstFrameMs", what="the first frame"))

        def on_snap(label, snap):
            if label.startswith("text: colour markup"):
                # A page with blinking text: its pixels, then what the tab
                # costs while it blinks and waits.
                rect = self.player.canvas_rect()
                check_pixels(self.page.screenshot_png(), rect, snap, self.glyph_codes(), "on")
                main, whole = self.cpu(5)
                self.figures["CPU on a blinking page, main thread / whole browser (%)"] = (
                    round(100 * main, 1), round(100 * whole, 1))
                check(main < 0.25, "the page's main thread is %.0f %% busy on a blinking page" % (100 * main))
        snaps = self.player.play(items, on_snap)
        status = wait_ended(self.player)
        compare_run(snaps, native)
        d = same_screen(self.page.evaluate("quillplay.snapshot()"), native_exit)
        check(not d, "the screen after the end differs from the headless host's:\n" + d)
        check(status["exitCode"] == native_code == 0,
              "exit status %s in the page, %s headless" % (status["exitCode"], native_code))
        # The host command of the sounds chapter: not run, and said so.
        runs = [e for e in events if e["event"] == "run"]
        check(runs and not any(e["ran"] for e in runs), "the headless run ran a command")
        check(len(status["notices"]) == len(runs) and all(
            "echo Hello from the shell" in n and "never run in a browser" in n for n in status["notices"]),
            "the page's notices of host commands: %r" % status["notices"])
        delays = self.page.evaluate("quillplay.stats().keyToFrameMs")
        delays.sort()
        self.figures["key to next frame, median / worst (ms)"] = (
            round(delays[len(delays) // 2], 1), round(delays[-1], 1))
        self.figures["tour played in (s)"] = round(time.monotonic() - t0, 1)

    # A lesson folder as a .zip with a folder of its own inside and names in
    # other cases, opened through the page's file input, and the same
    # folder through the folder input.
    def zip_and_folder(self):
        files = {}
        for name, data in tour_files().items():
            files[name.upper() if name.islower() or name.startswith("$") else name.lower()] = data
        folder = write_lesson(os.path.join(self.work, "Mixed Case"), files)
        archive = zip_folder(folder, os.path.join(self.work, "mixed.zip"), top="Mixed Case")
        items = parse_keys("snap first page\nEnter\nEnter\nsnap the menu\nEnter\nsnap a chapter\n")
        native = run_headless(self.args.quillplay, folder, items)[0]
        def file_input(selector, path):
            doc = self.page.call("DOM.getDocument")
            node = self.page.call("DOM.querySelector", {"nodeId": doc["root"]["nodeId"], "selector": selector})
            self.page.call("DOM.setFileInputFiles", {"nodeId": node["nodeId"], "files": [path]})

        def drop(path):
            data = {"items": [], "files": [path], "dragOperationsMask": 1}
            for kind in ("dragEnter", "dragOver", "drop"):
                self.page.call("Input.dispatchDragEvent", {"type": kind, "x": 300, "y": 300, "data": data})

        for how, opener in (("the .zip input", lambda: file_input("#open-zip", archive)),
                            ("the folder input", lambda: file_input("#open-folder", folder)),
                            ("a dropped .zip", lambda: drop(archive)),
                            ("a dropped folder", lambda: drop(folder))):
            self.player.open(self.url + "index.html")
            run = self.player.status()["run"]
            opener()
            self.page.wait_for("quillplay.status().run > %d && quillplay.status().frames > 0" % run,
                               timeout=30, what="the lesson from " + how)
            self.player.taken = 0
            self.player.cell = None
            try:
                compare_run(self.player.play(items), native)
            except Failure as e:
                raise Failure("%s: %s" % (how, e))
            check(self.player.status()["lesson"] in ("mixed", "Mixed Case"),
                  "%s: the lesson is called %r" % (how, self.player.status()["lesson"]))

    # Keys to frames on a menu; sound starts with the first key, sleeps
    # after two seconds of silence, and mute silences it.
    def keys_and_sound(self):
        self.player.open(self.url + "index.html")
        check(self.page.evaluate("QpHost.audio.context === null"), "sound started before any key")
        self.player.play(parse_keys("Enter\nEnter\n"))
        self.page.evaluate("QpHost.keyToFrame = []")
        self.player.play(parse_keys("Down\nUp\n" * 10))
        self.page.wait_for("quillplay.stats().keyToFrameMs.length >= 20", timeout=5, what="a frame for every key")
        delays = sorted(self.page.evaluate("quillplay.stats().keyToFrameMs"))
        self.figures["key to next frame on a menu, median / worst (ms)"] = (
            round(delays[len(delays) // 2], 1), round(delays[-1], 1))
        check(self.page.evaluate("QpHost.audio.context !== null"), "no sound after the first key")
        # The sounds chapter: its tones wake the sound, two quiet seconds
        # put it to sleep again.
        self.player.play(parse_keys("Down\nEnter\n"))
        self.page.wait_for("QpHost.audio.context.state === 'running'", timeout=10, what="the sound to play")
        self.player.wait_idle()
        self.page.wait_for("QpHost.audio.context.state === 'suspended'", timeout=5,
                           what="the sound to sleep after two quiet seconds")
        self.page.evaluate("(function(){var m=document.getElementById('mute');m.checked=true;"
                           "m.dispatchEvent(new Event('change'));})()")
        self.player.play(parse_keys("Enter\n"))  # the next page, then the menu: tones and a bell
        time.sleep(0.5)
        check(self.page.evaluate("QpHost.audio.context.state") == "suspended", "muted, the sound still plays")

    # The page's mouse setting: point and click chooses what it clicks, as
    # quillplay --mouse point; off gives the lesson no mouse at all.
    def mouse_settings(self):
        items = parse_keys("Enter\nEnter\nsnap the menu\nclick left 42 15\nsnap the chapter clicked\n")
        native = run_headless(self.args.quillplay, TOUR, items, ["--mouse", "point"])[0]
        check("Boxes and highlights" in native[-1]["text"][1], "the click did not choose its chapter headless")
        self.player.open(self.url + "index.html?mouse=point")
        compare_run(self.player.play(items), native)
        self.player.open(self.url + "index.html?mouse=off")
        self.player.place_mouse()
        self.player.wait_taken()
        before = self.page.evaluate("quillplay.snapshot()")
        self.player.play(parse_keys("mouse down\nclick left\nclick right\n"))
        check(not same_screen(before, self.page.evaluate("quillplay.snapshot()")) and
              self.player.status()["waiting"], "the mouse did something with the mouse off")

    # A folder with no lesson is refused, as the native player refuses it; a
    # missing file: its message on a cleared screen, then the closing
    # screen; a damaged file: the run-time error's two lines, the status and
    # the last screen, all as the native player has them.
    def missing_and_damaged(self):
        folder = self.serve_lesson("nolesson", {"notes.txt": "no chapter here\n"})
        native_err, native_code = run_headless(self.args.quillplay, folder, [])[3:]
        self.player.open(self.url + "index.html?lesson=nolesson.zip")
        message = self.page.evaluate("document.getElementById('message').textContent")
        check(native_code == 2 and self.player.status()["state"] == "failed" and
              native_err.strip() == "quillplay: . holds no lesson: the player starts with $yk.chp or $yk.bin" and
              message == "nolesson holds no lesson: the player starts with $yk.chp or $yk.bin",
              "a folder with no lesson: page %r; native %s %r" % (message, native_code, native_err))

        # The headless host shows screens where the lesson looks for input;
        # a file's message stands through a plain ten-second delay, so the
        # page's message screen is checked against the message itself.
        folder = self.serve_lesson("missing", {"$yk.chp": "#MNOPE\nnever shown\n#X\n"})
        items = parse_keys("wait 13500\nsnap the closing screen\nwait 500\nEnter\n")
        native, native_exit, _, native_err, native_code = run_headless(self.args.quillplay, folder, items)
        self.player.open(self.url + "index.html?lesson=missing.zip")
        time.sleep(1)
        shown = self.page.evaluate("quillplay.snapshot()")
        message = "ERROR - Unable to find the file NOPE.MNU."
        check(shown["text"][0] == message.ljust(80) and all(t == " " * 80 for t in shown["text"][1:]) and
              all(a == "07" * 80 for a in shown["attr"]),
              "the missing file's screen:\n" + "\n".join(shown["text"][:3]))
        compare_run(self.player.play(items), native)
        status = wait_ended(self.player)
        check(status["exitCode"] == native_code and status["messages"] == native_err.splitlines(),
              "page: status %s, %r; native: %s, %r" % (status["exitCode"], status["messages"], native_code,
                                                       native_err))

        with open(os.path.join(TOUR, "TOUR.MNU"), "rb") as f:
            menu = f.read()
        for name, files in (("cut-menu", {"$yk.chp": "#MTOUR\n%\n#TAfter the menu\n#W\n#X\n",
                                          "TOUR.MNU": menu[:30]}),
                            ("cut-topic", {"$yk.chp": "#TA page\n|word|\n#W\n#X\n",
                                           "$yk.hyp": b"\x03HYP\x01\x00"})):
            folder = self.serve_lesson(name, files)
            items = parse_keys("snap\nRight\nRight\nEnter\nsnap\n")
            native, native_exit, _, native_err, native_code = run_headless(self.args.quillplay, folder, items)
            check(native_code not in (0, 124) and native_err.startswith("Runtime error"),
                  "the fixture %s is not a damaged file to the native player: %s" % (name, native_err))
            self.player.open(self.url + "index.html?lesson=%s.zip" % name)
            snaps = self.player.play(items)
            status = wait_ended(self.player)
            compare_run(snaps, native)
            d = same_screen(self.page.evaluate("quillplay.snapshot()"), native_exit)
            check(not d, "%s: the last screen differs:\n%s" % (name, d))
            check(status["exitCode"] == native_code and status["messages"] == native_err.splitlines(),
                  "%s: page status %s, %r; native %s, %r" % (name, status["exitCode"], status["messages"],
                                                            native_code, native_err))
            text = self.page.evaluate("document.getElementById('message').textContent")
            check(text == native_err.rstrip("\n"), "%s: the page's message line says %r" % (name, text))

    # A host command: the one-line notice, nothing run, the lesson goes on.
    # A ten-second pause: the page answers a script call within 100 ms all
    # through it, and its tab is nearly idle.
    def command_and_pause(self):
        chapter = ("#TA command and a pause\n#C6,R6\nBefore the command.\n#Uformat,c:\n"
                   "After it. Now ten seconds:\n#D10\nThe pause is over.\n#W\n#X\n")
        folder = self.serve_lesson("pause", {"$yk.chp": chapter})
        items = parse_keys("snap after the pause\nEnter\n")
        native, native_exit, events, _, native_code = run_headless(self.args.quillplay, folder, items)
        self.player.open(self.url + "index.html?lesson=pause.zip")
        start = time.monotonic()
        self.page.wait_for("quillplay.snapshot().text.some(function(t){return t.indexOf('ten seconds')>=0;})",
                           timeout=10, what="the pause to start")
        status = self.player.status()
        check(status["notices"] == ["This lesson asked to run a command (format c:); "
                                    "commands never run in a browser."],
              "the notice of the host command: %r" % status["notices"])
        check(self.page.evaluate("document.getElementById('notice').textContent") == status["notices"][0],
              "the notice is not on the page")
        worst = 0
        main, whole = None, None
        while time.monotonic() - start < 8.5:
            t = time.monotonic()
            self.page.evaluate("quillplay.status().state")
            worst = max(worst, time.monotonic() - t)
            if main is None:
                main, whole = self.cpu(4)
            time.sleep(0.2)
        check(not self.player.status()["waiting"] and "The pause is over." not in
              "".join(self.page.evaluate("quillplay.snapshot()")["text"]),
              "the pause did not last its ten seconds (less 0.1 s)")
        self.figures["script call during a 10 s pause, worst (ms)"] = round(1000 * worst, 1)
        self.figures["CPU during a 10 s pause, main thread / whole browser (%)"] = (
            round(100 * main, 1), round(100 * whole, 1))
        check(worst < 0.1, "the page took %.0f ms to answer during the pause" % (1000 * worst))
        check(main < 0.1, "the page's main thread is %.0f %% busy during the pause" % (100 * main))
        compare_run(self.player.play(items), native)
        check([e["command"] for e in events if e["event"] == "run"] == ["format c:"],
              "the headless run's commands: %r" % events)

    # A lesson that loops for ever without a wait: the page still answers
    # within 100 ms, and opening another lesson stops it.
    def endless_loop(self):
        self.serve_lesson("loop", {"$yk.chp": "#EF\nLooping\n@Q0\n#QM,L,0\n"})
        # The loop shows nothing (it never reaches a wait, where the screen
        # is shown): it runs once the lesson plays.
        self.page.navigate(self.url + "index.html?lesson=loop.zip")
        self.page.wait_for("window.quillplay && quillplay.status().state === 'playing'", timeout=30,
                           what="the loop to start")
        time.sleep(1)
        worst = 0
        for _ in range(20):
            t = time.monotonic()
            check(self.page.evaluate("quillplay.status().state") == "playing", "the looping lesson ended")
            worst = max(worst, time.monotonic() - t)
            time.sleep(0.1)
        self.figures["script call while a lesson loops without waiting, worst (ms)"] = round(1000 * worst, 1)
        check(worst < 0.1, "the page took %.0f ms to answer while the lesson loops" % (1000 * worst))
        run = self.player.status()["run"]
        self.page.evaluate("quillplay.open('tour.zip')", await_promise=True)
        self.page.wait_for("quillplay.status().run > %d && quillplay.status().waiting" % run, timeout=20,
                           what="the tour after the loop")
        check("Welcome to the Quillmark tour" in self.page.evaluate("quillplay.snapshot()")["text"][1],
              "the tour did not start after the loop")

    # --blink as a page setting: bright backgrounds, steady text, real blink.
    def blink_settings(self):
        chapter = "#TBlink\n#C6,R6\nSteady, then ~W~I~Fblinking~F~N, then steady.\n#W\n#X\n"
        self.serve_lesson("blink", {"$yk.chp": chapter})
        phases = {}
        for mode in ("bright", "off", "on"):
            self.player.open(self.url + "index.html?blink=%s&lesson=blink.zip" % mode)
            self.player.place_mouse()
            self.player.wait_idle()
            snap = self.page.evaluate("quillplay.snapshot()")
            # Screenshots a tenth of a second apart (checked afterwards: a
            # check takes longer than a blink phase).
            shots = []
            for _ in range(8 if mode == "on" else 2):
                shots.append(self.page.screenshot_png())
                time.sleep(0.1)
            rect = self.player.canvas_rect()
            seen = {check_pixels(png, rect, snap, self.glyph_codes(), mode) for png in shots}
            phases[mode] = seen
        check(phases["on"] == {True, False}, "blinking text did not blink: phases seen %s" % phases["on"])
        # The setting changes a page that plays.
        self.page.evaluate("(function(){var s=document.getElementById('blink');s.value='bright';"
                           "s.dispatchEvent(new Event('change'));})()")
        time.sleep(0.3)
        check_pixels(self.page.screenshot_png(), self.player.canvas_rect(),
                     self.page.evaluate("quillplay.snapshot()"), self.glyph_codes(), "bright")

    # The screen takes the largest whole multiple of its size that the page
    # has room for, on whole pixels; below its own size it shrinks, aspect
    # kept.
    def scaling(self):
        self.player.open(self.url + "index.html")
        try:
            for width, height in ((800, 520), (1500, 900), (2300, 1400), (600, 400)):
                self.page.call("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
                time.sleep(0.3)
                x, y, w, h = self.player.canvas_rect()
                sw, sh = self.page.evaluate("(function(){var s=document.getElementById('stage');"
                                            "return [s.clientWidth,s.clientHeight];})()")
                scale = min(sw // 720, sh // 400)
                if scale >= 1:
                    check((w, h) == (720 * scale, 400 * scale) and x == int(x) and y == int(y),
                          "%dx%d: the screen is %gx%g at (%g, %g), not %dx" % (width, height, w, h, x, y, scale))
                else:
                    check(w <= sw and h <= sh and abs(w / h - 1.8) < 0.01 and max(w / sw, h / sh) > 0.99,
                          "%dx%d: the shrunk screen is %gx%g in %dx%d" % (width, height, w, h, sw, sh))
        finally:
            self.page.call("Emulation.setDeviceMetricsOverride",
                           {"width": VIEW_W, "height": VIEW_H, "deviceScaleFactor": 1, "mobile": False})

    # Only lessons of the page's own site are fetched; an archive that is
    # no .zip or lies about its sizes is refused with a message; a name that
    # leaves the lesson is dropped.
    def refused_archives(self):
        self.player.open(self.url + "index.html")
        run = self.player.status()["run"]
        other = self.url.replace("127.0.0.1", "localhost")
        try:
            self.page.evaluate("quillplay.open(%s)" % json.dumps(other + "tour.zip"), await_promise=True)
            raise Failure("a lesson of another site was opened")
        except devtools.ProtocolError as e:
            check("this site only" in str(e), "refused with: %s" % e)
        check(self.player.status()["run"] == run, "another lesson started")

        with open(os.path.join(self.serve_dir, "notes.zip"), "wb") as f:
            f.write(b"just some text, not an archive\n")
        lying = os.path.join(self.serve_dir, "lying.zip")
        with zipfile.ZipFile(lying, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("$yk.chp", "#TA page\n" + "text\n" * 5000)
        data = bytearray(open(lying, "rb").read())
        for sig, at in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):  # the sizes, in both headers
            i = data.index(sig)
            data[i + at:i + at + 4] = (100).to_bytes(4, "little")
        open(lying, "wb").write(bytes(data))
        for name, says in (("notes", "not a .zip file"), ("lying", "the .zip is damaged")):
            self.player.open(self.url + "index.html?lesson=%s.zip" % name)
            status = self.player.status()
            message = self.page.evaluate("document.getElementById('message').textContent")
            check(status["state"] == "failed" and says in message, "%s.zip: %s, %r" % (name, status["state"], message))

        escaping = os.path.join(self.serve_dir, "escaping.zip")
        with zipfile.ZipFile(escaping, "w") as z:
            z.writestr("$yk.chp", "#TInside\n#W\n#X\n")
            z.writestr("../outside.chp", "#TOutside\n#W\n#X\n")
            z.writestr("/abs.chp", "x")
        self.player.open(self.url + "index.html?lesson=escaping.zip")
        self.player.wait_idle()
        check("Inside" in self.page.evaluate("quillplay.snapshot()")["text"][1], "the escaping archive's lesson")
        files = self.page.evaluate("(function walk(p){var out=[];FS.readdir(p).forEach(function(n){"
                                   "if(n==='.'||n==='..')return;var q=(p==='/'?'':p)+'/'+n;"
                                   "if(FS.isDir(FS.stat(q).mode)){if(['/dev','/proc','/tmp','/home'].indexOf(q)<0)"
                                   "out=out.concat(walk(q));}else out.push(q);});return out;})('/')")
        check(sorted(f.split("/", 3)[-1] for f in files) == ["$yk.chp"],
              "files written outside the lesson: %r" % files)


def sizes(web):
    out = {}
    for name in ("quillplay.wasm", "quillplay.js", "index.html"):
        with open(os.path.join(web, name), "rb") as f:
            data = f.read()
        out[name + " raw / gzip -9 (KiB)"] = (round(len(data) / 1024, 1),
                                              round(len(gzip.compress(data, 9)) / 1024, 1))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--web", required=True, help="the web build's folder")
    ap.add_argument("--quillplay", required=True, help="the native player, for the headless runs")
    ap.add_argument("--only", help="run only the checks whose names hold this")
    args = ap.parse_args()
    args.quillplay = os.path.abspath(args.quillplay)
    missing = [n for n in ("index.html", "quillplay.js", "quillplay.wasm", "tour.zip")
               if not os.path.exists(os.path.join(args.web, n))]
    if missing:
        print("FAIL: %s has no %s: build the web player first (make web)" % (args.web, ", ".join(missing)))
        return 1
    work = tempfile.mkdtemp(prefix="quill-web-test-")
    serve_dir = os.path.join(work, "site")
    os.makedirs(serve_dir)
    for n in ("index.html", "quillplay.js", "quillplay.wasm", "tour.zip"):
        shutil.copy(os.path.join(args.web, n), serve_dir)
    server = web_serve.start(serve_dir)
    browser = None
    failed = []
    try:
        try:
            browser = devtools.Browser()
        except devtools.BrowserUnavailable as e:
            print("FAIL: the browser cannot start, so the web player was not tested: %s" % e)
            return 1
        print("browser: %s" % browser.version.get("product"))
        checks = Checks(args, browser, server.url, serve_dir, work)
        for name in ("tour", "zip_and_folder", "keys_and_sound", "mouse_settings", "missing_and_damaged",
                     "command_and_pause",
                     "endless_loop", "blink_settings", "scaling", "refused_archives"):
            if args.only and args.only not in name:
                continue
            t = time.monotonic()
            try:
                getattr(checks, name)()
                print("PASS %s (%.1f s)" % (name, time.monotonic() - t), flush=True)
            except (Failure, TimeoutError, devtools.ProtocolError) as e:
                failed.append(name)
                print("FAIL %s: %s" % (name, e), flush=True)
                try:
                    print("  at %s" % getattr(checks.player, "at", "the start"))
                    print("  page: %s" % json.dumps(checks.player.status()))
                    print("  screen:\n    " + "\n    ".join(checks.page.evaluate("quillplay.snapshot()")["text"]))
                except Exception:
                    pass
            except Exception:
                failed.append(name)
                print("FAIL %s:\n%s" % (name, traceback.format_exc()), flush=True)
        checks.figures.update(sizes(args.web))
        print("figures (headless %s):" % browser.version.get("product"))
        for k, v in checks.figures.items():
            print("  %s: %s" % (k, " / ".join(map(str, v)) if isinstance(v, tuple) else v))
    finally:
        if browser:
            browser.close()
        server.shutdown()
        server.server_close()
        shutil.rmtree(work, ignore_errors=True)
    if failed:
        print("FAILED: %s" % ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
