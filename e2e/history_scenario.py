# SPDX-License-Identifier: GPL-3.0-or-later
"""The history of attempts as a person meets it: a few attempts, the Statistiques window, the
export, and `ubrin-test --stats` on the terminal."""

import csv
import io
import os
import statistics
import subprocess
import time

from .desktop import wait_until
from .program import read_records, RECORDS_FILE
from .scenarios import (LONGEST_WAIT, NAME, RESPONSE_TIME, SAFE_BEFORE_BEEP, confirm_message,
                        expect_title, start_test_by_key, started_program)

STATISTICS_TITLE = "Statistiques : Ubrin Test"
EXPORT_DIALOG_TITLE = "Exporter l'historique"
HISTORY_HEADER = ["when", "outcome", "delay_ms", "mode", "max_wait_s", "wait_s", "sound",
                  "session", "output", "output_delay_ms", "correction_ms"]
# The window's layout: 8-pixel margins, the buttons' row at the bottom.
MARGIN = 8
BUTTON_ROW = 24
# Where the history lives for the program, under the desktop's private home.
HISTORY_IN_DATA_HOME = os.path.join("Ubrin", "ubrin-test", "attempts.csv")


def history_path(ctx):
    return os.path.join(ctx.desktop.env["XDG_DATA_HOME"], HISTORY_IN_DATA_HOME)


def run_stats(ctx):
    """`ubrin-test --stats` as a terminal user runs it, with no display."""
    env = {k: v for k, v in ctx.desktop.env.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
    return subprocess.run([ctx.args.binary, "--stats"], env=env, cwd=ctx.workdir,
                          capture_output=True, timeout=20)


def history_rows(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.reader(f))


def react(ctx, program, ear):
    """One test answered after the beep, the record entry's name typed; the responder's delay."""
    pressed, _ = start_test_by_key(ctx, program, "a")
    onset = ear.wait_beep(pressed, LONGEST_WAIT)
    assert onset is not None, "no beep reached the sound server"
    time.sleep(max(0.0, onset + RESPONSE_TIME - time.monotonic()))
    before = time.monotonic()
    ctx.display.key("b")
    after = time.monotonic()
    # Every reaction under 5 s beats one of the five default records.
    dialog = program.wait_other_window(5)
    ctx.display.activate(dialog)
    ctx.display.type_text(NAME)
    ctx.display.key("Return")
    program.wait_gone(dialog, 5)
    program.activate()
    program.wait_start_state("Start", 3)
    return before - onset, after - onset


def false_start(ctx, program):
    pressed, _ = start_test_by_key(ctx, program, "a")
    assert time.monotonic() - pressed < SAFE_BEFORE_BEEP, "too slow to press during the wait"
    ctx.display.key("b")
    box = program.wait_other_window(3)
    confirm_message(ctx, program, box)
    program.activate()
    program.wait_start_state("Start", 3)


def chart_ink(image, top, height):
    """Pixels of the chart's series colours (blue and green of the default theme) in a band."""
    count = 0
    for y in range(top, top + height):
        row = (y * image.width) * 3
        for x in range(MARGIN, image.width - MARGIN):
            i = row + x * 3
            r, g, b = image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]
            if max(r, g, b) - min(r, g, b) > 60:
                count += 1
    return count


def scenario_statistics(ctx):
    """Two reactions and a false start, seen in Statistiques, exported, and on the terminal."""
    none = run_stats(ctx)
    message = none.stderr.decode("utf-8", errors="replace").strip()
    ctx.note(f"--stats without a history: status {none.returncode}, {message!r}")
    assert none.returncode == 1, f"--stats without a history ended with {none.returncode}"
    assert "historique" in message, f"--stats said {message!r}"

    ear = ctx.listen()
    program = started_program(ctx)
    measured = [react(ctx, program, ear), react(ctx, program, ear)]
    false_start(ctx, program)

    path = history_path(ctx)
    rows = history_rows(path)
    assert rows[0] == HISTORY_HEADER, f"history header {rows[0]!r}"
    attempts = rows[1:]
    outcomes = [row[1] for row in attempts]
    assert outcomes == ["reaction", "reaction", "false_start"], f"history holds {attempts!r}"
    # One run of the program: one session, named by when it started.
    sessions = {row[7] for row in attempts}
    assert len(sessions) == 1 and all(sessions), f"sessions {sessions!r}"
    # The beeps went to the session's own sink, never calibrated here.
    devices = {(row[8], row[10]) for row in attempts[:2]}
    assert devices == {(os.environ.get("SOUND_SESSION_SINK", "ubrin_null"), "0.000")}, \
        f"devices {devices!r}"
    delays = [float(row[2]) / 1000 for row in attempts[:2]]
    for delay, (low, high) in zip(delays, measured):
        assert low - 0.030 <= delay <= high + 0.030, \
            f"history delay {delay:.4f} s, responder measured {low:.4f} to {high:.4f} s"
    # The same delays as the records file's, to the microsecond the history keeps.
    stored = sorted(float(line.split(",")[1])
                    for line in read_records(ctx.decoder, program.path(RECORDS_FILE))[:2])
    assert all(abs(h - r) < 1.5e-6 for h, r in zip(sorted(delays), stored)), \
        f"history delays {delays!r}, records {stored!r}"
    ctx.note(f"history: {[row[:3] for row in attempts]!r}")

    program.activate()
    ctx.display.key("alt+s")
    window = program.wait_other_window(5, STATISTICS_TITLE)
    expect_title(ctx, window, STATISTICS_TITLE)
    g = ctx.display.geometry(window)
    wait_until(lambda: chart_ink(ctx.display.pixels(window), g.height // 2, g.height // 4) > 0,
               3, 0.05, "the charts to be painted")
    time.sleep(0.2)
    image = ctx.display.pixels(window)
    ctx.docs_shot("statistics", window)
    # The histogram under the figures; the daily medians below it, scrolled into view.
    scrolled = g.height - MARGIN - BUTTON_ROW - g.height // 2
    histogram_ink = chart_ink(image, g.height // 2, scrolled)
    ctx.display.move_mouse(g.x + g.width // 2, g.y + g.height // 2)
    for _ in range(15):
        ctx.display.click_at(g.x + g.width // 2, g.y + g.height // 2, button=5)
    time.sleep(0.3)
    daily_ink = chart_ink(ctx.display.pixels(window), MARGIN + BUTTON_ROW,
                          g.height - 2 * (MARGIN + BUTTON_ROW))
    ctx.note(f"chart ink: histogram {histogram_ink} px, then scrolled {daily_ink} px")
    ctx.expect(histogram_ink > 50, "no bars in the histogram")
    ctx.expect(daily_ink > 20, "no point in the daily medians")

    # The figures, as --stats prints them from the same history.
    shown = run_stats(ctx)
    text = shown.stdout.decode("utf-8")
    ctx.expect(shown.returncode == 0, f"--stats ended with {shown.returncode}")
    best = min(d for d in delays) * 1000
    median = statistics.median(delays) * 1000

    def figure(label):
        for line in text.splitlines():
            name, colon, value = line.strip().partition(" :")
            if colon and name == label:
                # The n it is taken over follows, in parentheses.
                return value.split("(n =")[0].strip()
        return None
    ctx.expect(text.startswith("Historique : "), f"--stats printed {text[:80]!r}")
    timed = figure("Réactions chronométrées (≥ 100 ms)")
    ctx.expect(timed == "2", f"--stats: Réactions chronométrées {timed!r}")
    false_starts = figure("Faux départs (avant le bip ou < 100 ms)")
    ctx.expect(false_starts == "1", f"--stats: Faux départs {false_starts!r}")
    ctx.expect(figure("Temps dépassés (aucun appui)") == "0", "--stats: Temps dépassés")
    for label, value in (("Meilleur", best), ("Médiane", median)):
        got = figure(label)
        # Shown to a tenth of a millisecond: a value on a tie may go either way.
        try:
            shown_ms = float((got or "").removesuffix(" ms").replace(",", "."))
        except ValueError:
            shown_ms = None
        ctx.expect(shown_ms is not None and abs(shown_ms - value) <= 0.05 + 1e-6,
                   f"--stats: {label} {got!r}, not {value:.3f} ms to a tenth")

    # Export: the button, then the toolkit's save dialog, a file name typed in.
    ctx.display.click_at(g.x + MARGIN + 30, g.y + g.height - MARGIN - BUTTON_ROW // 2)
    dialog = program.wait_other_window(5, EXPORT_DIALOG_TITLE)
    ctx.display.activate(dialog)
    # Qt's own dialog, in French from Qt's catalogue.
    time.sleep(0.3)
    ctx.screenshot("export-dialog")
    target = os.path.join(ctx.workdir, "essais-exportes.csv")
    ctx.display.key("ctrl+a")
    ctx.display.type_text(target)
    ctx.display.key("Return")
    program.wait_gone(dialog, 5)
    wait_until(lambda: os.path.exists(target), 3, 0.05, "the exported file")
    with open(path, "rb") as original, open(target, "rb") as copy:
        assert copy.read() == original.read(), "the export differs from the history"
    exported = history_rows(target)
    assert [row[1] for row in exported[1:]] == outcomes, f"exported {exported!r}"
    ctx.note(f"exported {len(exported) - 1} attempts to {target}")

    ctx.display.activate(window)
    ctx.display.key("Escape")
    program.wait_gone(window, 3)


SCENARIOS = {"statistics": scenario_statistics}
