// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ReactionObserver.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string_view>

namespace ubrin::history {

/// How an attempt ended: the controller's own outcome, kept as it said it.
using Outcome = AttemptEnd::Outcome;

/// The mode of the wait range the attempt ran with.
enum class Mode : quint8
{
    Rapide,
    Reelle
};

/// The mode a mode word names, "Rapide" or "Réelle" in UTF-8; nothing for any other word, which
/// is no mode this program ever wrote.
std::optional<Mode> modeOf(std::string_view word);
/// The same, for the mode text the options menu gives ("Rapide", "Réelle").
std::optional<Mode> modeOf(const QString &text);

/// One attempt as the history keeps it: small, so that a million of them fit in memory.
struct Attempt
{
    /// When it ended, in milliseconds since the epoch (UTC).
    qint64 whenMs = 0;
    /// The reaction time in milliseconds; 0 unless outcome is Reaction.
    double delayMs = 0.0;
    /// The random wait that was drawn, in seconds.
    double waitS = 0.0;
    /// The offset from UTC of the local time it was written in, in seconds.
    qint32 offsetS = 0;
    /// The longest wait of the range: 12, 300, 3600 or 21600 seconds.
    qint32 maxWaitS = 0;
    Outcome outcome = Outcome::Reaction;
    Mode mode = Mode::Rapide;
    /// Index of the output that played the tone in the history's list of names.
    quint16 sound = 0;
    /// Index of the run of the program that made it in the history's list of sessions; 0 for a
    /// line written before sessions were kept.
    quint32 session = 0;

    /// The calendar day it was made on, as lived where it was made: days since 1970-01-01.
    qint64 localDay() const;
};

// A million of them are read at once: the session index fits in what was padding.
static_assert(sizeof(Attempt) <= 40);

} // namespace ubrin::history
