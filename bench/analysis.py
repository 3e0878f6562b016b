# SPDX-License-Identifier: GPL-3.0-or-later
"""From the lanes' raw measurements to the figures of the table."""

from .stats import summary

# The tone: 3000 samples at 22050 Hz.
TONE_US = 3000 / 22050 * 1e6
# A whole tone spans its 136 ms but for the near-zero samples at either end, without a hole.
WHOLE_SLACK_US = 500
HOLE_US = 500
# A tone heard this long before or after the program's tone step belongs to that beep.
MATCH_BEFORE_US = 20_000
MATCH_AFTER_US = 1_000_000
# The audio layer alone: a heard tone this close to its written length is whole (the tolerance
# of src/listening/OnsetComparison.cpp).
ONSET_WHOLE_US = 1500
# A press whose XTest call and flush took longer than this has no known moment.
HELD_UP_US = 500
# Beeps later than this are listed one by one, with the loop pass that made them late.
LATE_US = 500
# The monitor's timeline is trusted while its recent estimates agree within this.
UNSETTLED_US = 1000


def tones_of_beeps(reaction):
    """Per trial, the tones the monitor heard for its beep (first one first)."""
    tones = sorted(reaction["tones"], key=lambda t: t["at_us"])
    matched = []
    for trial in reaction["trials"]:
        low, high = trial["step_us"] - MATCH_BEFORE_US, trial["step_us"] + MATCH_AFTER_US
        matched.append([t for t in tones if low <= t["at_us"] <= high])
    return matched


def listener_lost(tones):
    """The recording itself lost a stretch of the beep's tone (its listener woke too late for a
    cycle): whether the tone was whole, or where it began, is not known."""
    return any(t.get("lost_us", 0) > 0 for t in tones)


def is_whole(tones):
    return (len(tones) == 1 and tones[0]["length_us"] >= TONE_US - WHOLE_SLACK_US
            and tones[0]["gap_us"] <= HOLE_US)


def held_up(trial):
    """The responder's own XTest call took so long that nobody knows when its press left."""
    return trial["stop_sent_us"] - trial["stop_before_us"] > HELD_UP_US


def reaction_figures(reaction, delay_ms):
    """Measurement error, the responder's own lag, the input path, the onset prediction and the
    whole tones of one reaction lane, in milliseconds."""
    errors, lags, inputs, predictions, stored_vs_probe = [], [], [], [], []
    whole = 0
    lost = 0
    heard = 0
    unsettled = 0
    spreads = {o["at_us"]: o["spread_us"] for o in reaction["onsets"]}
    held = 0
    for trial, tones in zip(reaction["trials"], tones_of_beeps(reaction)):
        if listener_lost(tones):
            lost += 1
        else:
            whole += is_whole(tones)
        stored_vs_probe.append(trial["stored_s"] * 1000 - trial["delai_us"] / 1000)
        if held_up(trial):
            held += 1
            continue
        inputs.append((trial["press_at_us"] - trial["stop_sent_us"]) / 1000)
        if not trial["heard"] or not tones or listener_lost(tones):
            continue
        onset = trial["target_us"] - delay_ms * 1000
        heard += 1
        if spreads.get(onset, 0) > UNSETTLED_US:
            # The monitor's timeline had not settled: the true delay is not known.
            unsettled += 1
            continue
        true_delay = trial["stop_sent_us"] - onset
        errors.append(trial["stored_s"] * 1000 - true_delay / 1000)
        lags.append((trial["stop_sent_us"] - trial["target_us"]) / 1000)

        predictions.append((trial["bip_us"] - onset) / 1000)
    trials = len(reaction["trials"])
    return {
        "trials": trials,
        "errors": errors,
        "predictions": predictions,
        "heard": heard,
        "unsettled": unsettled,
        "held_up": held,
        "responder_realtime": bool(reaction.get("responder_realtime")),
        "whole": whole,
        "listener_lost": lost,
        "error_ms": summary(errors),
        "responder_lag_ms": summary(lags),
        "responder_hold_ms": summary([(t["stop_sent_us"] - t["stop_before_us"]) / 1000
                                      for t in reaction["trials"]]),
        "input_ms": summary(inputs),
        "prediction_ms": summary(predictions),
        "stored_minus_probe_ms": summary(stored_vs_probe),
        "late_ms": summary([t["late_us"] / 1000 for t in reaction["trials"]]),
        "tone_length_ms": summary([ts[0]["length_us"] / 1000 for ts in tones_of_beeps(reaction)
                                   if ts]),
    }


def lateness(beeps):
    return summary([b["late_us"] / 1000 for b in beeps])


def cpu(measurement):
    return {"whole_percent": measurement["whole_percent"],
            "per_second": summary(measurement["per_second_percent"]),
            "seconds": measurement["seconds"], "threads": measurement["threads"]}


def startup(runs, bare=None):
    def of(measured):
        return {"mapped_ms": summary([r["mapped_us"] / 1000 for r in measured]),
                "rss_mb": summary([r["rss_kb"] / 1024 for r in measured]),
                "hwm_mb": summary([r["hwm_kb"] / 1024 for r in measured])}
    result = of(runs)
    if bare:
        # The baseline of the same run: a one-button Qt window, mapped the same way.
        result["bare"] = of(bare)
        result["ratio_to_bare"] = (result["mapped_ms"]["median"]
                                   / result["bare"]["mapped_ms"]["median"])
    return result


def figures(raw, delays_ms):
    """Every figure of the table from the raw results of all lanes; a lane that failed gives
    None where its figures would be."""
    def lane(name):
        return raw.get(name)

    result = {"reaction": {}, "lateness": {}, "cpu": {}, "startup": None, "input": None}
    for build in ("ours", "naive"):
        for delay in delays_ms:
            measured = lane(f"{build}-{delay}")
            result["reaction"][f"{build}-{delay}"] = (
                reaction_figures(measured, delay) if measured else None)
        beeps = [t for d in delays_ms for t in (lane(f"{build}-{d}") or {}).get("trials", [])]
        result["lateness"][build] = lateness(beeps)
    ours = [t for d in delays_ms for t in (lane(f"ours-{d}") or {}).get("trials", [])]
    ours = [t for t in ours if not held_up(t)]
    result["input"] = summary([(t["press_at_us"] - t["stop_sent_us"]) / 1000 for t in ours])
    # Where the input path goes: to the key event reaching the window, then the press handler's
    # steps before it reads the clock.
    result["input_delivery"] = summary([(t["key_at_us"] - t["stop_sent_us"]) / 1000 for t in ours])
    result["input_handler"] = summary([(t["press_at_us"] - t["key_at_us"]) / 1000 for t in ours])
    result["onset_after_step"] = summary([(t["bip_us"] - t["step_us"]) / 1000 for t in ours])
    late = [t for t in ours if t["late_us"] > LATE_US]
    result["late_beeps"] = [{"late_ms": t["late_us"] / 1000,
                             "last_pass_ms": t["last_pass_us"] / 1000,
                             "last_pass_slept": bool(t["last_pass_slept"])} for t in late]
    for kind in ("coarse", "precise"):
        measured = lane(f"qtimer-{kind}")
        result["lateness"][f"qtimer-{kind}"] = lateness(measured["beeps"]) if measured else None
    if lane("cpu-ours"):
        result["cpu"]["ours"] = cpu(lane("cpu-ours")["ours"])
        result["cpu"]["ours-server"] = cpu(lane("cpu-ours")["server"])
    if lane("cpu-busy"):
        result["cpu"]["busy"] = cpu(lane("cpu-busy")["busy"])
        result["cpu"]["busy-server"] = cpu(lane("cpu-busy")["server"])
    if lane("startup"):
        result["startup"] = startup(lane("startup")["runs"], lane("startup").get("bare"))
    return result


def server_figures(raw, delays_ms, lane_name):
    """One sound server's figures for the side-by-side table: measurement error and whole tones
    over the reaction lanes of both delays, CPU during the wait, and the audio layer alone
    (reported − heard onset, whole tones, the play call's cost, and under PipeWire how far the
    pulse layer's dating of the heard onset lies from PipeWire's own)."""
    errors, predictions, trials, whole, lost, left_out = [], [], 0, 0, 0, 0
    for delay in delays_ms:
        measured = raw.get(lane_name(f"ours-{delay}"))
        if not measured:
            continue
        figures = reaction_figures(measured, delay)
        errors += figures["errors"]
        predictions += figures["predictions"]
        trials += figures["trials"]
        whole += figures["whole"]
        lost += figures["listener_lost"]
        left_out += figures["trials"] - len(figures["errors"])
    result = {"error_ms": summary(errors), "abs_error_ms": summary([abs(e) for e in errors]),
              "prediction_ms": summary(predictions), "left_out": left_out,
              "trials": trials, "whole": whole, "listener_lost": lost, "cpu": None,
              "cpu_server": None, "onset": None, "card": None}
    measured = raw.get(lane_name("cpu-ours"))
    if measured:
        result["cpu"] = cpu(measured["ours"])
        result["cpu_server"] = cpu(measured["server"])
    onset = raw.get(lane_name("onset"))
    if onset:
        beeps = onset["beeps"]
        whole_tones = [b for b in beeps if abs(b["length_us"] - TONE_US) <= ONSET_WHOLE_US]
        result["onset"] = {
            "asked": onset["asked"], "heard": len(beeps), "whole": len(whole_tones),
            "error_ms": summary([b["error_us"] / 1000 for b in beeps]),
            "abs_error_ms": summary([abs(b["error_us"]) / 1000 for b in beeps]),
            "call_us": summary([b["call_us"] for b in beeps if b["call_us"] > 0]),
            "pulse_minus_native_ms": summary([b["pulse_minus_native_us"] / 1000 for b in beeps
                                              if "pulse_minus_native_us" in b]),
        }
    card = raw.get(lane_name("card"))
    if card:
        # A tone the card found the pipe short of is not dated: it is counted apart.
        dated = [b for b in card["beeps"] if not b["starved"]]
        result["card"] = {
            "asked": card["asked"], "heard": len(card["beeps"]),
            "starved": len(card["beeps"]) - len(dated),
            "whole": len([b for b in dated if abs(b["length_us"] - TONE_US) <= ONSET_WHOLE_US
                          and b["gap_us"] <= ONSET_WHOLE_US]),
            "error_ms": summary([b["error_us"] / 1000 for b in dated]),
            "abs_error_ms": summary([abs(b["error_us"]) / 1000 for b in dated]),
        }
    return result


def busy_machine_figures(reaction, delay_ms):
    """The reaction robot on a saturated machine: the measurement error, and for every press
    where it waited: in the X server (its stamp − the robot's send; whole milliseconds), in
    Qt's reader thread and the user-interface thread's queue (taken by that thread − the
    stamp), and what the handler's own moment would have reported."""
    figures = reaction_figures(reaction, delay_ms)
    onsets = {o["at_us"] for o in reaction["onsets"]}
    server, queue, handler, program, late = [], [], [], [], []
    for trial in reaction["trials"]:
        if trial.get("x_stamp_ms") is None or not trial["heard"] or held_up(trial):
            continue
        onset = trial["target_us"] - delay_ms * 1000
        if onset not in onsets:
            continue
        sent = trial["stop_sent_us"]
        stamp_us = trial["x_stamp_ms"] * 1000
        error = trial["stored_s"] * 1000 - (sent - onset) / 1000
        server.append((stamp_us - sent) / 1000)
        queue.append((trial["x_seen_us"] - stamp_us) / 1000)
        handler.append((trial["x_seen_us"] - sent) / 1000)
        # The program's own part: its press moment beyond the server's stamp.
        program.append((trial["press_at_us"] - stamp_us) / 1000)
        if error > 1.0 or (trial["x_seen_us"] - sent) > 1000:
            late.append({"error_ms": error, "server_ms": (stamp_us - sent) / 1000,
                         "queue_ms": (trial["x_seen_us"] - stamp_us) / 1000,
                         "handler_ms": (trial["x_seen_us"] - sent) / 1000})
    errors = figures["errors"]
    return {"trials": figures["trials"], "error_ms": summary(errors),
            "over_1ms": sum(e > 1.0 for e in errors), "whole": figures["whole"],
            "listener_lost": figures["listener_lost"],
            "server_ms": summary(server), "queue_ms": summary(queue),
            "handler_minus_true_ms": summary(handler), "program_ms": summary(program),
            "late": late,
            "load": reaction.get("load")}
