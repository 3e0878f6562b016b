// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

namespace ubrin {

// The beep, known here once: the tone builder writes it, the speech hold waits for its end.

/// The beep's pitch, in hertz.
inline constexpr int toneFrequencyHz = 3000;
/// Samples per second of the beep's file.
inline constexpr int toneSampleRate = 22050;
/// How many samples the beep's file holds.
inline constexpr int toneSamples = 3000;
/// How long the beep plays: its samples at its rate, about 136 ms.
inline constexpr std::chrono::microseconds toneLength{toneSamples * 1'000'000LL / toneSampleRate};

} // namespace ubrin
