// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ubrin {

/// What a screen reader says of a test's outcome where the window shows it without a message of
/// its own to read. The false start and the time-out have their message boxes, which are read.

/// A delay as the time display shows it, with its unit: "0,253 seconde", "2,000 secondes".
QString spokenDelay(double seconds);

/// A new best time, said when the name dialog opens: "Record : 0,253 seconde, rang 2 sur 5."
QString spokenRecord(double seconds, int rank, int rankCount);

/// A test that ended untimed for want of sound, when its message is not shown again.
QString spokenNoSound();

} // namespace ubrin
