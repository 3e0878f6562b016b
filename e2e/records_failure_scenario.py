# SPDX-License-Identifier: GPL-3.0-or-later
"""A records save that keeps failing never keeps the user in: the records file is a link to a
disk that is not there, the name dialog says so at every OK, its close gives the record up, and
closing the main window with the dialog still open ends the program cleanly."""

import os

from .program import RECORDS_FILE, TITLE
from .scenarios import (NAME, RECORD_DIALOG_TITLE, check_clean_end, confirm_message,
                        open_name_dialog, started_program)


def failing_ok(ctx, program, dialog, moment):
    """OK on the name dialog; the save fails, its message is confirmed, the dialog stays."""
    ctx.display.activate(dialog)
    ctx.display.key("Return")
    box = program.wait_other_window(5, TITLE)
    ctx.screenshot(moment)
    confirm_message(ctx, program, box)
    ctx.expect(dialog in program.windows(), f"{moment}: the name dialog closed")


def scenario_records_failure(ctx):
    target = os.path.join(ctx.desktop.root, "disque-absent", RECORDS_FILE)
    link = os.path.join(ctx.workdir, RECORDS_FILE)
    os.symlink(target, link)
    ear = ctx.listen()
    program = started_program(ctx)

    # The default entries stand in: a first reaction still beats them.
    dialog = open_name_dialog(ctx, program, ear)
    ctx.display.activate(dialog)
    ctx.display.type_text(NAME)
    failing_ok(ctx, program, dialog, "first-failure")
    failing_ok(ctx, program, dialog, "second-failure")

    # The window manager's close gives the record up; the program goes on.
    ctx.display.activate(dialog)
    ctx.display.key("alt+F4")
    program.wait_gone(dialog, 3)
    ctx.expect(program.running(), "closing the name dialog ended the program")
    program.activate()
    program.wait_start_state("Start", 3)

    # Again, and this time the user quits with the dialog still open.
    dialog = open_name_dialog(ctx, program, ear)
    ctx.display.activate(dialog)
    ctx.display.type_text(NAME)
    failing_ok(ctx, program, dialog, "third-failure")
    # The main window was enabled for the save and stays so: it takes the keyboard and its close.
    program.activate()
    ctx.screenshot("quitting")
    ctx.display.key("alt+F4")
    check_clean_end(ctx, program, program.wait_exit(3), 0, "closing the main window")

    # The link was never followed to create a file, and nothing else was left.
    ctx.expect(os.path.islink(link) and os.readlink(link) == target, "the link was replaced")
    ctx.expect(not os.path.exists(os.path.dirname(target)), "the link's target was created")
    left = sorted(os.listdir(ctx.workdir))
    ctx.expect(left == [RECORDS_FILE], f"the folder holds {left!r}")
    ctx.note(f"three saves refused through a dangling link; dialog {RECORD_DIALOG_TITLE!r} given "
             "up by its close, the program ended by the main window's")


SCENARIOS = {"records-failure": scenario_records_failure}
