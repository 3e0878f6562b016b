// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ubrin::history {

/// Why a file could not be read or written, in French, from the system's error number.
QString systemError(int error);

} // namespace ubrin::history
