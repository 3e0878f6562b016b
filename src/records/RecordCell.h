// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>

#include <variant>

namespace ubrin {

/// One value of the records table: empty (never set, or an empty field of the file), a number, a
/// text or a date.
using RecordCell = std::variant<std::monostate, double, QString, QDate>;

inline bool isEmptyCell(const RecordCell &cell)
{
    return std::holds_alternative<std::monostate>(cell);
}

/// The cell as the records window shows it: a text unchanged, a date in the user's short-date
/// form, a number with the user's decimal separator, empty as the empty text.
QString shownText(const RecordCell &cell);

} // namespace ubrin
