// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"

#include <cstdint>

namespace ubrin {

/// When an input event happened, from the moment its handler runs and the window system's own
/// stamp of the event: milliseconds of CLOCK_MONOTONIC, wrapping at 2^32, as an X server gives
/// them. The handler's moment is the finer one; but on a busy machine the event may wait in the
/// window system's queue, Qt's reader thread or the user-interface thread long after it was
/// stamped, and none of that is reaction time. So a handler that runs more than a millisecond
/// after the stamp takes the end of the stamp's millisecond instead. A stamp that cannot be of
/// the same clock (ahead of the handler, or older than a minute) is ignored.
TimePoint eventMoment(TimePoint handled, std::uint32_t stampMs);

} // namespace ubrin
