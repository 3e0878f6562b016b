// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>

namespace ubrin {

/// Holds back what the screen reader is told about the program's windows until a moment, then
/// tells it all in order: the beep must be heard alone, with no speech over it. Nothing but the
/// telling waits: windows, keys and timers go on as usual. Held news of an object that is gone
/// by then is dropped.
namespace SpeechHold {

using Clock = std::chrono::steady_clock;

/// Holds from now until until (a later until of a running hold extends it; an earlier one
/// shortens it).
void holdUntil(Clock::time_point until);
/// Lets the held news go now.
void release();
/// Whether news is being held.
bool holding();
/// When the running hold lets its news go, as its timer stands; nothing when none runs.
std::optional<Clock::time_point> endsAt();

} // namespace SpeechHold

} // namespace ubrin
