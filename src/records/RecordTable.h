// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordCell.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>

namespace ubrin {

/// The four texts of one rank that the records window displays.
struct ShownTexts
{
    QString time;
    QString name;
    QString date;
    QString mode;
    bool operator==(const ShownTexts &) const = default;
};

/// One rank of the table.
struct RecordRank
{
    RecordCell name;
    /// Seconds, as read from the records file at the last load.
    std::optional<double> loadedTime;
    /// Seconds, as the next save writes them.
    std::optional<double> timeToSave;
    /// A date value, or a text once the entry has moved down a rank.
    RecordCell date;
    RecordCell mode;
    /// Made by record_Valeur from the columns above.
    ShownTexts shown;
};

/// The time that a confirmed name stores, with what goes with it.
struct NewRecord
{
    double time = 0.0;
    QString name;
    QDate date;
    QString mode;
};

/// The five best times, rank 1 the smallest. Every cell starts empty.
class RecordTable
{
public:
    static constexpr int rankCount = 5;
    /// The time of every default entry, in seconds.
    static constexpr double defaultEntryTime = 5.0;
    /// The shortest time a save can hold: delays are counted in whole microseconds, and a press
    /// before the tone is a false start. A loaded time below it (0, -0, a negative time, 1e-9)
    /// could only come from a damaged or edited file, and would keep every new time out.
    static constexpr double shortestStorableTime = 1e-6;

    /// rank runs from 1 to rankCount.
    RecordRank &rank(int rank);
    const RecordRank &rank(int rank) const;

    /// The rank at which tri puts time, or nothing when it does not beat rank 5. Compares with
    /// the loaded times, an empty one counting as 0; an equal time goes below.
    std::optional<int> insertionRank(double time) const;

    /// Inserts entry at its rank: the entries below move down one rank, keeping their shown name
    /// and date as texts and their own mode; rank 5 drops out. Changes only the name, time to save,
    /// date and mode columns, so the loaded times and shown texts still describe the old table.
    /// Returns the rank taken, or nothing when the table is left as it was.
    std::optional<int> tri(const NewRecord &entry);

    /// Makes the shown texts of every rank from its loaded time, name, date and mode.
    void record_Valeur();

    /// The entries of a new records file: name "...", time 5, the empty text as date. The loaded
    /// times, the modes and the shown texts are left alone.
    void setDefaultEntries();

private:
    std::array<RecordRank, rankCount> m_ranks;
};

} // namespace ubrin
