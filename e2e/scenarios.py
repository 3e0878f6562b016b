# SPDX-License-Identifier: GPL-3.0-or-later
"""The scenarios: each starts the program on a fresh desktop and uses it as a person would."""

import datetime
import os
import signal
import time

from .desktop import wait_until
from .program import RECORDS_FILE, TITLE, TONE_FILE, TONE_FILE_SIZE, read_records

DEFAULT_RECORD_LINE = '"...",5,"",'
RECORD_DIALOG_TITLE = "   Ubrin Test   RECORD!"
RECORDS_TITLE = "Records : Ubrin Test"
HELP_TITLE = "Aide : UbrinTest"
ABOUT_TITLE = " à Propos d' Ubrin Test"
# The longest first wait is just under 13 s; give the beep some room beyond it.
LONGEST_WAIT = 13.0 + 2.0
# Waits are never shorter than 1 s: act well before that when the beep must not come.
SAFE_BEFORE_BEEP = 0.85
# "Beep = GO !" stays on the Start button through the wait and after the beep, until the next
# press: this only bounds a lost key. Two seconds once ran out on a loaded machine (XWayland).
GO_SHOWN_WITHIN = 10.0
# How long the responder takes between hearing the beep and pressing, like a quick person.
RESPONSE_TIME = 0.2
# How far the program's measured delay may lie from the responder's own measurement: the
# monitor's block size, the X server's event delivery and the polling of the ear.
DELAY_TOLERANCE = 0.030
# xdotool types a character missing from the keyboard map by remapping a key on the fly, which
# a loaded machine can deliver before the program has seen the new map; accented names are
# covered by the records tests, so the robot types plain letters.
NAME = "Zoe e2e"


def tone_file_ok(program):
    path = program.path(TONE_FILE)
    return os.path.exists(path) and os.path.getsize(path) == TONE_FILE_SIZE


def check_tone_file(program):
    wait_until(lambda: tone_file_ok(program), 5, 0.02, f"{TONE_FILE} of {TONE_FILE_SIZE} bytes")
    with open(program.path(TONE_FILE), "rb") as tone:
        header = tone.read(16)
    assert header[:4] == b"RIFF" and header[8:16] == b"WAVEfmt ", f"{TONE_FILE} is no WAV file"


def expect_title(ctx, window, expected):
    title = ctx.display.title(window)
    ctx.expect(title == expected, f"window title {title!r}, not {expected!r}")


def started_program(ctx, name="ubrin-test"):
    """The program with its main window shown, active, and its Start button learnt."""
    program = ctx.launch(name)
    window = program.wait_main_window()
    expect_title(ctx, window, TITLE)
    program.activate()
    program.learn_start_caption()
    return program


def start_test_by_key(ctx, program, key="a"):
    """Starts a test with a key; the moment of the key and the moment the button showed it."""
    pressed = time.monotonic()
    ctx.display.key(key)
    shown = program.wait_start_state("Beep = GO !", GO_SHOWN_WITHIN)
    return pressed, shown


def confirm_message(ctx, program, box):
    """Presses OK (Enter) on a message box; the moment of the press."""
    ctx.display.activate(box)
    pressed = time.monotonic()
    ctx.display.key("Return")
    program.wait_gone(box, 3)
    return pressed


# --- scenarios ------------------------------------------------------------------------------

def name_the_record(ctx, program, dialog, name):
    """Types name into the record dialog and confirms it; the records file's lines once the name
    heads them."""
    ctx.display.activate(dialog)
    ctx.display.type_text(name)
    ctx.display.key("Return")
    program.wait_gone(dialog, 5)
    records_path = program.path(RECORDS_FILE)

    def stored():
        lines = read_records(ctx.decoder, records_path)
        return lines if lines and lines[0].startswith(f'"{name}",') else None
    try:
        return wait_until(stored, 5, 0.05, f"{name!r} in the records file")
    except TimeoutError as timeout:
        raise AssertionError(f"{timeout}; the file holds {read_records(ctx.decoder, records_path)!r}")


def scenario_start(ctx):
    """Start-up: the window, the tone file, the records file; a second copy leaves at once."""
    program = started_program(ctx)
    check_tone_file(program)
    records_path = program.path(RECORDS_FILE)
    lines = read_records(ctx.decoder, records_path)
    assert lines == [DEFAULT_RECORD_LINE] * 5 + [""], f"new records file holds {lines!r}"
    ctx.screenshot("main-window")
    with open(records_path, "rb") as records:
        records_before = records.read()

    second = ctx.launch("second-copy")
    deadline = time.monotonic() + 5
    while second.running():
        assert not second.windows(), "the second copy showed a window"
        assert time.monotonic() < deadline, "the second copy is still running after 5 s"
        time.sleep(0.005)
    took = time.monotonic() - second.started
    assert second.process.returncode == 0, f"second copy exit status {second.process.returncode}"
    ctx.note(f"second copy ended with status 0 after {took:.3f} s")

    assert program.running() and program.windows() == [program.main_window], \
        "the first copy did not carry on"
    assert tone_file_ok(program), f"the second copy touched the first copy's {TONE_FILE}"
    with open(records_path, "rb") as records:
        assert records.read() == records_before, "the second copy touched the records file"


def scenario_false_start(ctx):
    """A key during the wait: "Tricheur !", the Start button blocked 1.1 s, then a new test."""
    ear = ctx.listen()
    program = started_program(ctx)
    pressed, _ = start_test_by_key(ctx, program, "a")
    assert time.monotonic() - pressed < SAFE_BEFORE_BEEP, "too slow to press during the wait"
    ctx.display.key("b")
    box = program.wait_other_window(3)
    ctx.screenshot("message")
    expect_title(ctx, box, TITLE)

    ok = confirm_message(ctx, program, box)
    program.activate()
    assert program.start_button_state() == "disabled", "Start button usable right after OK"
    # A key while blocked must change nothing.
    time.sleep(max(0.0, ok + 0.4 - time.monotonic()))
    ctx.display.key("c")
    enabled = program.wait_start_state("Start", 3)
    blocked = enabled - ok
    ctx.note(f"Start button blocked for {blocked:.3f} s after OK")
    assert 1.0 <= blocked <= 1.6, f"Start button blocked for {blocked:.3f} s, not about 1.1 s"
    assert not ear.beeps_since(pressed), "a beep followed the false start"

    ctx.display.key("d")
    program.wait_start_state("Beep = GO !", GO_SHOWN_WITHIN)
    ctx.screenshot("new-test")


def scenario_reaction(ctx):
    """The responder hears the beep and presses; the record is stored under the typed name."""
    ear = ctx.listen()
    program = started_program(ctx)
    ctx.display.move_mouse(*program.start_button_centre())
    started = time.monotonic()
    ctx.display.mouse_down()
    ctx.display.mouse_up()
    program.wait_start_state("Beep = GO !", GO_SHOWN_WITHIN)

    onset = ear.wait_beep(started, LONGEST_WAIT)
    assert onset is not None, "no beep reached the sound server"
    wait = onset - started
    assert 0.95 <= wait <= 13.1, f"beep {wait:.3f} s after the start"
    time.sleep(max(0.0, onset + RESPONSE_TIME - time.monotonic()))
    before = time.monotonic()
    ctx.display.mouse_down()
    after = time.monotonic()
    ctx.display.mouse_up()
    low, high = before - onset, after - onset
    ctx.note(f"beep {wait:.3f} s after the start; responder pressed {low:.4f} to {high:.4f} s"
             " after hearing it")

    dialog = program.wait_other_window(5)
    ctx.screenshot("record-dialog")
    expect_title(ctx, dialog, RECORD_DIALOG_TITLE)
    lines = name_the_record(ctx, program, dialog, NAME)
    # Back to idle once the debounce is over, the measured time on show.
    program.wait_start_state("Start", 3)
    ctx.screenshot("stored")
    name, delay, date, mode = lines[0].split(",")
    assert mode == '"Rapide"', f"mode {mode!r}"
    assert date == datetime.date.today().strftime("#%Y-%m-%d#"), f"date {date!r}"
    assert lines[1:5] == [DEFAULT_RECORD_LINE] * 4, f"other ranks {lines[1:5]!r}"
    delay = float(delay)
    ctx.note(f"stored delay {delay:.4f} s; responder's measurement {low:.4f} to {high:.4f} s"
             f" (difference {delay - (low + high) / 2:+.4f} s)")
    assert low - DELAY_TOLERANCE <= delay <= high + DELAY_TOLERANCE, \
        f"stored delay {delay:.4f} s, responder measured {low:.4f} to {high:.4f} s"


def scenario_timeout(ctx):
    """No press after the beep: the time-out message about 4.9 s later, then no debounce."""
    ear = ctx.listen()
    program = started_program(ctx)
    pressed, _ = start_test_by_key(ctx, program, "a")
    onset = ear.wait_beep(pressed, LONGEST_WAIT)
    assert onset is not None, "no beep reached the sound server"
    box = program.wait_other_window(8)
    after = time.monotonic() - onset
    ctx.note(f"time-out message {after:.3f} s after the beep")
    ctx.screenshot("message")
    expect_title(ctx, box, TITLE)
    assert 4.8 <= after <= 5.4, f"time-out message {after:.3f} s after the beep"

    confirm_message(ctx, program, box)
    program.activate()
    assert program.start_button_state() == "Start", "the time-out blocked the Start button"
    assert program.other_windows() == [], "more than one time-out message"
    start_test_by_key(ctx, program, "e")


def scenario_close_during_wait(ctx):
    """Closing the window during the wait ends the program at once, silently, without files."""
    ear = ctx.listen()
    program = started_program(ctx)
    pressed, _ = start_test_by_key(ctx, program, "a")
    ctx.screenshot("waiting")
    assert time.monotonic() - pressed < SAFE_BEFORE_BEEP, "too slow to close during the wait"
    closed = time.monotonic()
    ctx.display.key("alt+F4")
    status = program.wait_exit(2)
    took = time.monotonic() - closed
    ctx.note(f"program ended {took:.3f} s after Alt+F4 with status {status}")
    assert status is not None, "the program still runs 2 s after Alt+F4"
    assert took <= 0.5, f"the program took {took:.3f} s to end"
    assert status == 0, f"exit status {status}"
    # Anything the server still held would have played by now.
    time.sleep(0.3)
    assert not ear.beeps_since(pressed), "a beep reached the sound server"
    assert not os.path.exists(program.path(TONE_FILE)), f"{TONE_FILE} is still there"
    assert read_records(ctx.decoder, program.path(RECORDS_FILE))[:5] == \
        [DEFAULT_RECORD_LINE] * 5, "the records file was damaged"


def scenario_kill_and_restart(ctx):
    """A copy killed with SIGKILL during a test leaves nothing that stops the next one."""
    ear = ctx.listen()
    first = started_program(ctx, "killed-copy")
    check_tone_file(first)
    start_test_by_key(ctx, first, "a")
    with open(first.path(RECORDS_FILE), "rb") as records:
        records_before = records.read()
    os.kill(first.pid, signal.SIGKILL)
    assert first.wait_exit(5) == -signal.SIGKILL, "the first copy survived SIGKILL"

    program = started_program(ctx)
    check_tone_file(program)
    with open(program.path(RECORDS_FILE), "rb") as records:
        assert records.read() == records_before, "the records changed across the crash"
    pressed, _ = start_test_by_key(ctx, program, "a")
    onset = ear.wait_beep(pressed, LONGEST_WAIT)
    assert onset is not None, "no beep after the restart"
    ctx.screenshot("restarted-beep")
    ctx.note(f"restarted copy beeped {onset - pressed:.3f} s after the start")


def shoot_and_close(ctx, program, key, title, shot):
    """Opens a window of the program by a key, checks its title, takes its picture for the
    documentation and closes it as a user would, with Alt+F4."""
    display = ctx.display
    display.key(key)
    window = program.wait_other_window(5)
    expect_title(ctx, window, title)
    ctx.docs_shot(shot, window)
    display.activate(window)
    display.key("alt+F4")
    program.wait_gone(window, 3)


def scenario_windows(ctx):
    """The records window, the help and the About window, with and without the history."""
    program = started_program(ctx)
    display = ctx.display
    ctx.docs_shot("main", program.main_window)

    shoot_and_close(ctx, program, "alt+r", RECORDS_TITLE, "records")
    program.activate()
    shoot_and_close(ctx, program, "F1", HELP_TITLE, "help")

    program.activate()
    display.key("alt+question")
    display.key("p")
    about = program.wait_other_window(5)
    expect_title(ctx, about, ABOUT_TITLE)
    ctx.docs_shot("about", about)
    # The version label "Ubrin Test V1.08" reveals the scrolling history.
    g = display.geometry(about)
    before = display.pixels(about).rgb
    display.click_at(g.x + 104, g.y + 43)
    wait_until(lambda: display.pixels(about).rgb != before, 3, 0.02, "the version history")
    time.sleep(0.5)  # let the history scroll into the window
    ctx.docs_shot("about-history", about)
    display.activate(about)
    display.key("alt+F4")
    program.wait_gone(about, 3)

    # The narrowest message box: a false start.
    program.activate()
    start_test_by_key(ctx, program, "a")
    display.key("b")
    box = program.wait_other_window(3, TITLE)
    time.sleep(0.2)
    ctx.docs_shot("message", box)
    confirm_message(ctx, program, box)


# _MOTIF_WM_HINTS: flags, functions, decorations. Functions and decorations count only when
# their flag is set; "all" in either turns the meaning of the other bits round.
MWM_FUNCTIONS, MWM_DECORATIONS = 0x1, 0x2
MWM_FUNC_ALL, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 0x1, 0x8, 0x10
MWM_DECOR_ALL, MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 0x1, 0x20, 0x40
LOCK_FILE = "ubrin-test.lock"


def lock_path(ctx):
    return os.path.join(ctx.desktop.runtime, LOCK_FILE)


def open_about(ctx, program):
    program.activate()
    ctx.display.key("alt+question")
    ctx.display.key("p")
    return program.wait_other_window(5, ABOUT_TITLE)


def open_records(ctx, program):
    program.activate()
    ctx.display.key("alt+r")
    return program.wait_other_window(5, RECORDS_TITLE)


def open_help(ctx, program):
    program.activate()
    ctx.display.key("F1")
    return program.wait_other_window(5, HELP_TITLE)


def open_statistics(ctx, program):
    program.activate()
    ctx.display.key("alt+s")
    return program.wait_other_window(5, "Statistiques : Ubrin Test")


def open_name_dialog(ctx, program, ear):
    """A first time always beats the default records: the name dialog opens."""
    pressed, _ = start_test_by_key(ctx, program, "a")
    onset = ear.wait_beep(pressed, LONGEST_WAIT)
    assert onset is not None, "no beep reached the sound server"
    ctx.display.key("b")
    return program.wait_other_window(5, RECORD_DIALOG_TITLE)


def visible_point_of(ctx, window, cover):
    """A point of window's frame that cover's frame leaves visible, or None."""
    def frame(w):
        g = ctx.display.geometry(w)
        left, right, top, bottom = ctx.display.frame_extents(w)
        return g.x - left, g.y - top, g.width + left + right, g.height + top + bottom
    x, y, w, h = frame(window)
    cx, cy, cw, ch = frame(cover)
    for px in range(x + 2, x + w - 2, 3):
        for py in range(y + h // 2, y + h - 2, 3):
            if not (cx <= px < cx + cw and cy <= py < cy + ch):
                return px, py
    return None


def check_owned_window(ctx, program, window, what):
    """Belongs to the main window, offers no minimise or maximise, and comes back if minimised
    all the same; a click on the disabled main window leaves it on top."""
    display = ctx.display
    owner = display.transient_for(window)
    ctx.expect(owner == program.main_window,
               f"{what}: WM_TRANSIENT_FOR {owner}, not the main window {program.main_window}")
    flags, functions, decorations = (display.numbers(window, "_MOTIF_WM_HINTS") or [0, 0, 0])[:3]
    ctx.expect(flags & MWM_FUNCTIONS and
               not functions & (MWM_FUNC_ALL | MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE),
               f"{what}: Motif functions {functions:#x} allow minimise or maximise")
    ctx.expect(flags & MWM_DECORATIONS and
               not decorations & (MWM_DECOR_ALL | MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE),
               f"{what}: Motif decorations {decorations:#x} ask for minimise or maximise buttons")

    point = visible_point_of(ctx, program.main_window, window)
    if point is None:
        ctx.note(f"{what} covers the main window: no click on it")
    else:
        display.click_at(*point)
        time.sleep(0.3)
        stack = display.stacking()
        ctx.expect(stack.index(window) > stack.index(program.main_window),
                   f"{what}: a click on the disabled main window raised it above")

    display.minimise(window)
    try:
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in display.net_wm_state(window), 1, 0.01,
                   "the window manager's minimise")
    except TimeoutError:
        pass  # undone before it could be seen
    back = wait_until(lambda: display.viewable(window) and
                      "_NET_WM_STATE_HIDDEN" not in display.net_wm_state(window), 3, 0.02,
                      f"{what} back from minimised")
    ctx.expect(bool(back), f"{what} stayed minimised")


def scenario_owned_windows(ctx):
    """Records, help, About and the name dialog belong to the main window and cannot be lost."""
    ear = ctx.listen()
    program = started_program(ctx)
    display = ctx.display
    for what, opener in (("the records window", open_records), ("the help", open_help),
                         ("the About window", open_about),
                         ("the statistics window", open_statistics)):
        window = opener(ctx, program)
        check_owned_window(ctx, program, window, what)
        display.activate(window)
        display.key("alt+F4")
        program.wait_gone(window, 3)

    program.activate()
    dialog = open_name_dialog(ctx, program, ear)
    check_owned_window(ctx, program, dialog, "the name dialog")
    icon = display.icon_pixels(dialog)
    ctx.expect(icon is not None and not any(pixel >> 24 for pixel in icon),
               "the name dialog shows an icon")
    display.activate(dialog)
    display.type_text(NAME)
    display.key("Return")
    program.wait_gone(dialog, 5)
    ctx.expect(program.running(), "the program ended")


def check_clean_end(ctx, program, status, expected, how):
    ctx.note(f"{how}: exit status {status}")
    ctx.expect(status == expected, f"{how}: exit status {status}, not {expected}")
    ctx.expect(not os.path.exists(program.path(TONE_FILE)), f"{how}: {TONE_FILE} left behind")
    ctx.expect(not os.path.exists(lock_path(ctx)), f"{how}: the lock {LOCK_FILE} left behind")


def scenario_session_end(ctx):
    """The end of the session ends the program whatever window is open: SIGTERM, SIGHUP and
    SIGINT (status 128 + the signal's number), then the display going away (status 1)."""
    openers = {signal.SIGTERM: open_about, signal.SIGHUP: open_records,
               signal.SIGINT: open_help}
    for number, opener in openers.items():
        how = signal.Signals(number).name
        program = started_program(ctx, f"ended-by-{how}")
        check_tone_file(program)
        assert os.path.exists(lock_path(ctx)), f"no lock at {lock_path(ctx)}"
        opener(ctx, program)
        os.kill(program.pid, number)
        check_clean_end(ctx, program, program.wait_exit(3), 128 + number, how)

    program = started_program(ctx, "display-lost")
    check_tone_file(program)
    open_about(ctx, program)
    os.killpg(ctx.desktop.xvfb.pid, signal.SIGKILL)
    check_clean_end(ctx, program, program.wait_exit(5), 1, "display lost")


def centre_of(rect):
    x, y, w, h = rect
    return x + w / 2, y + h / 2


def placed_frame(ctx, window, on, timeout=3.0):
    """The window's frame once the window manager has placed it: centred on the rectangle on, or
    as it stands when the timeout ends. A window is placed a moment after it maps, once its frame
    is known, and that moment is longer on a busy machine."""
    seen = []

    def centred():
        seen.append(ctx.display.frame_rect(window))
        (cx, cy), (ax, ay) = centre_of(seen[-1]), centre_of(on)
        return abs(cx - ax) <= 1 and abs(cy - ay) <= 1
    try:
        wait_until(centred, timeout, 0.02, "the window's placement")
    except TimeoutError:
        distinct = [rect for i, rect in enumerate(seen) if i == 0 or rect != seen[i - 1]]
        ctx.note(f"frames seen while waiting for the placement: {distinct}")
    return seen[-1]


def expect_centred(ctx, what, rect, on, area_name):
    (cx, cy), (ax, ay) = centre_of(rect), centre_of(on)
    ctx.note(f"{what} centred {cx - ax:+.1f}, {cy - ay:+.1f} px off the centre of {area_name}")
    ctx.expect(abs(cx - ax) <= 1 and abs(cy - ay) <= 1,
               f"{what} centred at ({cx}, {cy}), {area_name} at ({ax}, {ay})")


def scenario_layout(ctx):
    """What only the window manager shows: sizes with and without frames, centring, the
    records window's icon, the time display's border, the message box's width."""
    program = started_program(ctx)
    display = ctx.display
    main = program.main_window
    g = display.geometry(main)
    ctx.expect(g.width == 199, f"main window {g.width} px wide, not 199")
    ctx.expect(15 <= g.height - 120 <= 30,
               f"main window {g.height} px high: no 120-px client area below a menu bar")
    screen = (0, 0, *display.screen_size())
    main_frame = placed_frame(ctx, main, screen)
    expect_centred(ctx, "the main window's frame", main_frame, screen, "the screen")

    # The time display: green text on black inside a border in the system's border colour.
    image = display.pixels(main)
    top = image.height - 120
    border = image.rgb[((top + 8 + 16 + 16) * image.width + 8 + 8) * 3:][:3]
    ctx.expect(tuple(border) == (0, 0, 0), f"time display border in {tuple(border)}, not black")

    for what, opener in (("the records window", open_records), ("the help", open_help),
                         ("the About window", open_about)):
        window = opener(ctx, program)
        expect_centred(ctx, what, placed_frame(ctx, window, main_frame), main_frame,
                       "the main window")
        if what == "the records window":
            icon = display.icon_pixels(window)
            # Without an icon of its own, openbox shows the main window's.
            ctx.expect(icon is not None and not any(pixel >> 24 for pixel in icon),
                       "the records window shows an icon")
        display.activate(window)
        display.key("alt+F4")
        program.wait_gone(window, 3)

    # A false start: "     Tricheur !", the narrowest message.
    program.activate()
    start_test_by_key(ctx, program, "a")
    display.key("b")
    box = program.wait_other_window(3, TITLE)
    box_width = display.geometry(box).width
    ctx.note(f"the false-start message box is {box_width} px wide")
    ctx.expect(box_width >= 170, f"message box {box_width} px wide: no room for its title")
    confirm_message(ctx, program, box)


def scenario_wayland(ctx):
    """On a Wayland desktop the program runs through XWayland: its window maps, a key starts a
    test, the beep sounds and the next key is timed. Weston's window manager has no minimise
    and no keep-above, so neither is asserted here."""
    ear = ctx.listen()
    program = ctx.launch()
    window = program.wait_main_window()
    expect_title(ctx, window, TITLE)
    program.learn_start_caption()
    pressed = time.monotonic()
    ctx.display.key_to(window, "a")
    program.wait_start_state("Beep = GO !", GO_SHOWN_WITHIN)
    onset = ear.wait_beep(pressed, LONGEST_WAIT)
    assert onset is not None, "no beep reached the sound server"
    time.sleep(max(0.0, onset + RESPONSE_TIME - time.monotonic()))
    before = time.monotonic()
    ctx.display.key_to(window, "b")
    after = time.monotonic()
    dialog = program.wait_other_window(5, RECORD_DIALOG_TITLE)
    # XWayland has no root window to read: the window alone.
    ctx.shots.append(ctx.display.screenshot(
        os.path.join(ctx.args.out, "screenshots", "wayland-record-dialog.png"), window=dialog))
    ctx.display.key_to(dialog, *NAME.replace(" ", "_"))
    # The press closes the dialog: its release finds no window to go to.
    ctx.display.key_to(dialog, "Return", closes=True)
    program.wait_gone(dialog, 5)

    def stored():
        lines = read_records(ctx.decoder, program.path(RECORDS_FILE))
        return lines if lines and lines[0].startswith('"') and lines[0] != DEFAULT_RECORD_LINE \
            else None
    lines = wait_until(stored, 5, 0.05, "the new record")
    delay = float(lines[0].split(",")[1])
    ctx.note(f"stored delay {delay:.4f} s; keys sent {before - onset:.4f} to {after - onset:.4f} s"
             " after the beep")
    assert before - onset - DELAY_TOLERANCE <= delay <= after - onset + DELAY_TOLERANCE, \
        f"stored delay {delay:.4f} s"


SCENARIOS = {
    "start": scenario_start,
    "false-start": scenario_false_start,
    "reaction": scenario_reaction,
    "timeout": scenario_timeout,
    "close-during-wait": scenario_close_during_wait,
    "kill-and-restart": scenario_kill_and_restart,
    "windows": scenario_windows,
    "owned-windows": scenario_owned_windows,
    "session-end": scenario_session_end,
    "wayland": scenario_wayland,
    "layout": scenario_layout,
}
# Scenarios that run on a Wayland desktop rather than on X11.
WAYLAND_SCENARIOS = {"wayland"}
