// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <span>

namespace ubrin {

/// A fixed text kept as an array of UTF-16 lines, as the windows show it.
inline QStringList textLines(std::span<const char16_t *const> lines)
{
    QStringList result;
    result.reserve(static_cast<qsizetype>(lines.size()));
    for (const char16_t *line : lines) {
        result.append(QString::fromUtf16(line));
    }
    return result;
}

} // namespace ubrin
