// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordTable.h"

#include "TimeDisplay.h"

#include <QtGlobal>

namespace ubrin {

RecordRank &RecordTable::rank(int rank)
{
    Q_ASSERT(rank >= 1 && rank <= rankCount);
    return m_ranks[static_cast<std::size_t>(rank - 1)];
}

const RecordRank &RecordTable::rank(int rank) const
{
    Q_ASSERT(rank >= 1 && rank <= rankCount);
    return m_ranks[static_cast<std::size_t>(rank - 1)];
}

std::optional<int> RecordTable::insertionRank(double time) const
{
    // The first rank whose time is above: an equal time goes below all entries with that time.
    for (int r = 1; r <= rankCount; ++r) {
        if (time < rank(r).loadedTime.value_or(0.0)) {
            return r;
        }
    }
    return std::nullopt;
}

std::optional<int> RecordTable::tri(const NewRecord &entry)
{
    const std::optional<int> inserted = insertionRank(entry.time);
    if (!inserted) {
        return std::nullopt;
    }
    // Bottom up, so each mode is copied before its own cell is overwritten. Times, names and
    // dates come from the loaded times and shown texts, which tri never changes.
    for (int from = rankCount - 1; from >= *inserted; --from) {
        const RecordRank &source = rank(from);
        RecordRank &target = rank(from + 1);
        target.timeToSave = source.loadedTime;
        target.date = source.shown.date;
        target.name = source.shown.name;
        target.mode = source.mode;
    }
    RecordRank &fresh = rank(*inserted);
    fresh.name = entry.name;
    fresh.timeToSave = entry.time;
    fresh.date = entry.date;
    fresh.mode = entry.mode;
    return inserted;
}

void RecordTable::record_Valeur()
{
    for (RecordRank &r : m_ranks) {
        // An empty loaded time (no file read yet) shows as nothing rather than as a time.
        r.shown.time = r.loadedTime ? formatSeconds(*r.loadedTime) : QString();
        r.shown.name = shownText(r.name);
        r.shown.date = shownText(r.date);
        r.shown.mode = shownText(r.mode);
    }
}

void RecordTable::setDefaultEntries()
{
    for (RecordRank &r : m_ranks) {
        r.name = QStringLiteral("...");
        r.timeToSave = defaultEntryTime;
        r.date = QString();
    }
}

} // namespace ubrin
