# SPDX-License-Identifier: GPL-3.0-or-later
"""The test as a blind person takes it, by keyboard alone, with the Orca screen reader speaking:
the outcome of every stop is said, nothing is said between the start and the beep nor over the
beep, the record dialog says what it wants and gives the focus back after its message, and every
window closes with Escape."""

import csv
import os
import re
import subprocess
import time

from .desktop import wait_until
from .program import RECORDS_FILE, TITLE, read_records
from .scenarios import (ABOUT_TITLE, HELP_TITLE, LONGEST_WAIT, RECORD_DIALOG_TITLE,
                        RECORDS_TITLE, SAFE_BEFORE_BEEP, expect_title, started_program)
from .screen_reader import ScreenReader

STATISTICS_TITLE = "Statistiques : Ubrin Test"
OUTPUTS_TITLE = "Statistiques par sortie son : Ubrin Test"
OUTPUT_TITLE = "Sortie son"
EMPTY_NAME_MESSAGE = "Un charactere minimum SVP"
NAME_LABEL = "Entrée votre Nom :"
NAME = "Zoe a11y"
# How long the tone plays (3000 samples at 22050 Hz).
TONE_SECONDS = 3000 / 22050
# Four fast times and a free fifth rank: a first reaction enters at rank 5, a slower second one
# enters nowhere and is only announced.
RECORDS_PLAIN = ('"Ann",0.05,#2026-12-20#,"Rapide"\r\n"Bob",0.06,#2026-12-20#,"Rapide"\r\n'
                 '"Cid",0.07,#2026-12-21#,"Rapide"\r\n"Dan",0.08,#2026-12-22#,"Rapide"\r\n'
                 '"...",5,"",\r\n')
DELAY = re.compile(r"(\d+)[.,](\d{3}) secondes?")
HISTORY_IN_DATA_HOME = os.path.join("Ubrin", "ubrin-test", "attempts.csv")


def write_records(ctx, plain):
    """Puts a records file in place, scrambled by the program's own scrambler."""
    plain_path = os.path.join(ctx.desktop.root, "records.plain")
    with open(plain_path, "w", encoding="utf-8", newline="") as f:
        f.write(plain)
    scrambled = subprocess.run([ctx.decoder, "--scramble", plain_path], capture_output=True,
                               timeout=10, check=True).stdout
    with open(os.path.join(ctx.workdir, RECORDS_FILE), "wb") as f:
        f.write(scrambled)


def spoken_delay(utterances):
    """The delay said in one of the utterances, in seconds, and its text."""
    for u in utterances:
        found = DELAY.search(u.text)
        if found:
            return float(f"{found.group(1)}.{found.group(2)}"), u.text
    return None, None


def chord(ctx, keys):
    """Types a key chord such as alt+r one key at a time, the modifiers held meanwhile: with a
    screen reader, each key goes to it before the program, and a chord typed at once may reach
    the program as keys of their own."""
    parts = keys.split("+")
    xdotool = ["xdotool"]
    for modifier in parts[:-1]:
        subprocess.run(xdotool + ["keydown", modifier], env=ctx.desktop.env, check=True)
        time.sleep(0.1)
    subprocess.run(xdotool + ["key", parts[-1]], env=ctx.desktop.env, check=True)
    time.sleep(0.1)
    for modifier in reversed(parts[:-1]):
        subprocess.run(xdotool + ["keyup", modifier], env=ctx.desktop.env, check=True)


def quiet_between(ctx, reader, start, end, what):
    said = [u for u in reader.program_said(start) if u.when < end]
    ctx.expect(not said, f"Orca spoke {what}: {said!r}")


def react(ctx, program, reader, ear, response, by_action=False):
    """Starts by key (or by the Start button's accessible Press action), waits for the beep,
    stops with a key response seconds after it. Returns the beep's onset and the moment of the
    stop key."""
    program.activate()
    pressed = time.monotonic()
    if by_action:
        reader.do(TITLE, "Start", "Press")
    else:
        ctx.display.key("a")
    onset = ear.wait_beep(pressed, LONGEST_WAIT)
    assert onset is not None, "no beep reached the sound server"
    time.sleep(max(0.0, onset + response - time.monotonic()))
    stopped = time.monotonic()
    ctx.display.key("b")
    quiet_between(ctx, reader, pressed, onset, "between the start and the beep")
    return onset, stopped


def back_to_start(program, reader, since, expected=()):
    """Waits, as the user would, until the Start button is back, Orca has said what it says of
    it then (the main window, or the button when the keyboard comes back to it) and has
    finished speaking."""
    program.wait_start_state("Start", 3)
    if expected:
        reader.wait_said(lambda text: text.startswith(expected), 5, since=since,
                         what=f"Orca to say one of {expected!r}")

    def settled():
        said = reader.program_said(since)
        return not said or time.monotonic() - said[-1].when > 0.5
    wait_until(settled, 5, 0.05, "Orca to finish speaking")


def check_speech_after_tone(ctx, reader, onset):
    first = next(iter(reader.program_said(onset)), None)
    if first is not None:
        gap = first.when - onset
        ctx.note(f"first speech {gap * 1000:.0f} ms after the tone's onset: {first!r}")
        ctx.expect(gap >= TONE_SECONDS,
                   f"Orca spoke {gap * 1000:.0f} ms after the tone's onset, over the tone")


def close_with_escape(ctx, program, reader, window, title):
    ctx.display.activate(window)
    pressed = time.monotonic()
    ctx.display.key("Escape")
    try:
        program.wait_gone(window, 3)
    except TimeoutError:
        ctx.expect(False, f"Escape left {title!r} open")
        return
    # The main window is enabled again and takes the keyboard back, as Orca says.
    reader.wait_said(lambda text: text.startswith((TITLE, "Start")), 5, since=pressed,
                     what=f"Orca to present the main window after {title!r}")
    time.sleep(0.3)


def scenario_accessibility(ctx):
    reader = ScreenReader(ctx.desktop)
    ear = ctx.listen()
    write_records(ctx, RECORDS_PLAIN)
    began = time.monotonic()
    program = started_program(ctx)
    reader.wait_said(lambda text: text.startswith(TITLE), 10, since=began,
                     what="Orca to present the main window")

    # A false start.
    program.activate()
    pressed = time.monotonic()
    ctx.display.key("a")
    ctx.display.key("b")
    ctx.expect(time.monotonic() - pressed < SAFE_BEFORE_BEEP, "too slow to press during the wait")
    reader.wait_said(lambda text: "Tricheur" in text, 5, since=pressed,
                     what="the false start to be said")
    ctx.note(f"false start: Orca said {[u.text for u in reader.program_said(pressed)]!r}")
    box = program.wait_other_window(3)
    ctx.display.activate(box)
    dismissed = time.monotonic()
    ctx.display.key("Return")
    program.wait_gone(box, 3)
    # Back from the message, the keyboard returns to Start once its debounce is over.
    back_to_start(program, reader, dismissed, expected=("Start",))

    # A record at rank 5: the dialog says the time and the rank.
    onset, stopped = react(ctx, program, reader, ear, 0.2, by_action=True)
    check_speech_after_tone(ctx, reader, onset)
    dialog = program.wait_other_window(5, RECORD_DIALOG_TITLE)
    expect_title(ctx, dialog, RECORD_DIALOG_TITLE)
    announced = reader.wait_said(lambda text: "Record" in text and "rang 5" in text, 5,
                                 since=stopped, what="the record dialog to say time and rank")
    ctx.note(f"record: Orca said {[u.text for u in reader.program_said(stopped)]!r}")
    windows = {w["name"]: w for w in reader.windows()}
    ctx.expect(windows.get(RECORD_DIALOG_TITLE, {}).get("role") == "dialog",
               f"the record dialog's role is {windows.get(RECORD_DIALOG_TITLE)!r}")
    focus = reader.focus()
    ctx.expect(focus and focus["role"] == "text" and focus["name"] == NAME_LABEL,
               f"focus in the record dialog: {focus!r}")

    # The empty name: its message, then the focus back in the name box.
    ctx.display.activate(dialog)
    mark = time.monotonic()
    ctx.display.key("Return")
    reader.wait_said(lambda text: EMPTY_NAME_MESSAGE in text, 5, since=mark,
                     what="the empty-name message to be said")
    box = wait_until(lambda: next((w for w in program.other_windows() if w != dialog), None), 3,
                     0.02, "the empty-name message box")
    ctx.display.activate(box)
    mark = time.monotonic()
    ctx.display.key("Return")
    program.wait_gone(box, 3)
    focus = wait_until(lambda: (lambda f: f if f and f["name"] == NAME_LABEL else None)(
        reader.focus()), 3, 0.1, "the focus back in the name box")
    ctx.note(f"after the message: focus {focus['role']} {focus['name']!r}, Orca said "
             f"{[u.text for u in reader.program_said(mark)]!r}")
    # Typed straight away, without activating anything: the keyboard is in the name box.
    ctx.display.type_text(NAME)
    confirmed = time.monotonic()
    ctx.display.key("Return")
    program.wait_gone(dialog, 5)
    lines = wait_until(lambda: (lambda l: l if l and any(x.startswith(f'"{NAME}",') for x in l)
                                else None)(read_records(ctx.decoder, program.path(RECORDS_FILE))),
                       5, 0.05, f"{NAME!r} in the records file")
    stored = float(next(x for x in lines if x.startswith(f'"{NAME}",')).split(",")[1])
    said, text = spoken_delay([announced])
    ctx.expect(said is not None and abs(said - stored) < 0.0006,
               f"the record dialog said {announced.text!r}, the file holds {stored}")
    back_to_start(program, reader, confirmed, expected=("Start", TITLE))

    # A slower reaction: no record, the delay is announced.
    onset, stopped = react(ctx, program, reader, ear, 0.5)
    check_speech_after_tone(ctx, reader, onset)
    announced = reader.wait_said(lambda text: DELAY.search(text) is not None, 5, since=stopped,
                                 what="the delay to be said")
    ctx.note(f"reaction: Orca said {[u.text for u in reader.program_said(stopped)]!r}")
    history = os.path.join(ctx.desktop.env["XDG_DATA_HOME"], HISTORY_IN_DATA_HOME)
    rows = wait_until(lambda: (lambda r: r if len(r) >= 4 else None)(
        list(csv.reader(open(history, encoding="utf-8", newline="")))
        if os.path.exists(history) else []), 5, 0.05, "three attempts in the history")
    kept = float(rows[-1][2]) / 1000
    said, text = spoken_delay([announced])
    ctx.expect(said is not None and abs(said - kept) < 0.0006,
               f"Orca said {announced.text!r}, the history holds {kept:.4f} s")
    ctx.expect(not program.other_windows(), "a window opened after a time that is no record")
    # The keyboard comes back to Start silently: nothing cuts the delay short.
    back_to_start(program, reader, stopped)

    # Every window by keyboard, closed with Escape.
    for keys, title in ((["alt+r"], RECORDS_TITLE), (["F1"], HELP_TITLE),
                        (["alt+question", "p"], ABOUT_TITLE), (["alt+s"], STATISTICS_TITLE),
                        (["alt+o", "s"], OUTPUT_TITLE)):
        program.activate()
        mark = time.monotonic()
        chord(ctx, keys[0])
        if len(keys) > 1:
            # The menu is open, its first item focused, before the item's key is typed.
            wait_until(lambda: (reader.focus() or {}).get("role") == "menu item", 5, 0.1,
                       "the menu to open")
            time.sleep(0.3)
            ctx.display.key(keys[1])
        window = program.wait_other_window(5, title)
        reader.wait_said(lambda text: text.strip().startswith(title.strip()), 5, since=mark,
                         what=f"Orca to present {title!r}")
        time.sleep(0.5)
        said = [u.text for u in reader.program_said(mark)]
        ctx.note(f"{title!r}: Orca said {said!r}")
        top = {w["name"]: w for w in reader.windows()}.get(title)
        ctx.expect(top is not None and top["role"] == "dialog", f"{title!r} is {top!r}")
        focus = reader.focus()
        ctx.note(f"{title!r}: focus on {focus and (focus['role'], focus['name'])!r}")
        if title == RECORDS_TITLE:
            ctx.expect(any("Rang 1 : Ann, 0" in text and "Rang 5 : " + NAME in text
                           for text in said), f"the records as read: {said!r}")
        elif title == HELP_TITLE:
            ctx.expect(any(text.startswith("Aide read only text") for text in said),
                       f"the help as read: {said!r}")
            ctx.expect(not any("Delais" in text for text in said),
                       f"the records' headings read in help mode: {said!r}")
            # Line by line with the arrow keys: Orca reads each line the caret reaches (the
            # fourth line after three Downs, the fifth after one more).
            for downs, line in ((3, "Fonctionnement"), (1, "Appuyez sur une touche")):
                moved = time.monotonic()
                for _ in range(downs):
                    ctx.display.key("Down")
                    time.sleep(0.3)
                heard = reader.wait_said(lambda text, line=line: line in text, 5, since=moved,
                                         what=f"Orca to read the line {line!r}")
                ctx.note(f"help, Down: Orca said {heard.text!r}")
            ctx.expect(not any("Delais" in u.text for u in reader.program_said(mark)),
                       "the records' headings read in help mode")
        elif title == OUTPUT_TITLE:
            # The device the beep goes to, and its correction, are said where they are shown.
            tree = reader.tree(title)
            names = [o["name"] for o in tree]
            ctx.note(f"{title!r}: {names!r}")
            ctx.expect(any(n.startswith("Sortie son : ") for n in names) and
                       "Correction en vigueur : aucune" in names, f"{title!r} names {names!r}")
        elif title == ABOUT_TITLE:
            ctx.expect(focus and focus["name"] == "OK", f"focus in About: {focus!r}")
            reached = []
            roles = []
            for _ in range(3):
                ctx.display.key("Tab")
                time.sleep(0.3)
                focus = reader.focus()
                reached.append(focus["name"])
                roles.append(focus["role"])
            ctx.note(f"About, Tab reaches {reached!r} as {roles!r}")
            # What they do is said: the version shows the history, the address writes a mail.
            ctx.expect(roles[:2] == ["push button", "link"], f"About's roles {roles!r}")
            ctx.expect(reached[:2] == ["Ubrin Test V1.08", "support"] or
                       (len(reached) == 3 and reached[2] == "OK" and "@" in reached[1]),
                       f"About's Tab order {reached!r}")
        elif title == STATISTICS_TITLE:
            check_statistics_values(ctx, reader)
        close_with_escape(ctx, program, reader, window, title)


def check_statistics_values(ctx, reader):
    """Each value shown is in the tree with its caption, its group, its value and its n; the
    period choice says its value, and says it again when it changes."""
    objects = reader.tree(STATISTICS_TITLE)
    values = [o["name"] for o in objects
              if o["showing"] and ", Tous les modes : " in o["name"]]
    ctx.note(f"Statistiques: {len(values)} values of all modes, e.g. {values[:3]!r}")
    ctx.expect(len(values) >= 20, f"values of all modes in the tree: {values!r}")
    median = next((n for n in values if n.startswith("Médiane, Tous les modes : ")), "")
    ctx.expect(re.fullmatch(r"Médiane, Tous les modes : \d+,\d ms, n = \d+", median) is not None,
               f"the median as the tree names it: {median!r}")
    silent = [o for o in objects if o["focusable"] and o["showing"] and not o["name"]
              and o["role"] in ("scroll pane", "filler", "panel")]
    ctx.expect(not silent, f"unnamed Tab stops: {silent!r}")
    mark = time.monotonic()
    chord(ctx, "alt+p")
    focus = wait_until(lambda: (lambda f: f if f and f["role"] == "combo box" else None)(
        reader.focus()), 3, 0.1, "the period choice in focus")
    ctx.expect("Période :" in focus["labelled_by"], f"the period choice's label: {focus!r}")
    # On focus: its label and its value.
    reader.wait_said(lambda text: "Période" in text, 5, since=mark,
                     what="the period choice to be said on focus")
    reader.wait_said(lambda text: focus["name"] in text, 5, since=mark,
                     what="the period's value to be said on focus")
    ctx.note(f"period choice in focus: Orca said {[u.text for u in reader.program_said(mark)]!r}")
    mark = time.monotonic()
    ctx.display.key("Down")
    reader.wait_said(lambda text: "Aujourd'hui" in text, 5, since=mark,
                     what="the period's new value to be said")
    ctx.note(f"period changed: Orca said {[u.text for u in reader.program_said(mark)]!r}")
    focus = reader.focus()
    ctx.expect(focus and focus["name"] == "Aujourd'hui",
               f"the period choice after the change: {focus!r}")
    check_statistics_by_output(ctx, reader)


def check_statistics_by_output(ctx, reader):
    """"Par sortie son…" opens a dialog over Statistiques: Orca says it, then the first figure
    the keyboard is on; every cell is named with its column, its device and its value; Escape
    gives Statistiques back."""
    mark = time.monotonic()
    chord(ctx, "alt+s")
    reader.wait_said(lambda text: text.strip().startswith(OUTPUTS_TITLE), 5, since=mark,
                     what=f"Orca to present {OUTPUTS_TITLE!r}")
    heard = reader.wait_said(lambda text: text.startswith("Essais, "), 5, since=mark,
                             what="Orca to say the first device's attempts")
    ctx.note(f"{OUTPUTS_TITLE!r}: Orca said {[u.text for u in reader.program_said(mark)]!r}")
    top = {w["name"]: w for w in reader.windows()}.get(OUTPUTS_TITLE)
    ctx.expect(top is not None and top["role"] == "dialog", f"{OUTPUTS_TITLE!r} is {top!r}")
    names = [o["name"] for o in reader.tree(OUTPUTS_TITLE)]
    delays = [n for n in names if n.startswith("Délai annoncé (médiane), ")]
    corrections = [n for n in names if n.startswith("Correction, ")]
    ctx.note(f"by output device: {heard.text!r}, {delays!r}, {corrections!r}")
    ctx.expect(any(re.fullmatch(r"Délai annoncé \(médiane\), .+ : \d+,\d ms, n = \d+", n)
                   for n in delays), f"the reported delay as the tree names it: {delays!r}")
    ctx.expect(any(re.fullmatch(r"Correction, .+ : -?\d+,\d ms.*", n) for n in corrections),
               f"the correction as the tree names it: {corrections!r}")
    mark = time.monotonic()
    ctx.display.key("Right")
    moved = reader.wait_said(lambda text: text.startswith("Médiane, "), 5, since=mark,
                             what="Orca to say the next cell")
    ctx.note(f"by output device, Right: Orca said {moved.text!r}")
    ctx.display.key("Escape")
    wait_until(lambda: OUTPUTS_TITLE not in {w["name"] for w in reader.windows()}, 5, 0.1,
               f"{OUTPUTS_TITLE!r} to close")

SCENARIOS = {"accessibility": scenario_accessibility}
