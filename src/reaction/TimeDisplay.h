// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ubrin {

/// A time in seconds with the pattern "#0.#00": at least one digit before the user's decimal
/// separator, exactly three after it, rounded, no grouping.
QString formatSeconds(double seconds);

} // namespace ubrin
