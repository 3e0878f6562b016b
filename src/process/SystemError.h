// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ubrin {

/// Why a file could not be read or written, in French, from the system's error number: the C
/// library speaks English. The one table of the program: the history, the records file and the
/// tone file all say a reason in these words. 0 is a write that stopped short without an error.
QString systemError(int error);

} // namespace ubrin
