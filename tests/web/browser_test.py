#!/usr/bin/env python3
"""The browser version in a real headless Chromium, driven through
chromedriver's WebDriver API, with the site served from 127.0.0.1:

  1. the title screen in the canvas equals morvelin-frame --title pixel for
     pixel, every game pixel an even block of canvas pixels; Alt+Enter goes
     fullscreen and back;
  2. a key starts a game, the cursor keys move the piece, ticks come at
     70.086 Hz, and a stalled second brings no burst of ticks;
  3. losing the focus pauses the game (no ticks, PAUSED over the
     picture), a key resumes it;
  4. Esc ends the game and the closing screen says the score;
  5. after a reload the game is in the table of best games, and the
     settings file holds the volume the keypad's minus set;
  6. the recording downloaded from the page replays with morvelin-sim
     --replay to the figures it closes with;
  7. a recording made by the desktop's morvelin-sim, given to the page's
     "Watch a recording", plays out there as it was recorded.

  browser_test.py SITE_DIR TOOLS_DIR DATA_FILE

Exits 77 (skipped) when Chromium or chromedriver is not installed."""

import base64
import json
import functools
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webdriver import Browser  # noqa: E402

SKIPPED = 77
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    # "P6\n320 200\n255\n" then the pixels.
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    assert fields[0] == b"P6", "not a binary PPM"
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position + 1:position + 1 + width * height * 3]


# Reads the page's canvas: the RGB of the top-left canvas pixel of every
# game pixel's block, and how many blocks hold a pixel of another colour.
CANVAS_READ = """
const view = document.getElementById('screen');
const w = arguments[0], h = arguments[1];
const kx = view.width / w, ky = view.height / h;
if (!Number.isInteger(kx) || !Number.isInteger(ky)) return {error: view.width + 'x' + view.height};
const px = view.getContext('2d').getImageData(0, 0, view.width, view.height).data;
const rgb = new Uint8Array(w * h * 3);
let uneven = 0;
for (let y = 0; y < h; y++) {
  for (let x = 0; x < w; x++) {
    const at = ((y * ky) * view.width + x * kx) * 4;
    rgb.set([px[at], px[at + 1], px[at + 2]], (y * w + x) * 3);
    const last = ((y * ky + ky - 1) * view.width + x * kx + kx - 1) * 4;
    if (px[last] !== px[at] || px[last + 1] !== px[at + 1] || px[last + 2] !== px[at + 2]) uneven++;
  }
}
let text = '';
for (let i = 0; i < rgb.length; i += 8192) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 8192));
return {kx: kx, ky: ky, uneven: uneven, rgb: btoa(text)};
"""


class Figures:
    """The game as the page reports it: the piece in play, the score, the
    settled well and the piece set."""

    def __init__(self, text):
        f = text.split()
        self.column, self.row, self.rotation, self.kind, self.lines = (int(v) for v in f[:5])
        self.well = [[int(f[5][r * 10 + c]) for r in range(20)] for c in range(10)]
        self.pieces = bytes.fromhex(f[6])

    def cells(self, kind, rotation, column, row):
        base = kind * 32 + rotation * 8
        return [(column + self.pieces[base + i * 2], row + self.pieces[base + i * 2 + 1])
                for i in range(4)]

    def fits(self, kind, rotation, column, row):
        return all(0 <= x <= 9 and y <= 19 and (y < 0 or self.well[x][y] == 0)
                   for x, y in self.cells(kind, rotation, column, row))

    def plan(self):
        """The rotation and column whose landing leaves the lowest, least
        holed stack, full rows counting in its favour."""
        best, best_score = (self.rotation, self.column), None
        for rotation in range(4):
            for column in range(-3, 10):
                if not self.fits(self.kind, rotation, column, 0):
                    continue
                row = 0
                while self.fits(self.kind, rotation, column, row + 1):
                    row += 1
                well = [list(c) for c in self.well]
                for x, y in self.cells(self.kind, rotation, column, row):
                    if y >= 0:
                        well[x][y] = 1
                full = sum(1 for y in range(20) if all(well[x][y] for x in range(10)))
                holes = height = 0
                for x in range(10):
                    top = next((y for y in range(20) if well[x][y]), 20)
                    height += 20 - top
                    holes += sum(1 for y in range(top, 20) if not well[x][y])
                score = full * 100 - holes * 8 - height
                if best_score is None or score > best_score:
                    best, best_score = (rotation, column), score
        return best


def figures(browser):
    text = browser.run("return Module.UTF8ToString(Module._WebGameFigures());")
    return Figures(text) if text else None


def clear_a_row(browser, seconds=90, rows=1):
    """Plays with the keys, closed-loop, until `rows` rows are cleared (or
    the time is up); the score, 0 when the game ended."""
    deadline = time.time() + seconds
    plan_for, plan, plan_row = None, None, 0
    while time.time() < deadline:
        now = figures(browser)
        if now is None:
            return 0
        if now.lines >= rows:
            return now.lines
        if plan is None or plan_for != now.kind or now.row < plan_row:
            plan, plan_for = now.plan(), now.kind
        plan_row = now.row
        rotation, column = plan
        if now.rotation != rotation:
            browser.keys("Up", pause_ms=8)
        elif now.column < column:
            browser.keys("Right", pause_ms=8)
        elif now.column > column:
            browser.keys("Left", pause_ms=8)
        else:
            browser.keys("Down", pause_ms=8)
    now = figures(browser)
    return now.lines if now else 0


def ticks(browser):
    return browser.run("return [performance.now(), Module._WebRetraceTicks()];")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    site, tools, data = sys.argv[1:]
    chromium = shutil.which("chromium")
    chromedriver = shutil.which("chromedriver")
    if not chromium or not chromedriver:
        print("skipped: chromium and chromium-driver are not installed (scripts/setup.sh --web)")
        return SKIPPED
    work = tempfile.mkdtemp(prefix="morvelin-browser-test-")
    downloads = os.path.join(work, "downloads")
    os.mkdir(downloads)
    server = serve(site)
    url = "http://127.0.0.1:%d/" % server.server_address[1]
    try:
        with Browser(chromium, chromedriver, downloads=downloads) as browser:
            run_checks(browser, url, tools, data, work, downloads)
            for line in browser.console():
                if "Uncaught" in line or "RuntimeError" in line:
                    check(False, "no error in the page: " + line)
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    print("%d checks failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


def run_checks(browser, url, tools, data, work, downloads):
    browser.open(url)
    browser.wait_for("return window.Module && Module.mvFirstFrame > 0", what="the first frame")
    # The title screen draws once and waits for a key.
    time.sleep(0.3)

    # 1. The title screen, pixel for pixel.
    reference = os.path.join(work, "title.ppm")
    subprocess.run([os.path.join(tools, "morvelin-frame"), "--data", data, "--title", "--ppm",
                    reference], check=True)
    width, height, expected = read_ppm(reference)
    shown = browser.run(CANVAS_READ, width, height)
    if check("error" not in shown, "the canvas is a whole multiple of 320 x 200 (%s)"
             % shown.get("error", "%dx%d blocks" % (shown.get("kx", 0), shown.get("ky", 0)))):
        got = base64.b64decode(shown["rgb"])
        differing = sum(1 for i in range(0, len(got), 3) if got[i:i + 3] != expected[i:i + 3])
        check(differing == 0, "the title screen equals morvelin-frame --title (%d pixels differ)"
              % differing)
        check(shown["uneven"] == 0, "every game pixel is an even block (%d are not)"
              % shown["uneven"])

    # Alt+Enter: fullscreen and back, the picture still 4:3 in whole
    # multiples, and the key is not the title screen's.
    browser.chord("Alt", "Enter")
    time.sleep(0.4)
    shape = browser.run("const v = document.getElementById('screen');"
                        "const r = v.getBoundingClientRect();"
                        "return [document.fullscreenElement ? document.fullscreenElement.id : '',"
                        " v.width % 320, v.height % 200, r.width / r.height];")
    check(shape[0] == "stage" and shape[1] == 0 and shape[2] == 0 and abs(shape[3] - 4 / 3) < 0.01,
          "Alt+Enter shows the stage fullscreen, the picture 4:3 in whole multiples (%s)" % shape)
    browser.chord("Alt", "Enter")
    time.sleep(0.4)
    check(browser.run("return document.fullscreenElement === null") and
          browser.run("return Module.UTF8ToString(Module._WebGameFigures())") == "",
          "Alt+Enter again leaves fullscreen, and the title screen took no key")

    # 2. A key starts the game; the cursor keys move the piece. The game is
    # at the easy speed (F2 twice), the slowest fall, so that the player
    # below keeps up with it through WebDriver's round trips even on a
    # loaded machine.
    browser.keys("F2", "F2")
    time.sleep(0.2)
    browser.keys("Enter")
    start = browser.wait_for("return Module.UTF8ToString(Module._WebGameFigures()) !== ''",
                             what="the game to start")
    check(bool(start), "Enter on the title screen starts a game")
    before = figures(browser)
    browser.keys("Left")
    moved = False
    deadline = time.time() + 5
    while time.time() < deadline and not moved:
        now = figures(browser)
        moved = now is not None and now.column == before.column - 1
        time.sleep(0.02)
    check(moved, "cursor left moves the piece one column left")
    browser.keys("Right", "Right")
    time.sleep(0.3)
    check(figures(browser).column == before.column + 1,
          "cursor right twice moves it two columns right")
    t0 = ticks(browser)
    time.sleep(2.0)
    t1 = ticks(browser)
    rate = (t1[1] - t0[1]) / ((t1[0] - t0[0]) / 1000.0)
    check(66 <= rate <= 74, "ticks come at about 70.086 Hz (%.2f Hz)" % rate)
    check(browser.run("return Module.mvAudioBlocks > 0"), "the music is being mixed")
    # A second in which the page's thread is held (a stalled tab) brings no
    # burst of the ticks it missed: the clock starts afresh after it.
    s0 = ticks(browser)
    browser.run("const t = performance.now(); while (performance.now() - t < 1000) {}")
    time.sleep(0.5)
    s1 = ticks(browser)
    running = (s1[0] - s0[0]) / 1000.0 - 1.0
    check(s1[1] - s0[1] <= running * 70.086 + 5,
          "no burst of ticks after a stalled second (%d ticks in %.2f s of running)"
          % (s1[1] - s0[1], running))

    # 3. Losing the focus pauses the game, PAUSED shows over it; a key
    # resumes it.
    white = ("const v = document.getElementById('screen');"
             "const p = v.getContext('2d').getImageData(0, 0, v.width, v.height).data;"
             "let n = 0; for (let i = 0; i < p.length; i += 4)"
             " if (p[i] === 255 && p[i + 1] === 255 && p[i + 2] === 255) n++; return n;")
    white_before = browser.run(white)
    browser.run("window.dispatchEvent(new FocusEvent('blur'));")
    time.sleep(0.2)
    white_paused = browser.run(white)
    check(white_paused > white_before + 500,
          "PAUSED shows in white over the picture (%d white canvas pixels, %d before)"
          % (white_paused, white_before))
    p0 = ticks(browser)
    time.sleep(0.6)
    p1 = ticks(browser)
    check(p1[1] == p0[1], "no ticks while paused after the focus went (%d came)" % (p1[1] - p0[1]))
    browser.run("window.dispatchEvent(new FocusEvent('focus'));")
    browser.keys("Shift")  # a modifier alone does not resume
    browser.keys("x")
    time.sleep(0.5)
    p2 = ticks(browser)
    check(p2[1] > p1[1], "a key resumes the game once the focus is back")

    # 4. A row cleared (a game without one is no best game), then Esc ends
    # the game and the closing screen says the score.
    cleared = clear_a_row(browser)
    if not check(cleared > 0, "the keys play the game until a row is cleared (%s)" %
                 (cleared if cleared > 0 else
                  "the game ended first" if figures(browser) is None else "none in time")):
        return
    lines_before_end = figures(browser).lines
    browser.keys("Escape")
    browser.wait_for("return Module.mvLines.some(l => l.startsWith('You scored '))",
                     what="the closing screen")
    said = browser.run("return Module.mvLines.filter(l => l.startsWith('You scored '))[0]")
    check(said == "You scored %d" % lines_before_end, "the closing screen says the score (%s)" % said)
    browser.wait_for("return Module.mvSyncs > 0", what="the files to be saved")
    # The keypad's minus on the closing screen: the volume one step softer,
    # kept in the settings file once it has stood half a second.
    syncs = browser.run("return Module.mvSyncs;")
    browser.keys("KeypadMinus")
    browser.wait_for("return Module.mvSyncs > %d" % syncs, what="the settings to be saved")
    time.sleep(0.3)

    # 5. After a reload the game is in the table of best games.
    browser.open(url)
    browser.wait_for("return window.Module && Module.mvFirstFrame > 0", what="the reloaded page")
    try:
        rows = browser.wait_for("return document.querySelectorAll('#best tr.game').length",
                                timeout=5, what="the table of best games")
    except Exception:
        rows = 0
        print(browser.run("return document.getElementById('best-table').textContent"))
        print("\n".join(browser.console()))
    check(rows == 1, "the reloaded page shows the game in the table of best games (%s rows)" % rows)
    settings = browser.run("return new TextDecoder().decode("
                           "Module.FS.readFile('/home/web_user/.config/morvelin/morvelin.cfg'));")
    check(re.search(r"^volume\s*=\s*90\s*$", settings, re.M) is not None,
          "the settings file kept in the browser holds the softer volume")

    # 6. The recording, downloaded, replays on the desktop's tools.
    browser.run("document.querySelector('#best a.download').click();")
    deadline = time.time() + 10
    files = []
    while time.time() < deadline:
        files = [f for f in os.listdir(downloads) if not f.endswith(".crdownload")]
        if files:
            break
        time.sleep(0.1)
    if check(len(files) == 1, "the page downloads the recording (%s)" % files):
        path = os.path.join(downloads, files[0])
        with open(path) as f:
            recorded = [line.strip() for line in f]
        closing = [line for line in recorded
                   if line.split(" ")[0] in ("turns", "lines", "wobble", "tick")]
        replay = subprocess.run([os.path.join(tools, "morvelin-sim"), "--data", data, "--replay",
                                 path], capture_output=True, text=True)
        check(replay.returncode == 0, "morvelin-sim --replay plays the recording out (%d: %s)"
              % (replay.returncode, replay.stderr.strip()))
        replayed = [line for line in replay.stdout.splitlines()
                    if line.split(" ")[0] in ("turns", "lines", "wobble", "tick")]
        check(replayed == closing and len(closing) == 4,
              "the replay ends with the recording's figures (%s / %s)" % (replayed, closing))

    # 7. The other way round: a recording made on the desktop's side (by
    # morvelin-sim, at the hard speed so that it is short) watched in the
    # page plays out as it was recorded.
    desktop = os.path.join(work, "desktop.txt")
    script = os.path.join(work, "script.txt")
    with open(script, "w") as f:
        f.write("0\n")
    subprocess.run([os.path.join(tools, "morvelin-sim"), "--data", data, "--speed", "hard",
                    "--kinds", "0,1,2,3,4,5,6", "--script", script, "--record", desktop],
                   check=True, stdout=subprocess.DEVNULL)
    with open(desktop) as f:
        scored = next(line.split()[1] for line in f if line.startswith("lines "))
    browser.run("document.getElementById('upload').hidden = false;")
    browser.upload("#upload", desktop)
    browser.wait_for("return window.location.search.startsWith('?playback=')", what="the playback")
    browser.wait_for("return window.Module && Module.mvLines && "
                     "Module.mvLines.some(l => l.startsWith('You scored '))",
                     timeout=90, what="the playback's closing screen")
    lines = browser.run("return Module.mvLines;")
    check("You scored " + scored in lines and not any("did not play out" in l for l in lines),
          "a desktop recording watched in the page plays out as recorded (%s)"
          % [l for l in lines if "scored" in l or "morvelin:" in l])

    # 8. Setup from the button beside the canvas: the key for Move left
    # bound to A, kept, moves the piece in the next game, and a reload keeps
    # it in the settings file.
    def page_text():
        return browser.run("return Module.UTF8ToString(Module._WebPortPage());")

    def wait_page(words, what):
        return browser.wait_for("return Module.UTF8ToString(Module._WebPortPage()).includes(%s)"
                                % json.dumps(words), what=what)

    browser.open(url)
    browser.wait_for("return window.Module && Module.mvFirstFrame > 0", what="the page again")
    browser.run("document.getElementById('setup').click();")
    browser.wait_for("return window.location.search === '?setup'", what="the address of setup")
    check(bool(wait_page("Keys", "setup's first page")), "the Setup button opens setup's pages")
    browser.keys("Enter")
    wait_page("Move left", "the page of keys")
    browser.keys("Enter")
    wait_page("press the key for", "the question for a key")
    browser.keys("a")
    browser.wait_for("return !Module.UTF8ToString(Module._WebPortPage()).includes("
                     "'press the key for')", what="the key to be taken")
    bound = [line for line in page_text().split("\n") if "Move left" in line]
    check(bool(bound) and " A" in bound[0], "the key pressed is Move left's (%s)" % bound)
    browser.keys("Escape")
    browser.keys("Escape")
    wait_page("Keep the changes?", "the question whether to keep the changes")
    syncs = browser.run("return Module.mvSyncs || 0;")
    browser.keys("y")
    browser.wait_for("return Module.mvSyncs > %d" % syncs, what="the settings to be saved")
    browser.wait_for("return Module.UTF8ToString(Module._WebPortPage()) === ''",
                     what="setup to be left")
    settings = browser.run("return new TextDecoder().decode("
                           "Module.FS.readFile('/home/web_user/.config/morvelin/morvelin.cfg'));")
    check(re.search(r"^key_left\s*=\s*A\b", settings, re.M) is not None,
          "setup writes the binding to the settings file in the browser")

    def left_moves_with(key):
        browser.keys("Enter")
        browser.wait_for("return Module.UTF8ToString(Module._WebGameFigures()) !== ''",
                         what="a game to start")
        before = figures(browser)
        browser.keys(key)
        deadline = time.time() + 5
        while time.time() < deadline:
            now = figures(browser)
            if now is not None and now.column == before.column - 1:
                return True
            time.sleep(0.02)
        return False

    check(left_moves_with("a"), "A, bound through setup, moves the piece left")
    browser.open(url)
    browser.wait_for("return window.Module && Module.mvFirstFrame > 0", what="the reloaded page")
    check(left_moves_with("a"), "after a reload A still moves the piece left")
    # Cursor left, whose place A took, gives nothing: with A pressed after
    # it the piece is one column left, not two.
    before = figures(browser)
    tick = ticks(browser)[1]
    browser.keys("Left", "a")
    # Half a second of the game's own clock after the keys: both handled.
    browser.wait_for("return Module._WebRetraceTicks() > %d" % (tick + 35),
                     what="the keys to be handled")
    now = figures(browser)
    check(now is not None and now.column == before.column - 1,
          "cursor left, no longer bound, leaves the piece where it is (%s to %s)"
          % (before.column, now.column if now else None))
    # The closing screen names the key that opens setup; S opens it there.
    browser.keys("Escape")
    browser.wait_for("return Module.mvLines.some(l => l.startsWith('You scored '))",
                     what="the closing screen")
    # Its first second takes no key (a player still tapping as the well tops
    # out): S pressed until setup shows.
    opened_at = None
    deadline = time.time() + 20
    while time.time() < deadline and opened_at is None:
        browser.keys("s")
        if "Keys" in page_text():
            opened_at = time.time()
    check(opened_at is not None, "S on the closing screen opens setup")
    browser.keys("Escape")
    browser.wait_for("return Module.UTF8ToString(Module._WebPortPage()) === ''",
                     what="setup left unchanged")


if __name__ == "__main__":
    sys.exit(main())
