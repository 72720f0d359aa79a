#!/usr/bin/env python3
"""What the player costs while it waits, beside an anchor measured in the
same run: wake-ups per second of every thread (from /proc, and the system
calls strace sees), CPU from schedstat, memory from /proc, whole-process
times. Prints one row per measurement with its ratio to the anchor.

    bench/waits.py BUILD_DIR RELEASE_DIR
"""
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
RELEASE = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build-release")
PLAYER = os.path.join(RELEASE, "quillplay")
if not os.access(PLAYER, os.X_OK):
    PLAYER = os.path.join(BUILD, "quillplay")
QUILLMARK = os.path.join(BUILD, "quillmark")
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = tempfile.mkdtemp(prefix="quill-bench-")
# A machine with no sound device, whatever this one has: SDL's own drivers
# stand in for one where a row says "device".
NO_DEVICE = {"SDL_AUDIODRIVER": "", "XDG_RUNTIME_DIR": os.path.join(WORK, "run"), "PULSE_SERVER": ""}
DEVICE = {"SDL_AUDIODRIVER": "dummy"}

rows = []


def row(what, ours, anchor, unit, anchor_name):
    ratio = "-" if anchor in (None, 0) else "%.2f" % (ours / anchor)
    if anchor == 0 and ours == 0:
        ratio = "1.00 (both 0)"
    rows.append((what, ours, anchor, unit, anchor_name, ratio))
    print("  %-58s %10.3f %-6s | %-30s %10.3f | ratio %s" % (what, ours, unit, anchor_name,
                                                             anchor if anchor is not None else float("nan"),
                                                             ratio), flush=True)


def lesson(name, files):
    d = os.path.join(WORK, name)
    os.makedirs(d, exist_ok=True)
    for n, text in files.items():
        with open(os.path.join(d, n), "w" if isinstance(text, str) else "wb") as f:
            f.write(text)
    return d


class OnPty:
    """A program on a pseudo-terminal of 80 x 25, its output drained."""

    def __init__(self, argv, env=None):
        e = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
        e.update(env or {})
        e = {k: v for k, v in e.items() if v != ""}
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            # The size is set before the program starts: one that looks first
            # would find a terminal of no size.
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.execvpe(argv[0], argv, e)
        self.out = b""
        self.started = time.monotonic()
        self.lock = threading.Lock()
        self.alive = True
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while self.alive:
            r, _, _ = select.select([self.fd], [], [], 0.2)
            if not r:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.out += data

    def wait_for(self, text, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            with self.lock:
                if text.encode() in self.out:
                    return time.monotonic() - self.started
            time.sleep(0.002)
        raise RuntimeError("%r did not show" % text)

    def type(self, data):
        os.write(self.fd, data)

    def end(self):
        self.alive = False
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            pass
        os.close(self.fd)


def tasks(pid):
    try:
        return os.listdir("/proc/%d/task" % pid)
    except FileNotFoundError:
        return []


def switches(pid):
    total = {}
    for t in tasks(pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, t)) as f:
                s = f.read()
        except FileNotFoundError:
            continue
        total[t] = sum(int(m) for m in re.findall(r"ctxt_switches:\s+(\d+)", s))
    return total


def wakeups_per_second(pid, seconds=3.0):
    """Wake-ups per second of all threads together, and the thread count."""
    a = switches(pid)
    time.sleep(seconds)
    b = switches(pid)
    n = sum(b[t] - a.get(t, 0) for t in b)
    return n / seconds, len(b)


def strace_calls(pid, seconds=2.0):
    """System calls per second strace sees in every thread, the calls that
    were waiting when it attached and detached left out."""
    if not shutil.which("strace"):
        return None
    log = os.path.join(WORK, "strace.log")
    p = subprocess.Popen(["strace", "-f", "-qq", "-o", log, "-p", str(pid)],
                         stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    p.send_signal(signal.SIGINT)
    p.wait()
    calls = 0
    with open(log) as f:
        for line in f:
            # The calls in progress at attach and at detach, not wake-ups.
            if any(m in line for m in ("restart_syscall", "resumed>", "<unfinished", "<detached", "+++", "---")):
                continue
            calls += 1
    return calls / seconds


def cpu_ns(pid):
    total = 0
    for t in tasks(pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, t)) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, IndexError):
            pass
    return total


def status_kb(pid, field):
    with open("/proc/%d/status" % pid) as f:
        m = re.search(field + r":\s+(\d+) kB", f.read())
    return int(m.group(1)) if m else 0


def shared_objects(pid):
    with open("/proc/%d/maps" % pid) as f:
        return len({l.split()[-1] for l in f if ".so" in l.split()[-1]})


PAGE = {"$yk.chp": "#C5,R6\nA page that waits at its bar.\n#W\n#X\n"}
PAUSE = {"$yk.chp": "#C5,R6\nA long pause.\n#D600\n#W\n#X\n"}
TEXT = os.path.join(WORK, "text.txt")
with open(TEXT, "w") as f:
    f.write("".join("line %d of a text file\n" % i for i in range(200)))
os.makedirs(NO_DEVICE["XDG_RUNTIME_DIR"], exist_ok=True)


def less_at_prompt():
    p = OnPty(["less", TEXT], {"LESS": "", "LESSHISTFILE": "-"})
    p.wait_for("line 20 of")
    time.sleep(0.5)
    return p


def waits():
    print("Wake-ups per second while waiting (every thread; strace's system calls per second)")
    anchor = less_at_prompt()
    less_w, _ = wakeups_per_second(anchor.pid)
    less_s = strace_calls(anchor.pid)
    less_rss = status_kb(anchor.pid, "VmHWM")
    anchor.end()
    cases = [
        ("at a pause bar, terminal host, no device", PAGE, "CONTINUE", [], NO_DEVICE, 0.5),
        ("in a \"#D\" pause, terminal host, no device", PAUSE, "A long pause", [], NO_DEVICE, 0.5),
        ("at a pause bar, --mute", PAGE, "CONTINUE", ["--mute"], NO_DEVICE, 0.5),
        ("in a \"#D\" pause, --mute", PAUSE, "A long pause", ["--mute"], NO_DEVICE, 0.5),
        ("at a pause bar, with a device (dummy), after its silence", PAGE, "CONTINUE", [], DEVICE, 2.8),
        ("in a \"#D\" pause, with a device (dummy), after its silence", PAUSE, "A long pause", [], DEVICE, 2.8),
    ]
    rss = {}
    for what, files, marker, opts, env, settle in cases:
        d = lesson("w%d" % len(rows), files)
        p = OnPty([PLAYER] + opts + [d], env)
        p.wait_for(marker)
        time.sleep(settle)
        w, threads = wakeups_per_second(p.pid)
        row(what + " (%d threads)" % threads, w, less_w, "/s", "less at its prompt")
        s = strace_calls(p.pid)
        if s is not None:
            row("  the same, system calls strace sees", s, less_s, "/s", "less at its prompt")
        if what.startswith("at a pause bar") and "device (dummy)" not in what:
            rss[tuple(opts)] = (status_kb(p.pid, "VmHWM"), status_kb(p.pid, "VmRSS"), shared_objects(p.pid))
        p.end()
    print("Memory at the first page, terminal host, no sound device")
    hwm, now, libs = rss[()]
    row("max RSS (%d shared objects loaded)" % libs, hwm / 1024, less_rss / 1024, "MB", "less, max RSS")
    hwm, now, libs = rss[("--mute",)]
    row("max RSS with --mute (%d shared objects)" % libs, hwm / 1024, less_rss / 1024, "MB", "less, max RSS")


def startup():
    print("Start-up to the first page (the tour, %s; medians of paired runs)" % os.path.relpath(PLAYER, SOURCE))
    tour = os.path.join(SOURCE, "examples", "tour")
    ours, theirs = [], []
    for i in range(25):
        p = OnPty([PLAYER, tour], NO_DEVICE)
        ours.append(p.wait_for("CONTINUE"))
        p.end()
        q = OnPty(["less", TEXT], {"LESS": "", "LESSHISTFILE": "-"})
        theirs.append(q.wait_for("line 20 of"))
        q.end()
    row("to the tour's first page", statistics.median(ours) * 1000, statistics.median(theirs) * 1000, "ms",
        "less, its first screen")


def run_timed(argv, env=None):
    """Whole-process time and max RSS (MB). The program is started by GNU
    time: a child forked from this script would count the script's own
    memory in its maximum."""
    e = dict(os.environ)
    e.update(env or {})
    report = os.path.join(WORK, "time.out")
    t0 = time.monotonic()
    p = subprocess.run(["/usr/bin/time", "-o", report, "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=e)
    took = time.monotonic() - t0
    with open(report) as f:
        kb = int(f.read().split()[-1])
    return took, kb / 1024, p.returncode


def folder():
    print("1000 menu pages, headless (whole process; medians of 3 paired runs)")
    menu_yaml = ('kind: menu\ntitle: "Bench"\nheadings: ["Pick", "one"]\n'
                 'colours:\n  title: [15, 4]\n  page: 1\n  highlight: [15, 4]\n  item: 14\n  box: 1\n'
                 '  frame: 11\nframe_style: 7\nitems:\n  - {caption: "Again", chapter: "AGAIN"}\n')
    keys = "".join("Enter\n" for _ in range(1000))
    dirs = []
    for name, others in (("small", 8), ("big", 10000)):
        d = lesson("menu-" + name, {"$yk.chp": "#MMAIN\n#X\n", "AGAIN.chp": "#X\n", "menu.yaml": menu_yaml})
        subprocess.run([QUILLMARK, "build", os.path.join(d, "menu.yaml"), "-o", os.path.join(d, "MAIN.MNU")],
                       check=True, stdout=subprocess.DEVNULL)
        for i in range(others):
            open(os.path.join(d, "other%05d.txt" % i), "w").close()
        dirs.append(d)
    with open(os.path.join(WORK, "menu.keys"), "w") as f:
        f.write(keys)
    small, big = [], []
    for _ in range(3):
        for d, into in ((dirs[0], small), (dirs[1], big)):
            t, _, _ = run_timed([PLAYER, "--headless", "--keys", os.path.join(WORK, "menu.keys"),
                                 "--out", "/dev/null", d])
            into.append(t)
    row("lesson folder of 10,000 other files", statistics.median(big), statistics.median(small), "s",
        "the same in an 11-file folder")


def compile_memory():
    print("Peak memory of the toolchain and the player on a 1 M-line chapter")
    d = os.path.join(WORK, "big")
    os.makedirs(d, exist_ok=True)
    chp = os.path.join(d, "BIG.chp")
    with open(chp, "w") as f:
        for i in range(1000000):
            f.write("Line %7d: text of the chapters.\n" % i)
    size = os.path.getsize(chp) / 1e6
    _, ours, _ = run_timed([QUILLMARK, "compile", chp, "-o", os.path.join(d, "BIG.bin")])
    os.remove(os.path.join(d, "BIG.bin"))
    shutil.copy(chp, os.path.join(d, "$yk.chp"))
    _, player, _ = run_timed([PLAYER, "--headless", "--max-time", "1000", "--out", "/dev/null", d])
    row("quillmark compile, %.0f MB chapter, max RSS" % size, ours, player, "MB", "quillplay reading it")


def window():
    print("Window host on a private X display, CPU per 10 s (schedstat of every thread)")
    if not shutil.which("Xvfb"):
        print("  (Xvfb is not installed: skipped)")
        return
    display = ":%d" % (90 + os.getpid() % 100)
    x = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    try:
        blink = {"$yk.chp": "#C5,R6\n#EW,14,1\n~I(blinking below)~N\n#HS,5,8,40,8,142,1\n"
                            "#C5,R8\nThese words blink on the page.\n#W\n#X\n"}
        d = lesson("blink", blink)
        env = dict(NO_DEVICE, DISPLAY=display)
        p = subprocess.Popen([PLAYER, "--window", d], env=dict(os.environ, **{k: v for k, v in env.items()}),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(2.0)
        a, xa = cpu_ns(p.pid), cpu_ns(x.pid)
        w0 = switches(p.pid)
        time.sleep(10.0)
        b, xb = cpu_ns(p.pid), cpu_ns(x.pid)
        w1 = switches(p.pid)
        p.terminate()
        p.wait()
        wakes = sum(w1[t] - w0.get(t, 0) for t in w1) / 10.0
        t = OnPty([PLAYER, d], NO_DEVICE)
        t.wait_for("CONTINUE")
        time.sleep(1.0)
        ta = cpu_ns(t.pid)
        time.sleep(10.0)
        tb = cpu_ns(t.pid)
        t.end()
        row("blinking page: the window host", (b - a) / 1e6, (tb - ta) / 1e6, "ms", "terminal host, same page")
        row("blinking page: the X server beside it", (xb - xa) / 1e6, None, "ms", "")
        row("blinking page: window host wake-ups (blink and cursor)", wakes, None, "/s", "")
        for what, files, envs in (("at a pause bar", PAGE, NO_DEVICE), ("in a \"#D\" pause", PAUSE, NO_DEVICE),
                                  ("at a pause bar, with a device (dummy)", PAGE, DEVICE),
                                  ("in a \"#D\" pause, with a device (dummy)", PAUSE, DEVICE)):
            d = lesson("wb%d" % len(rows), files)
            p = subprocess.Popen([PLAYER, "--window", d],
                                 env={k: v for k, v in dict(os.environ, DISPLAY=display, **envs).items() if v != ""},
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(3.0)  # past the first frame and the device's silence
            w, threads = wakeups_per_second(p.pid)
            row("window host %s, no blinking (%d threads)" % (what, threads), w, 0, "/s", "less at its prompt")
            p.terminate()
            p.wait()
    finally:
        x.terminate()
        x.wait()


def main():
    print("quillplay: %s" % PLAYER)
    only = sys.argv[3:]
    for name, f in (("waits", waits), ("window", window), ("startup", startup), ("folder", folder),
                    ("compile", compile_memory)):
        if not only or name in only:
            f()
    shutil.rmtree(WORK, ignore_errors=True)


if __name__ == "__main__":
    main()
