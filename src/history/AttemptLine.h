#pragma once

#include "Attempt.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>
#include <string>

namespace ubrin::history {

/// The first line of the history file.
inline constexpr char headerLine[] = "when,outcome,delay_ms,mode,max_wait_s,wait_s,sound";

/// What the program knows of an attempt when it ends, before it is written.
struct AttemptEntry
{
    /// Local time with its offset from UTC.
    QDateTime when;
    Outcome outcome = Outcome::Reaction;
    /// Milliseconds, for a reaction only.
    double delayMs = 0.0;
    /// "Rapide" or "Réelle".
    QString mode;
    int maxWaitS = 0;
    double waitS = 0.0;
    /// The output that played the tone.
    QString sound;
};

/// The word of the outcome column: "reaction", "false_start" or "timeout".
QByteArrayView outcomeWord(Outcome outcome);

/// when as ISO 8601 with milliseconds and its offset, "2026-12-22T07:01:02.345+01:00".
QByteArray isoWithOffset(const QDateTime &when);

/// One line of the file, UTF-8, fields quoted as RFC 4180 asks, ended by LF.
QByteArray formatAttemptLine(const AttemptEntry &entry);

/// Reads one line (without its line end). Nothing when the line is not an attempt: too few
/// fields, an unknown outcome or mode, a bad date or number. The sound column goes to sound.
std::optional<Attempt> parseAttemptLine(QByteArrayView line, std::string &sound);

/// Parses "YYYY-MM-DDTHH:MM:SS[.mmm](Z|+HH:MM|-HH:MM)" into UTC milliseconds and the offset.
bool parseIsoWithOffset(QByteArrayView text, qint64 &utcMs, qint32 &offsetS);

} // namespace ubrin::history
