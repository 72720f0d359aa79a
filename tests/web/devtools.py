"""A small client of the browser's DevTools protocol, over the pipe that
Chromium opens with --remote-debugging-pipe (messages of JSON, each ended by
a NUL byte, on file descriptors 3 and 4): no WebSocket and no package
beyond Python's own.
"""
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time


class BrowserUnavailable(Exception):
    """The browser cannot be found or cannot start."""


class ProtocolError(Exception):
    pass


class Browser:
    def __init__(self, executable=None, extra_flags=()):
        self.executable = executable or shutil.which("chromium") or shutil.which("chromium-browser")
        if not self.executable:
            raise BrowserUnavailable("chromium is not installed (scripts/install-deps.sh installs it)")
        self.profile = tempfile.mkdtemp(prefix="quill-chromium-")
        self.log_path = os.path.join(self.profile, "stderr.log")
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-extensions", "--disable-default-apps", "--no-default-browser-check",
                 "--force-color-profile=srgb", "--mute-audio",
                 "--user-data-dir=" + self.profile, "--remote-debugging-pipe"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # the sandbox refuses to run as root
        flags += list(extra_flags)
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def child_fds():
            a, b = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self._log = open(self.log_path, "wb")
        try:
            self.process = subprocess.Popen([self.executable] + flags + ["about:blank"], preexec_fn=child_fds,
                                            close_fds=False, stdin=subprocess.DEVNULL,
                                            stdout=self._log, stderr=self._log, start_new_session=True)
        except OSError as e:
            raise BrowserUnavailable("chromium cannot be started: %s" % e)
        finally:
            os.close(to_browser_r)
            os.close(from_browser_w)
        self._next_id = 0
        self._lock = threading.Lock()
        self._replies = {}
        self._events = []
        self._cond = threading.Condition()
        self._closed = False
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        try:
            self.version = self.call("Browser.getVersion", timeout=30)
        except (ProtocolError, TimeoutError) as e:
            tail = self.log_tail()
            self.close()
            raise BrowserUnavailable("chromium did not start (%s); its last words:\n%s" % (e, tail))

    def log_tail(self, lines=15):
        try:
            with open(self.log_path, "rb") as f:
                return "\n".join(f.read().decode("utf-8", "replace").splitlines()[-lines:])
        except OSError:
            return ""

    def _read(self):
        buf = b""
        while True:
            try:
                chunk = os.read(self._from_browser, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                break
            buf += chunk
            while b"\0" in buf:
                raw, buf = buf.split(b"\0", 1)
                msg = json.loads(raw)
                with self._cond:
                    if "id" in msg:
                        self._replies[msg["id"]] = msg
                    else:
                        self._events.append(msg)
                    self._cond.notify_all()
        with self._cond:
            self._closed = True
            self._cond.notify_all()

    def send(self, method, params=None, session=None):
        with self._lock:
            self._next_id += 1
            msg_id = self._next_id
            msg = {"id": msg_id, "method": method, "params": params or {}}
            if session:
                msg["sessionId"] = session
            try:
                os.write(self._to_browser, json.dumps(msg).encode() + b"\0")
            except OSError as e:
                raise ProtocolError("the browser has gone (%s)" % e)
        return msg_id

    def wait_reply(self, msg_id, timeout=30):
        deadline = time.monotonic() + timeout
        with self._cond:
            while msg_id not in self._replies:
                if self._closed:
                    raise ProtocolError("the browser has gone")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError("no reply from the browser in %g s" % timeout)
                self._cond.wait(left)
            msg = self._replies.pop(msg_id)
        if "error" in msg:
            raise ProtocolError("%s" % msg["error"].get("message", msg["error"]))
        return msg.get("result", {})

    def call(self, method, params=None, session=None, timeout=30):
        return self.wait_reply(self.send(method, params, session), timeout)

    def wait_event(self, method, session=None, timeout=30, match=None):
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for i, ev in enumerate(self._events):
                    if ev.get("method") == method and (session is None or ev.get("sessionId") == session) \
                            and (match is None or match(ev.get("params", {}))):
                        del self._events[i]
                        return ev.get("params", {})
                left = deadline - time.monotonic()
                if left <= 0 or self._closed:
                    raise TimeoutError("no %s event in %g s" % (method, timeout))
                self._cond.wait(left)

    def drop_events(self):
        with self._cond:
            self._events.clear()

    def new_page(self, width, height):
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, target, session, width, height)

    def close(self):
        if self.process.poll() is None:
            try:
                self.wait_reply(self.send("Browser.close"), timeout=10)
            except (ProtocolError, TimeoutError):
                pass
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 9)
                self.process.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        self._log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, browser, target, session, width, height):
        self.browser, self.target, self.session = browser, target, session
        for domain in ("Page", "Runtime", "DOM", "Performance"):
            self.call(domain + ".enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        self.call("Emulation.setFocusEmulationEnabled", {"enabled": True})

    def call(self, method, params=None, timeout=30):
        return self.browser.call(method, params, self.session, timeout)

    def navigate(self, url, timeout=30):
        self.browser.drop_events()
        self.call("Page.navigate", {"url": url})
        self.browser.wait_event("Page.loadEventFired", self.session, timeout)

    def evaluate(self, expression, timeout=30, await_promise=False):
        r = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                           "awaitPromise": await_promise}, timeout)
        if "exceptionDetails" in r:
            d = r["exceptionDetails"]
            raise ProtocolError("%s: %s" % (expression[:60], d.get("exception", {}).get("description", d.get("text"))))
        return r["result"].get("value")

    def wait_for(self, expression, timeout=30, interval=0.02, what=None):
        """Polls `expression` until it is true; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            v = self.evaluate(expression)
            if v:
                return v
            if time.monotonic() > deadline:
                raise TimeoutError("waited %g s for %s" % (timeout, what or expression))
            time.sleep(interval)

    # Input, as the browser's own events.
    def key(self, key, code, key_code, modifiers=0):
        base = {"key": key, "code": code, "windowsVirtualKeyCode": key_code, "modifiers": modifiers}
        self.call("Input.dispatchKeyEvent", dict(base, type="rawKeyDown"))
        self.call("Input.dispatchKeyEvent", dict(base, type="keyUp"))

    def type_char(self, ch):
        base = {"key": ch, "text": ch, "unmodifiedText": ch}
        self.call("Input.dispatchKeyEvent", dict(base, type="keyDown"))
        self.call("Input.dispatchKeyEvent", dict(base, type="keyUp"))

    def mouse(self, kind, x, y, button="none", clicks=0):
        self.call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": button,
                                               "clickCount": clicks})

    def screenshot_png(self):
        import base64
        return base64.b64decode(self.call("Page.captureScreenshot", {"format": "png"}, timeout=60)["data"])

    def metrics(self):
        return {m["name"]: m["value"] for m in self.call("Performance.getMetrics")["metrics"]}
