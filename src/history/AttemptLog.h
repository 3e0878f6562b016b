// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AttemptLine.h"

#include <QString>

#include <functional>
#include <optional>

namespace ubrin::history {

/// The history file, appended to one line at a time. Each line goes out in one write() on a
/// file opened with O_APPEND, so a kill at any moment leaves at worst a cut last line; the next
/// append starts on a fresh line, so the cut one never spoils it.
class AttemptLog
{
public:
    explicit AttemptLog(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }

    /// Appends one attempt, writing the header first into a new or empty file, and creating the
    /// folder if needed. Returns the reason in French when the line could not be written whole.
    std::optional<QString> append(const AttemptEntry &entry) const;

    /// Appends the line that sets aside the attempt entry was written for; the same errors.
    std::optional<QString> setAside(const AttemptEntry &entry) const;

    /// Appends the line that takes that setting aside back; the same errors.
    std::optional<QString> restore(const AttemptEntry &entry) const;

private:
    /// Appends the line lineInForm writes in the file's form (a new file's when it is empty).
    std::optional<QString>
    appendLine(const std::function<QByteArray(const Columns &)> &lineInForm) const;

    QString m_path;
};

/// The most of a file's beginning read for its header: a header is no longer than a line.
inline constexpr qsizetype maxHeaderBytes = 64 * 1024 + 8;

/// The form of the file whose first bytes are head (a byte-order mark is passed over): as its
/// header says, or a new file's when it has none.
Columns fileForm(QByteArrayView head);

/// Where the program keeps its history: attempts.csv in the user's data folder.
QString defaultHistoryPath();

} // namespace ubrin::history
