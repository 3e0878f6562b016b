# SPDX-License-Identifier: GPL-3.0-or-later
"""Closing the main window through the window manager (what its close button, Alt+F4 or a
taskbar's Close do) while a secondary window is open: the close is refused and nothing is lost,
the time waiting for its name included; with nothing open, the same close ends the program."""

import shutil
import subprocess
import time

from .scenarios import (NAME, check_clean_end, name_the_record, open_about, open_help,
                        open_name_dialog, open_records, open_statistics, started_program)

# Long enough for a close that went ahead to have ended the program.
CLOSE_SETTLES = 0.7


def ask_window_manager_to_close(ctx, window):
    """_NET_CLOSE_WINDOW: the window manager asks the window to close, as its button does."""
    if shutil.which("wmctrl") is None:
        raise AssertionError("wmctrl is missing (Debian wmctrl)")
    subprocess.run(["wmctrl", "-i", "-c", str(window)], env=ctx.desktop.env, check=True,
                   timeout=10)


def scenario_close_under_windows(ctx):
    ear = ctx.listen()
    program = started_program(ctx)
    main = program.main_window
    for what, opener in (("the records window", open_records), ("the help", open_help),
                         ("the About window", open_about),
                         ("the Statistiques window", open_statistics)):
        window = opener(ctx, program)
        ask_window_manager_to_close(ctx, main)
        time.sleep(CLOSE_SETTLES)
        assert program.running(), f"the program ended when asked to close under {what}"
        ctx.expect(ctx.display.viewable(main), f"the main window went away under {what}")
        ctx.expect(ctx.display.viewable(window), f"{what} went away with the close")
        ctx.display.activate(window)
        ctx.display.key("alt+F4")
        program.wait_gone(window, 3)

    dialog = open_name_dialog(ctx, program, ear)
    ask_window_manager_to_close(ctx, main)
    time.sleep(CLOSE_SETTLES)
    assert program.running(), "the program ended under the name dialog: the time is lost"
    name_the_record(ctx, program, dialog, NAME)

    # Nothing open any more: the same request ends the program, cleanly.
    ask_window_manager_to_close(ctx, main)
    check_clean_end(ctx, program, program.wait_exit(5), 0, "closed by the window manager")


SCENARIOS = {"close-under-windows": scenario_close_under_windows}
