// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordsLoadCheck.h"

#include "RecordTable.h"
#include "RecordsFile.h"

#include <QLocale>

#include <algorithm>

namespace ubrin::fuzzing {

namespace {

QString describe(const RecordCell &cell)
{
    if (const double *number = std::get_if<double>(&cell)) {
        return u"number " + QString::number(*number, 'g', QLocale::FloatingPointShortest);
    }
    if (const QString *text = std::get_if<QString>(&cell)) {
        return u"text \"" + *text + u'"';
    }
    if (const QDate *date = std::get_if<QDate>(&cell)) {
        return u"date " + date->toString(Qt::ISODate);
    }
    return QStringLiteral("empty");
}

QString describe(const std::optional<double> &time)
{
    return time ? describe(RecordCell(*time)) : QStringLiteral("empty");
}

/// The first column where actual differs from what the save wrote, or an empty string.
QString differenceFromSaved(const RecordTable &saved, const RecordTable &reloaded)
{
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        const RecordRank &wrote = saved.rank(r);
        const RecordRank &read = reloaded.rank(r);
        const QString at = u"rank " + QString::number(r) + u": ";
        if (read.name != wrote.name) {
            return at + u"name " + describe(wrote.name) + u" read back as " + describe(read.name);
        }
        if (read.loadedTime != wrote.timeToSave || read.timeToSave != wrote.timeToSave) {
            return at + u"time " + describe(wrote.timeToSave) + u" read back as " +
                   describe(read.loadedTime);
        }
        if (read.date != wrote.date) {
            return at + u"date " + describe(wrote.date) + u" read back as " + describe(read.date);
        }
        if (read.mode != wrote.mode) {
            return at + u"mode " + describe(wrote.mode) + u" read back as " + describe(read.mode);
        }
    }
    return {};
}

/// Saves table, reads the save back and compares; context names the save.
QString checkSaveReadsBack(const RecordTable &table, const QString &context)
{
    const QByteArray saved = encodeRecordsFile(table);
    RecordTable reloaded;
    const FieldReading reading = decodeRecordsFile(saved, reloaded);
    if (!reading.complete()) {
        return context + u": the saved file gave " + QString::number(reading.fieldsRead) +
               u" fields of 20";
    }
    if (const QString difference = differenceFromSaved(table, reloaded); !difference.isEmpty()) {
        return context + u": " + difference;
    }
    reloaded.record_Valeur();
    if (encodeRecordsFile(reloaded) != saved) {
        return context + u": saving the reloaded table gave other bytes";
    }
    return {};
}

/// No file may keep new times out: every loaded time is one a save can hold, and a 0.001 s
/// reaction passes the controller's test against rank 5 and gets a rank (unless the file holds a
/// real record of a millisecond or less, which a save could have written). The table is left as
/// it is.
QString checkNeverLocked(const RecordTable &table)
{
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        const std::optional<double> time = table.rank(r).loadedTime;
        if (!time || !(*time >= RecordTable::shortestStorableTime)) {
            return u"rank " + QString::number(r) + u": loaded time " + describe(time) +
                   u", which no save could have written";
        }
    }
    constexpr double quickest = 0.001;
    const double rank5 = *table.rank(RecordTable::rankCount).loadedTime;
    if (rank5 > quickest && !table.insertionRank(quickest)) {
        return u"a 0.001 s reaction gets no rank below a rank 5 of " +
               describe(std::optional<double>(rank5));
    }
    return {};
}

/// The table after a first start: the default entries, saved and read back.
RecordTable firstStartTable()
{
    RecordTable table;
    table.setDefaultEntries();
    decodeRecordsFile(encodeRecordsFile(table), table);
    table.record_Valeur();
    return table;
}

} // namespace

QString checkRecordsLoad(QByteArrayView fileBytes)
{
    // The shown texts follow the user's locale: use the program's own, French.
    static const bool localeSet = [] {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        return true;
    }();
    Q_UNUSED(localeSet);
    static const RecordTable startTable = firstStartTable();

    RecordTable table = startTable;
    const QByteArrayView head = fileBytes.first(std::min(fileBytes.size(), maxRecordsFileRead));
    const FieldReading reading =
        readRecordsFileBytes(head, head.size() == fileBytes.size(), table).fields;
    if (reading.fieldsRead < 0 || reading.fieldsRead > FieldReading::fieldCount) {
        return u"the load claims " + QString::number(reading.fieldsRead) + u" fields";
    }
    table.record_Valeur();
    if (QString problem = checkNeverLocked(table); !problem.isEmpty()) {
        return problem;
    }

    // Whatever a load leaves in the table, even after a partial read, is what the next save
    // writes: it must come back unchanged.
    if (QString problem = checkSaveReadsBack(table, QStringLiteral("save")); !problem.isEmpty()) {
        return problem;
    }
    RecordTable withNewRecord = table;
    withNewRecord.tri(
        {0.25, QStringLiteral("Zoé, 2e"), QDate(2024, 3, 7), QStringLiteral("Réelle")});
    if (QString problem = checkSaveReadsBack(withNewRecord, QStringLiteral("save of a new record"));
        !problem.isEmpty()) {
        return problem;
    }
    // The quickest reaction, saved, is read back at its rank.
    RecordTable withQuickest = table;
    const std::optional<int> rank = withQuickest.tri(
        {0.001, QStringLiteral("Éclair"), QDate(2024, 3, 8), QStringLiteral("Rapide")});
    if (QString problem = checkSaveReadsBack(withQuickest, QStringLiteral("save of 0.001 s"));
        !problem.isEmpty()) {
        return problem;
    }
    if (rank) {
        RecordTable reloaded;
        decodeRecordsFile(encodeRecordsFile(withQuickest), reloaded);
        if (reloaded.rank(*rank).loadedTime != 0.001) {
            return u"0.001 s saved at rank " + QString::number(*rank) + u" read back as " +
                   describe(reloaded.rank(*rank).loadedTime);
        }
    }
    return {};
}

} // namespace ubrin::fuzzing
