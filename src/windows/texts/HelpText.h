// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace ubrin {

/// The help of the records and help window, line by line, as broken by hand to fit its box.
QStringList helpTextLines();

} // namespace ubrin
