# SPDX-License-Identifier: GPL-3.0-or-later
"""Statistiques on small screens (800x600, 1024x600) with a long history: the window fits the
screen with its title bar and its buttons, scrolls what does not fit, and closes with OK."""

import os

from .desktop import wait_until
import subprocess

from .history_scenario import HISTORY_IN_DATA_HOME, STATISTICS_TITLE
from .scenarios import started_program

# Two months of attempts in every wait range, written as the program writes them, an older
# file's line without the session column, an unreadable line and a set-aside attempt.
HEADER = "when,outcome,delay_ms,mode,max_wait_s,wait_s,sound,session\n"
RANGES = [("Rapide", 12), ("Réelle", 300), ("Réelle", 3600), ("Réelle", 21600)]


def history_text():
    import datetime
    now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    lines = [HEADER]
    for i in range(240):
        when = now - datetime.timedelta(hours=6 * (240 - i))
        mode, longest = RANGES[i % 4]
        stamp = when.strftime("%Y-%m-%dT%H:%M:%S.000+00:00")
        session = (now - datetime.timedelta(days=(240 - i) // 16)).strftime(
            "%Y-%m-%dT08:00:00.000+00:00")
        if i % 17 == 0:
            lines.append(f"{stamp},false_start,,{mode},{longest},2.000,PulseAudio,{session}\n")
        elif i % 29 == 0:
            lines.append(f"{stamp},timeout,,{mode},{longest},2.000,PulseAudio,{session}\n")
        else:
            delay = 180 + (i * 37) % 420
            lines.append(f"{stamp},reaction,{delay}.000,{mode},{longest},2.000,PulseAudio,"
                         f"{session}\n")
    lines.insert(2, "2026-01-01T00:00:00.000+00:00,reaction,250.000,Rapide,12,2.000,PulseAudio\n")
    lines.insert(3, "une ligne illisible\n")
    last = lines[-1].split(",")
    lines.append(",".join([last[0], "set_aside"] + last[2:]))
    return "".join(lines)


def write_history(ctx):
    path = os.path.join(ctx.desktop.env["XDG_DATA_HOME"], HISTORY_IN_DATA_HOME)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(history_text())


def stats_for(ctx, period):
    """`ubrin-test --stats --periode PERIOD` on a terminal: its status and what it printed."""
    env = {k: v for k, v in ctx.desktop.env.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
    done = subprocess.run([ctx.args.binary, "--stats", "--periode", period], env=env,
                          cwd=ctx.workdir, capture_output=True, timeout=20)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def check_terminal_periods(ctx):
    for period, name in (("tout", "Tous les essais"), ("7j", "7 derniers jours"),
                         ("30j", "30 derniers jours"), ("aujourdhui", "Aujourd'hui")):
        status, out, err = stats_for(ctx, period)
        ctx.expect(status == 0 and f"Période : {name}\n" in out,
                   f"--stats --periode {period}: status {status}, {err or out[:120]!r}")
    status, out, _ = stats_for(ctx, "tout")
    for range_name in ("Rapide 12 s", "Réelle 5 min", "Réelle 1 h", "Réelle 6 h"):
        ctx.expect(f"\n{range_name} : " in out, f"--stats shows no {range_name}")
    ctx.expect("Lignes illisibles ignorées, dans tout le fichier : 1" in out
               and "Essais écartés, dans tout le fichier : 1" in out,
               "--stats says nothing of the unreadable line or of the set-aside attempt")
    status, _, err = stats_for(ctx, "hier")
    ctx.expect(status == 2 and "Période inconnue" in err, f"--periode hier: {status}, {err!r}")


def find_button(ctx, window, g, left, from_right):
    """The centre of the buttons' row, near its left end or its right end."""
    y = g.y + g.height - 8 - 12
    return (g.x + g.width - 8 - 30, y) if from_right else (g.x + 8 + left, y)


def on_small_screen(size):
    def scenario(ctx):
        width, height = ctx.display.screen_size()
        ctx.expect((width, height) == size, f"screen {width}x{height}, not {size}")
        write_history(ctx)
        check_terminal_periods(ctx)
        program = started_program(ctx)
        program.activate()
        ctx.display.key("alt+s")
        window = program.wait_other_window(5, STATISTICS_TITLE)
        # The window manager's frame, once it has drawn one and the window has its place.
        wait_until(lambda: any(ctx.display.frame_extents(window)), 3, 0.05, "the frame")
        wait_until(lambda: ctx.display.frame_rect(window)[1] >= 0, 3, 0.05,
                   "the title bar on the screen")
        x, y, w, h = ctx.display.frame_rect(window)
        ctx.note(f"Statistiques frame at ({x}, {y}), {w}x{h} on {width}x{height}")
        ctx.expect(x >= 0 and y >= 0, f"the frame starts at ({x}, {y}), off the screen")
        ctx.expect(x + w <= width and y + h <= height,
                   f"the frame ends at ({x + w}, {y + h}), past the screen's {width}x{height}")
        ctx.docs_shot(f"statistics-{size[0]}x{size[1]}", window)
        g = ctx.display.geometry(window)
        ok_x, ok_y = find_button(ctx, window, g, 0, True)
        ctx.expect(0 <= ok_x < width and 0 <= ok_y < height, f"OK at ({ok_x}, {ok_y})")
        ctx.display.click_at(ok_x, ok_y)
        program.wait_gone(window, 3)
    return scenario


SCENARIOS = {
    "statistics-800x600": on_small_screen((800, 600)),
    "statistics-1024x600": on_small_screen((1024, 600)),
}
SCREENS = {"statistics-800x600": "800x600x24", "statistics-1024x600": "1024x600x24"}
