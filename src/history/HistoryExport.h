// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Attempt.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace ubrin::history {

/// How an export is written.
enum class ExportForm : quint8
{
    /// The lines as they are in the file, header and byte-order mark included.
    AsIs,
    /// For a spreadsheet in French: a byte-order mark, semicolons, decimal commas, CR LF.
    FrenchSpreadsheet
};

/// Which attempts an export keeps, from an attempt or set-aside line and its session column;
/// empty keeps every line, unreadable ones included.
using ExportFilter = std::function<bool(const Attempt &attempt, QByteArrayView session)>;

/// Copies the history file to target in form, keeping the lines keep takes, atomically: target
/// is either the whole copy or left as it was. Returns the reason in French when it fails.
std::optional<QString> exportHistory(const QString &source, const QString &target,
                                     ExportForm form = ExportForm::AsIs,
                                     const ExportFilter &keep = {});

/// One line (without its line end) of a file of columns in the French spreadsheet's form:
/// semicolons, and numbers such as "245.250" with a decimal comma. No line end.
QByteArray frenchSpreadsheetLine(QByteArrayView line, char separator);

} // namespace ubrin::history
