// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AttemptLine.h"

#include <QString>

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

private:
    std::optional<QString> appendLine(const QByteArray &line) const;

    QString m_path;
};

/// Where the program keeps its history: attempts.csv in the user's data folder.
QString defaultHistoryPath();

} // namespace ubrin::history
