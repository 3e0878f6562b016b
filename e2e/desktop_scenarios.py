# SPDX-License-Identifier: GPL-3.0-or-later
"""What depends on the window manager, for the desktops of e2e/desktops.py as for openbox: the
window back at the beep after the user worked elsewhere (in another program, on another
desktop), message boxes and secondary windows centred and never left minimised."""

import os
import shutil
import subprocess
import time

from .desktop import wait_until
from .program import TITLE
from .scenarios import (LONGEST_WAIT, NAME, RECORD_DIALOG_TITLE, RESPONSE_TIME,
                        expect_centred, open_about, open_help, open_records, open_statistics,
                        placed_frame, start_test_by_key, started_program, visible_point_of)

# Openings of each secondary window in the centring scenario; more for a measurement.
OPENINGS = int(os.environ.get("UBRIN_E2E_OPENINGS", "2"))
# The window must hold the keyboard before a quick person's key comes.
BACK_WITHIN = RESPONSE_TIME


def on_wayland(ctx):
    return "WAYLAND_DISPLAY" in ctx.desktop.env


def press(ctx, window, key):
    """A key for whatever holds the keyboard; on XWayland, where XTest keys do not reach every
    window, sent to the window that must hold it."""
    if on_wayland(ctx):
        ctx.display.key_to(window, key)
    else:
        ctx.display.key(key)


def x_server_now():
    """The X server's time now, in its own units: milliseconds of the monotonic clock (Xvfb and
    XWayland alike), modulo 2^32."""
    return int(time.clock_gettime(time.CLOCK_MONOTONIC) * 1000) & 0xFFFFFFFF


def typed_in(ctx, window):
    """What a toolkit does at each key the user types in its window: it sets the window's user
    time, which the window manager's focus-stealing prevention weighs later activations against.
    Stamped a little in the past, so that it never lies after a time the server gives next."""
    subprocess.run(["xprop", "-id", str(window), "-f", "_NET_WM_USER_TIME", "32c", "-set",
                    "_NET_WM_USER_TIME", str((x_server_now() - 20) & 0xFFFFFFFF)],
                   env=ctx.desktop.env, check=True, capture_output=True, timeout=10)


def other_client(ctx):
    """Another program's window, which the user then works in."""
    if not shutil.which("xmessage"):
        raise AssertionError("xmessage is not installed (Debian package x11-utils)")
    ctx.desktop.spawn(["xmessage", "-center", "Un autre programme"], "other-client")

    def shown():
        # xmessage names no process id on its window: found by its class.
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "Xmessage"],
                               env=ctx.desktop.env, capture_output=True, timeout=10).stdout.split()
        return int(found[0]) if found else None
    return wait_until(shown, 10, 0.05, "the other program's window")


def desktop_of(ctx, window=None):
    """The desktop the user is on, or the one window is on (0xFFFFFFFF: on every desktop)."""
    args = ["get_desktop"] if window is None else ["get_desktop_for_window", str(window)]
    out = subprocess.run(["xdotool", *args], env=ctx.desktop.env, capture_output=True,
                         text=True, timeout=10).stdout.strip()
    return int(out) if out.lstrip("-").isdigit() else None


def to_desktop(ctx, number):
    """The user goes to another desktop, as with a pager or Ctrl+F2."""
    subprocess.run(["xdotool", "set_desktop", str(number)], env=ctx.desktop.env, check=True,
                   capture_output=True, timeout=10)
    wait_until(lambda: desktop_of(ctx) == number, 5, 0.02, f"desktop {number + 1}")


def scenario_restore_at_beep(ctx):
    """Minimised during the wait, the user working in another program meanwhile (activated as a
    pager does, a key typed there and its user time set as a toolkit does): at the beep
    the window comes back with the keyboard, and the next key is timed."""
    restore_at_beep(ctx, elsewhere=False)


def scenario_restore_on_another_desktop(ctx):
    """As restore-at-beep, but the user went to a second desktop and works there: at the beep
    the window comes to that desktop with the keyboard."""
    restore_at_beep(ctx, elsewhere=True)


def restore_at_beep(ctx, elsewhere):
    ear = ctx.listen()
    program = started_program(ctx)
    display = ctx.display
    main = program.main_window
    if elsewhere:
        subprocess.run(["xdotool", "set_num_desktops", "2"], env=ctx.desktop.env,
                       capture_output=True, timeout=10)
        def desktops():
            out = subprocess.run(["xdotool", "get_num_desktops"], env=ctx.desktop.env,
                                 capture_output=True, text=True, timeout=10).stdout.strip()
            return int(out) if out.isdigit() else 0
        try:
            wait_until(lambda: desktops() >= 2, 5, 0.05, "a second desktop")
        except TimeoutError:
            raise AssertionError("the window manager keeps a single desktop") from None
    program.activate()
    pressed, _ = start_test_by_key(ctx, program, "a")
    display.minimise(main)
    wait_until(lambda: "_NET_WM_STATE_HIDDEN" in display.net_wm_state(main), 3, 0.02,
               "the main window minimised")
    if elsewhere:
        to_desktop(ctx, 1)
    # The other program opens where the user is.
    other = other_client(ctx)
    display.activate(other)
    press(ctx, other, "x")
    typed_in(ctx, other)
    worked = time.monotonic()
    if elsewhere:
        ctx.note(f"the user works on desktop {desktop_of(ctx) + 1}, the program's window is on "
                 f"desktop {desktop_of(ctx, main)}")

    onset = ear.wait_beep(pressed, LONGEST_WAIT)
    assert onset is not None, "no beep reached the sound server"
    assert onset > worked, "the beep came before the user had worked elsewhere"

    def back():
        return (display.active_window() == main and
                "_NET_WM_STATE_HIDDEN" not in display.net_wm_state(main))
    try:
        wait_until(back, 3, 0.005, "the main window back with the keyboard")
    except TimeoutError:
        raise AssertionError(f"at the beep the main window stayed away: state "
                             f"{display.net_wm_state(main)}, active {display.active_window()}, "
                             f"main {main}, on desktop {desktop_of(ctx, main)} while the user "
                             f"is on {desktop_of(ctx)}") from None
    if elsewhere:
        ctx.expect(desktop_of(ctx) == 1 and desktop_of(ctx, main) in (1, 0xFFFFFFFF),
                   f"the user on desktop {desktop_of(ctx)}, the window on "
                   f"{desktop_of(ctx, main)}")
    took = time.monotonic() - onset
    ctx.note(f"the main window was back with the keyboard {took * 1000:.0f} ms after the beep")
    ctx.expect(took <= BACK_WITHIN, f"back only {took * 1000:.0f} ms after the beep")

    time.sleep(max(0.0, onset + RESPONSE_TIME - time.monotonic()))
    press(ctx, main, "b")
    dialog = program.wait_other_window(5, RECORD_DIALOG_TITLE)
    display.activate(dialog)
    if on_wayland(ctx):
        display.key_to(dialog, *NAME.replace(" ", "_"))
        display.key_to(dialog, "Return", closes=True)
    else:
        display.type_text(NAME)
        display.key("Return")
    program.wait_gone(dialog, 5)
    ctx.expect(program.running(), "the program ended")


def scenario_centring(ctx):
    """Records, help, About and Statistiques centred on the main window at every opening."""
    program = started_program(ctx)
    display = ctx.display
    main_frame = display.frame_rect(program.main_window)
    for what, opener in (("the records window", open_records), ("the help", open_help),
                         ("the About window", open_about),
                         ("the statistics window", open_statistics)):
        for opening in range(OPENINGS):
            window = opener(ctx, program)
            time.sleep(0.3)  # the frame is known a moment after the window maps
            expect_centred(ctx, f"{what} (opening {opening + 1})", display.frame_rect(window),
                           main_frame, "the main window")
            display.activate(window)
            display.key("alt+F4")
            program.wait_gone(window, 3)


def scenario_message_box(ctx):
    """A message box ("Tricheur !") minimised all the same comes back with the main window, and
    a click on the disabled main window sends the keyboard back to the box: Enter closes it."""
    program = started_program(ctx)
    display = ctx.display
    main = program.main_window
    start_test_by_key(ctx, program, "a")
    display.key("b")
    box = program.wait_other_window(3, TITLE)

    # Placed again once the window manager states its frame, which on a busy machine comes
    # a while after the box maps.
    main_frame = display.frame_rect(main)
    expect_centred(ctx, "the message box", placed_frame(ctx, box, main_frame), main_frame,
                   "the main window")

    def both_back():
        return (display.viewable(box) and display.viewable(main) and
                "_NET_WM_STATE_HIDDEN" not in display.net_wm_state(box) and
                "_NET_WM_STATE_HIDDEN" not in display.net_wm_state(main))
    # The box minimised, then its owner: either way both come back.
    for minimised, name in ((box, "the box"), (main, "the main window")):
        display.minimise(minimised)
        time.sleep(0.3)
        try:
            wait_until(both_back, 3, 0.02, "the message box and the main window back")
        except TimeoutError:
            raise AssertionError(f"after a minimise of {name}: box {display.net_wm_state(box)}, "
                                 f"main {display.net_wm_state(main)}") from None

    point = visible_point_of(ctx, main, box)
    assert point is not None, "the message box covers the main window: no click on it"
    display.click_at(*point)
    try:
        wait_until(lambda: display.active_window() == box, 3, 0.01, "the keyboard on the box")
    except TimeoutError:
        raise AssertionError(f"after a click on the main window the keyboard is on "
                             f"{display.active_window()}, not on the box {box}") from None
    display.key("Return")
    program.wait_gone(box, 3)

    # The same with a window that is not modal but has the main window disabled.
    time.sleep(1.2)  # the Start button's block after a false start
    for opener in (open_records, open_statistics):
        window = opener(ctx, program)
        point = visible_point_of(ctx, main, window)
        if point is not None:
            display.click_at(*point)
            time.sleep(0.2)
            try:
                wait_until(lambda: display.active_window() == window, 3, 0.01,
                           "the keyboard on the window")
            except TimeoutError:
                raise AssertionError(f"after a click on the main window the keyboard is on "
                                     f"{display.active_window()}, not on {window}") from None
        display.activate(window)
        display.key("alt+F4")
        program.wait_gone(window, 3)


SCENARIOS = {
    "message-box": scenario_message_box,
    "restore-at-beep": scenario_restore_at_beep,
    "restore-on-another-desktop": scenario_restore_on_another_desktop,
    "centring": scenario_centring,
}
