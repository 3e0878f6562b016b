// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Attempt.h"
#include "ToneOutput.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ubrin::history {

/// The first line of the history file. Lines written before the session column have seven
/// fields, and are read as well.
/// The output device columns came last; lines without them are read as well.
inline constexpr char headerLine[] =
    "when,outcome,delay_ms,mode,max_wait_s,wait_s,sound,session,output,output_delay_ms,"
    "correction_ms";

/// The names of the columns, in the order this version writes them.
inline constexpr std::array<std::string_view, 11> columnNames{
    "when",    "outcome", "delay_ms",        "mode",         "max_wait_s", "wait_s", "sound",
    "session", "output",  "output_delay_ms", "correction_ms"};

/// The outcome word of a line that sets aside the attempt of the same time and session: the
/// file is only ever appended to, and the export keeps both lines.
inline constexpr char setAsideWord[] = "set_aside";

/// The outcome word of a line that takes back the setting aside of the attempt of the same time
/// and session: of the marks of one attempt, the last one counts.
inline constexpr char restoredWord[] = "restored";

/// Where each column is in the lines of a file, and how the file is written: the header names
/// them, in any order, and columns this version does not know are passed over (and left empty
/// in the lines it appends). Without a header, the order and form written here. A spreadsheet in
/// French saves with semicolons and decimal commas, often with CRLF: the header says which.
struct Columns
{
    enum Field : quint8
    {
        When,
        Outcome,
        Delay,
        Mode,
        MaxWait,
        Wait,
        Sound,
        Session,
        Output,
        OutputDelay,
        Correction,
        Count
    };
    /// The position of each field; -1 when the file has no such column.
    std::array<int, Count> at{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    /// Fields a line must have to be read: one past the last required column.
    int required = 7;
    /// The separator of the fields: ',' or ';'.
    char separator = ',';
    /// Whether numbers are written with a decimal comma (a semicolon file's).
    bool decimalComma = false;
    /// Whether lines end with CR LF.
    bool crlf = false;
    /// The names of the header, in its order, unquoted; empty without a header.
    std::vector<std::string> names;
    /// For a header written before the device columns: where they begin in names, placed after
    /// the header's own; a line leaves them out when it has no device. -1 for other headers.
    int devicesAddedAt = -1;

    /// The columns a header names; nothing when the line is no header.
    static std::optional<Columns> fromHeader(QByteArrayView line);
};
static_assert(columnNames.size() == Columns::Count);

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
    /// The run of the program, as the time it started; empty writes no session column.
    QByteArray session = {};
    /// The device the beep went through (the server's stable name), what the server reported
    /// for it and the correction added to the onset, in milliseconds; none writes no device
    /// columns.
    std::optional<OutputUse> output = std::nullopt;
};

/// The word of the outcome column: "reaction", "false_start" or "timeout".
QByteArrayView outcomeWord(Outcome outcome);

/// when as ISO 8601 with milliseconds and its offset, "2026-12-22T07:01:02.345+01:00".
QByteArray isoWithOffset(const QDateTime &when);

/// One line of a new file, UTF-8, fields quoted as RFC 4180 asks, ended by LF.
QByteArray formatAttemptLine(const AttemptEntry &entry);

/// One line laid out as the header of the file says (form): its columns in its order, those
/// this version does not know left empty, with its separator, decimal mark and line end.
QByteArray formatAttemptLine(const AttemptEntry &entry, const Columns &form);

/// The line that sets aside the attempt entry was written for, in a new file's form or in the
/// form of the file.
QByteArray formatSetAsideLine(const AttemptEntry &entry);
QByteArray formatSetAsideLine(const AttemptEntry &entry, const Columns &form);

/// The line that takes back the setting aside of entry's attempt, in the form of the file.
QByteArray formatRestoredLine(const AttemptEntry &entry, const Columns &form);

/// Fields joined into one line with separator, quoted where they must be; no line end.
QByteArray joinFields(const std::vector<std::string> &fields, char separator);

/// Every field of a line (without its line end), unquoted; a field left open runs to the end.
std::vector<std::string> splitLine(QByteArrayView line, char separator);

/// The longest delay that is a reaction rather than a mistake: one hour, in milliseconds.
inline constexpr double longestDelayMs = 3'600'000.0;

/// What one line of the file is.
struct ParsedLine
{
    enum class Kind : quint8
    {
        /// Not an attempt: too few fields, an unknown outcome or mode, a bad date or number.
        Unreadable,
        Attempt,
        /// A mark that sets aside the attempt of attempt.whenMs in the same session.
        SetAside,
        /// A mark that takes a setting aside back.
        Restored
    };
    Kind kind = Kind::Unreadable;
    ubrin::history::Attempt attempt;
};

/// The device columns of one line as read.
struct LineOutput
{
    /// The output column; empty for a press before the beep, which went through no device.
    std::string name;
    /// Whether the line has the output column at all: lines written before it have not.
    bool recorded = false;
    /// The reported delay and the correction, in milliseconds; NaN where a field is empty or is
    /// no number.
    float reportedDelayMs = 0.0f;
    float correctionMs = 0.0f;
};

/// Reads one line (without its line end) laid out as columns says; the sound and session
/// columns go to sound and session, and the device columns to output unless it is null.
ParsedLine parseHistoryLine(QByteArrayView line, const Columns &columns, std::string &sound,
                            std::string &session, LineOutput *output = nullptr);

/// Reads one line of the columns as written. Nothing when the line is not an attempt: too few
/// fields, an unknown outcome or mode, a bad date or number, a delay that is no reaction time
/// (0 or less, an hour or more). The sound column goes to sound.
std::optional<Attempt> parseAttemptLine(QByteArrayView line, std::string &sound);

/// Parses "YYYY-MM-DDTHH:MM:SS[.mmm](Z|+HH:MM|-HH:MM)" into UTC milliseconds and the offset.
bool parseIsoWithOffset(QByteArrayView text, qint64 &utcMs, qint32 &offsetS);

} // namespace ubrin::history
