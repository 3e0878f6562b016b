// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace ubrin {

/// The program's change history shown by the About window, line by line: a title between
/// decorative lines, one block per version from 1.01 to 1.08, a closing line.
QStringList versionHistoryLines();

} // namespace ubrin
