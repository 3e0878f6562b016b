// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileCalls.h"
#include "FileHelpers.h"
#include "RecordTable.h"
#include "Scrambler.h"

#include <QList>
#include <QLocale>
#include <QMetaType>
#include <QStringList>
#include <QTest>

#include <cerrno>
#include <optional>

Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(ubrin::RecordCell)
Q_DECLARE_METATYPE(ubrin::ShownTexts)

namespace ubrin {
/// Readable failures for QCOMPARE.
inline char *toString(const ShownTexts &texts)
{
    const QString joined =
        u'[' + texts.time + u" | " + texts.name + u" | " + texts.date + u" | " + texts.mode + u']';
    return QTest::toString(joined);
}
} // namespace ubrin

namespace ubrin::testing {

/// A loaded table: ranks 1 to 5 with these loaded times, names and modes, as a load leaves it.
inline RecordTable loadedTable(const QList<double> &times, const QStringList &names,
                               const QStringList &modes)
{
    RecordTable table;
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        RecordRank &rank = table.rank(r);
        rank.loadedTime = times.at(r - 1);
        rank.timeToSave = rank.loadedTime;
        rank.name = names.at(r - 1);
        rank.mode = modes.at(r - 1);
        rank.date = QString();
    }
    table.record_Valeur();
    return table;
}

inline QStringList namesOf(const RecordTable &table)
{
    QStringList names;
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        names << shownText(table.rank(r).name);
    }
    return names;
}

inline QStringList modesOf(const RecordTable &table)
{
    QStringList modes;
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        modes << shownText(table.rank(r).mode);
    }
    return modes;
}

inline QList<double> timesToSaveOf(const RecordTable &table)
{
    QList<double> times;
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        times << table.rank(r).timeToSave.value_or(-1.0);
    }
    return times;
}

} // namespace ubrin::testing

namespace ubrin::testing {

/// A cell in a few characters: "-" empty, "n:5" number, "t:abc" text, "d:2003-10-09" date.
inline QString describe(const RecordCell &cell)
{
    if (const double *number = std::get_if<double>(&cell)) {
        return u"n:" + QString::number(*number, 'g', QLocale::FloatingPointShortest);
    }
    if (const QString *text = std::get_if<QString>(&cell)) {
        return u"t:" + *text;
    }
    if (const QDate *date = std::get_if<QDate>(&cell)) {
        return u"d:" + date->toString(Qt::ISODate);
    }
    return QStringLiteral("-");
}

inline QString describe(const std::optional<double> &time)
{
    return time ? describe(RecordCell(*time)) : QStringLiteral("-");
}

/// Name, loaded time, date and mode of every rank, e.g. "t:A n:1.5 d:2003-10-09 t:Rapide".
inline QStringList describeRanks(const RecordTable &table)
{
    QStringList ranks;
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        const RecordRank &rank = table.rank(r);
        ranks << describe(rank.name) + u' ' + describe(rank.loadedTime) + u' ' +
                     describe(rank.date) + u' ' + describe(rank.mode);
    }
    return ranks;
}

/// What the records file at path holds once unscrambled.
inline QByteArray plainContentOf(const QString &path)
{
    return crypt_decrypt(fileContent(path));
}

/// The real calls on a file system without hard links (or with a file of another owner, where
/// they are protected): a file kept aside is copied.
inline FileCalls withoutHardLinks()
{
    FileCalls calls = FileCalls::system();
    calls.link = [](const char *, const char *) {
        errno = EPERM;
        return -1;
    };
    return calls;
}

} // namespace ubrin::testing
