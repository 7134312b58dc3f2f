#!/usr/bin/env python3
"""Writes a morvelin-sim script for a long game that reaches ROWS cleared rows
(150 by default), for measuring late play: every piece is the O (kind 3,
give the simulator --kinds 3 --speed hard), and each layer of five is laid
at columns 0, 2, 4, 6 and 8, so that every fifth piece clears two rows and
the well never holds more than two. One tick a turn, as live play has;
each piece is moved sideways, then pushed down with the cursor-down key
every turn, then left to settle at the next gravity step. Once the last
row is cleared the script presses Esc.

    tools/dev/late_game_script.py [ROWS] > late.script
    build/tools/morvelin-sim --data build/morvelin.dat --speed hard --kinds 3 \\
        --script late.script --record tests/data/late_game.txt

The game loop's rules followed here: a turn shows its frame (its tick
arrives), acts on at most one key, then tests gravity: when the tick
counter is above the drop interval the piece falls a row (the counter
loses the interval) or, when it cannot, settles, and the next piece enters
at column 5, row 0, the counter losing the interval once more.
"""
import sys

ROWS = int(sys.argv[1]) if len(sys.argv) > 1 else 150
INTERVAL = 10  # hard
LANDING_ROW = 18  # an O's anchor on the floor of the empty well (rows 18 and 19)
LEFT, RIGHT, DOWN, ESC = "0 75", "0 77", "0 80", "27"

lines = []
ticks = -6 - INTERVAL  # RunGame's start, then the first spawn
pieces = ROWS // 2 * 5
for piece in range(pieces):
    target = (piece % 5) * 2
    column, row = 5, 0
    while True:
        ticks += 1
        key = ""
        if column > target:
            key, column = LEFT, column - 1
        elif column < target:
            key, column = RIGHT, column + 1
        elif row < LANDING_ROW:
            key, row = DOWN, row + 1
        lines.append(f"1 {key}".rstrip())
        if ticks <= INTERVAL:
            continue
        if row < LANDING_ROW:
            row += 1
            ticks -= INTERVAL
            continue
        break  # settles; the next piece enters
    ticks -= INTERVAL
# The next piece is the last: Esc ends the game at its first gravity step.
lines.append(f"1 {ESC}")
print("# A game of O pieces laid in layers of five: %d rows." % ROWS)
print("\n".join(lines))
