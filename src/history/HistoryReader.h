// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Attempt.h"
#include "AttemptOutput.h"

#include <QString>

#include <limits>
#include <optional>
#include <vector>

namespace ubrin::history {

/// The attempts read back from the history file.
struct History
{
    std::vector<Attempt> attempts;
    /// The device each attempt went through, one for each of attempts, in the same order, and
    /// the names of the devices as the output column gives them.
    AttemptOutputs outputs;
    /// The names of the outputs that played the tone, indexed by Attempt::sound.
    std::vector<QString> sounds;
    /// The runs of the program, as their start times, indexed by Attempt::session; the first is
    /// empty, for lines written before sessions were kept.
    std::vector<QByteArray> sessions{QByteArray()};
    /// The day each of sessions started, as lived where it ran (days since 1970-01-01); noDay
    /// for the first and for a session column that is no time.
    std::vector<qint64> sessionDays{std::numeric_limits<qint64>::min()};
    /// Lines that are no attempt (a cut last line, unknown outcomes, bad numbers, a line longer
    /// than maxLineBytes), skipped.
    qsizetype skippedLines = 0;
    /// Attempts left out because a later line sets them aside.
    qsizetype setAside = 0;
    /// Whether the file holds more lines than were read: only the last ones count.
    bool truncated = false;
    /// Whether the last line was cut (the program was killed while writing it).
    bool cutLastLine = false;
    /// Whether the file exists at all.
    bool found = false;
    /// Why the file could not be read, in French; the attempts are then empty.
    std::optional<QString> error;
};

/// The most lines the reader takes: the last ones of a longer file.
inline constexpr qsizetype maxHistoryLines = 1'000'000;

/// A line longer than this is no attempt: it is skipped without being held.
inline constexpr qsizetype maxLineBytes = 64 * 1024;

/// Reads the last maxLines lines of the file at path; a byte-order mark, the header and empty
/// lines are passed over, lines that are no attempt are skipped and counted, and attempts a
/// later line sets aside are left out. Reads in blocks, so memory grows
/// with the attempts kept, not with the file; a long history is read by a few threads at once,
/// each its own stretch of lines.
History readHistory(const QString &path, qsizetype maxLines = maxHistoryLines);

} // namespace ubrin::history
