# SPDX-License-Identifier: GPL-3.0-or-later
"""The program as installed from its package (`make package-test` points --binary at it): a
key starts a test, the beep reaches the sound server, a key press is timed and stored in the
records file and the history, and --stats prints it on the terminal."""

import os

from .history_scenario import history_path, history_rows, react, run_stats
from .program import RECORDS_FILE, read_records
from .scenarios import NAME, check_tone_file, started_program

# The responder's own measure of its press against the reported delay (as the other scenarios).
DELAY_TOLERANCE = 0.030


def scenario_installed(ctx):
    ear = ctx.listen()
    program = started_program(ctx)
    check_tone_file(program)
    low, high = react(ctx, program, ear)

    lines = read_records(ctx.decoder, program.path(RECORDS_FILE))
    assert lines and lines[0].startswith(f'"{NAME}",'), f"records file holds {lines!r}"
    stored = float(lines[0].split(",")[1])
    assert low - DELAY_TOLERANCE <= stored <= high + DELAY_TOLERANCE, \
        f"stored {stored:.4f} s, responder pressed {low:.4f} to {high:.4f} s after the beep"
    attempts = history_rows(history_path(ctx))[1:]
    assert [row[1] for row in attempts] == ["reaction"], f"history holds {attempts!r}"
    # The output the package test expects on this server: PipeWire's own needs its client
    # set-up installed in the root, PulseAudio's library is a dependency.
    expected = os.environ.get("UBRIN_E2E_EXPECT_SOUND")
    assert not expected or attempts[0][6] == expected, \
        f"the beep went through {attempts[0][6]}, not {expected}"
    ctx.note(f"timed {stored:.3f} s (responder: {low:.4f} to {high:.4f} s after hearing the "
             f"beep); history: {attempts[0]!r}")

    stats = run_stats(ctx)
    text = stats.stdout.decode("utf-8")
    assert stats.returncode == 0, f"--stats ended with {stats.returncode}"
    ctx.note("--stats: " + " | ".join(line.strip() for line in text.splitlines()[:4]))


SCENARIOS = {"installed": scenario_installed}
