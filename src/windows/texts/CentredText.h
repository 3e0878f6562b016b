// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QTextEdit;

namespace ubrin {

/// Fills box with lines, every one centred as it stands.
void setCentredLines(QTextEdit &box, const QStringList &lines);

} // namespace ubrin
