#!/usr/bin/env python3
"""Measures the browser version in headless Chromium (Debian's chromium and
chromium-driver), the site served from 127.0.0.1:

  - the site's size (every file the page loads, before compression);
  - the time to the first frame in the canvas, from the navigation's start
    (the median of several fresh loads);
  - the game's busy time per frame during play: from the moment the
    browser wakes the game's flow for a frame to the moment it yields again
    (the game's turn, its frame composed and converted, the canvas calls),
    after the first second of play; and the music's mixing time per frame
    (the audio node's calls into libxmp, spread over the frames).

  tools/dev/measure_web.py [SITE_DIR] [--seconds N] [--loads N]

SITE_DIR is build-web/site by default (./play --web --build-only makes it).
A figure, not a test: nothing here passes or fails."""

import argparse
import functools
import http.server
import os
import statistics
import sys
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "web"))
from browser_test import clear_a_row, figures  # noqa: E402
from webdriver import Browser  # noqa: E402


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site", nargs="?", default=os.path.join(here, "..", "..", "build-web", "site"))
    parser.add_argument("--seconds", type=float, default=20.0, help="seconds of play measured")
    parser.add_argument("--loads", type=int, default=5, help="fresh page loads for the first frame")
    args = parser.parse_args()

    files = ["index.html", "morvelin.js", "morvelin.wasm", "morvelin.data"]
    sizes = {f: os.path.getsize(os.path.join(args.site, f)) for f in files}
    total = sum(sizes.values())

    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(QuietHandler, directory=args.site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/" % server.server_address[1]

    first_frames = []
    for _ in range(args.loads):
        with Browser() as browser:
            browser.open(url)
            first_frames.append(browser.wait_for(
                "return window.Module && Module.mvFirstFrame", what="the first frame"))

    with Browser() as browser:
        browser.open(url)
        browser.wait_for("return window.Module && Module.mvFirstFrame", what="the first frame")
        browser.keys("Enter")
        browser.wait_for("return Module.UTF8ToString(Module._WebGameFigures()) !== ''",
                         what="the game")
        time.sleep(1.0)
        start = browser.run("return [Module.mvBusy.length, Module.mvAudioBusy || 0,"
                            " performance.now()];")
        # Play: the same small greedy player as the browser test, clearing
        # rows so that the slab wobbles more.
        rows = clear_a_row(browser, seconds=args.seconds, rows=1000)
        busy = browser.run("return Module.mvBusy;")[start[0]:]
        end = browser.run("return [Module.mvBusy.length, Module.mvAudioBusy || 0,"
                          " performance.now(), Module._WebRetraceTicks()];")
    server.shutdown()

    frames = len(busy)
    seconds = (end[2] - start[2]) / 1000.0
    audio_per_frame = (end[1] - start[1]) / frames if frames else 0.0
    print("Site: %d bytes (%.2f MB): %s" % (total, total / 1e6,
          ", ".join("%s %d" % (f, sizes[f]) for f in files)))
    print("First frame: median %.0f ms of %d fresh loads (%s)" % (
        statistics.median(first_frames), len(first_frames),
        ", ".join("%.0f" % v for v in first_frames)))
    print("Play: %d frames in %.1f s (%.1f frames a second), %d rows cleared" % (
        frames, seconds, frames / seconds, rows))
    # performance.now() has a resolution of 0.1 ms in a page that is not
    # cross-origin isolated, so single frames are rounded to that.
    print("Game busy per frame: mean %.3f ms, p50 %.3f ms, p99 %.3f ms, max %.3f ms" % (
        statistics.mean(busy), percentile(busy, 50), percentile(busy, 99), max(busy)))
    print("Music mixing per frame: %.3f ms" % audio_per_frame)


if __name__ == "__main__":
    sys.exit(main())
