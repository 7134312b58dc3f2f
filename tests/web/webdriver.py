"""A small WebDriver client on Python's standard library: chromedriver and a
headless Chromium, enough to load a page, run JavaScript in it, press keys
and read the browser's console."""

import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

KEYS = {
    "Left": "\ue012", "Up": "\ue013", "Right": "\ue014", "Down": "\ue015",
    "Escape": "\ue00c", "Enter": "\ue007", "F1": "\ue031", "F2": "\ue032",
    "Pause": "\ue00b", "Alt": "\ue00a", "Shift": "\ue008",
    "KeypadMinus": "\ue027",
}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverError(RuntimeError):
    pass


class Browser:
    """Headless Chromium under chromedriver, with a fresh profile."""

    def __init__(self, chromium="chromium", chromedriver="chromedriver", width=1024, height=868,
                 downloads=None):
        self.profile = tempfile.mkdtemp(prefix="morvelin-chromium-")
        self.port = free_port()
        self.driver = subprocess.Popen([chromedriver, "--port=%d" % self.port],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.base = "http://127.0.0.1:%d" % self.port
        deadline = time.time() + 20
        while True:
            try:
                self._request("GET", "/status")
                break
            except (OSError, WebDriverError):
                if time.time() > deadline or self.driver.poll() is not None:
                    self.close()
                    raise WebDriverError("chromedriver did not start")
                time.sleep(0.1)
        args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height),
                "--autoplay-policy=no-user-gesture-required"]
        # Chromium's sandbox refuses to run as root.
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        options = {"binary": shutil.which(chromium) or chromium, "args": args}
        if downloads:
            options["prefs"] = {"download.default_directory": downloads,
                                "download.prompt_for_download": False}
        caps = {"capabilities": {"alwaysMatch": {"browserName": "chrome",
                                                 "goog:chromeOptions": options,
                                                 "goog:loggingPrefs": {"browser": "ALL"}}}}
        try:
            reply = self._request("POST", "/session", caps)
        except Exception:
            self.close()
            raise
        self.session = reply["sessionId"]
        if downloads:
            self.cdp("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})

    def _request(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                reply = json.loads(response.read().decode() or "{}")
        except urllib.error.HTTPError as error:
            text = error.read().decode(errors="replace")
            raise WebDriverError("%s %s: %s" % (method, path, text[:2000]))
        return reply.get("value", reply)

    def _session(self, method, path, body=None):
        return self._request(method, "/session/%s%s" % (self.session, path), body)

    def cdp(self, command, params):
        return self._session("POST", "/goog/cdp/execute", {"cmd": command, "params": params})

    def open(self, url):
        self._session("POST", "/url", {"url": url})

    def run(self, script, *args):
        """Runs `script` (a function body) in the page; its return value."""
        return self._session("POST", "/execute/sync", {"script": script, "args": list(args)})

    def wait_for(self, script, timeout=20, what="the page"):
        deadline = time.time() + timeout
        while True:
            value = self.run(script)
            if value:
                return value
            if time.time() > deadline:
                raise WebDriverError("timed out waiting for " + what)
            time.sleep(0.05)

    def upload(self, css, path):
        """Gives the file input found by `css` the local file `path`."""
        found = self._session("POST", "/element", {"using": "css selector", "value": css})
        element = next(iter(found.values()))
        self._session("POST", "/element/%s/value" % element, {"text": path})

    def keys(self, *names, pause_ms=60):
        """Presses and lets go of each key in turn (names of KEYS or characters)."""
        actions = []
        for name in names:
            value = KEYS.get(name, name)
            actions += [{"type": "keyDown", "value": value}, {"type": "pause", "duration": pause_ms},
                        {"type": "keyUp", "value": value}, {"type": "pause", "duration": pause_ms}]
        self._session("POST", "/actions",
                      {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})

    def chord(self, modifier, key):
        m, k = KEYS.get(modifier, modifier), KEYS.get(key, key)
        actions = [{"type": "keyDown", "value": m}, {"type": "keyDown", "value": k},
                   {"type": "keyUp", "value": k}, {"type": "keyUp", "value": m}]
        self._session("POST", "/actions",
                      {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})

    def screenshot(self, path):
        import base64
        with open(path, "wb") as f:
            f.write(base64.b64decode(self._session("GET", "/screenshot")))

    def console(self):
        """The console lines since the last call."""
        try:
            entries = self._session("POST", "/se/log", {"type": "browser"})
        except WebDriverError:
            return []
        return [e.get("message", "") for e in entries]

    def close(self):
        try:
            if getattr(self, "session", None):
                self._request("DELETE", "/session/" + self.session, timeout=20)
        except Exception:
            pass
        if self.driver.poll() is None:
            self.driver.terminate()
            try:
                self.driver.wait(10)
            except subprocess.TimeoutExpired:
                self.driver.kill()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
