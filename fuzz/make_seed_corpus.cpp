// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzzers' seed corpus: real records files, made from tables by the program's own save
// format.
//   make_seed_corpus DIR           the files as they lie on disk (scrambled)
//   make_seed_corpus --plain DIR   the same files unscrambled, for records_lines_fuzzer
#include "RecordTable.h"
#include "RecordsFile.h"
#include "Scrambler.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cstdio>
#include <map>

using namespace ubrin;

namespace {

const QDate day(2024, 3, 7);

/// A table as a load leaves it: loaded times equal to the times to save, shown texts made.
RecordTable loaded(RecordTable table)
{
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        table.rank(r).loadedTime = table.rank(r).timeToSave;
    }
    table.record_Valeur();
    return table;
}

RecordTable defaults()
{
    RecordTable table;
    table.setDefaultEntries();
    return loaded(table);
}

RecordTable withRank(RecordTable table, int r, RecordCell name, std::optional<double> time,
                     RecordCell date, RecordCell mode)
{
    RecordRank &rank = table.rank(r);
    rank.name = std::move(name);
    rank.timeToSave = time;
    rank.date = std::move(date);
    rank.mode = std::move(mode);
    return loaded(table);
}

RecordTable everyCellKind()
{
    RecordTable table = defaults();
    table = withRank(table, 1, u"Texte"_qs, 0.5, day, u"Rapide"_qs);
    table = withRank(table, 2, 42.0, 1.25, u"07/03/2024"_qs, {});
    table = withRank(table, 3, QDate(2003, 10, 9), 2.0, {}, 3.0);
    table = withRank(table, 4, {}, std::nullopt, QString(), QString());
    return withRank(table, 5, u""_qs, 4.75, QDate(1999, 12, 31), u"R\u00e9elle"_qs);
}

RecordTable commasInNames()
{
    RecordTable table = defaults();
    table = withRank(table, 1, u"Bob, le 1er"_qs, 0.3, day, u"Rapide"_qs);
    table = withRank(table, 2, u","_qs, 0.4, day, u"Rapide"_qs);
    table = withRank(table, 3, u",,,"_qs, 0.5, day, u"a,b"_qs);
    return withRank(table, 4, u"a,b,c,d,e"_qs, 0.6, u"7,3"_qs, u"R\u00e9elle"_qs);
}

RecordTable windows1252Texts()
{
    RecordTable table = defaults();
    table = withRank(table, 1, u"Z\u00f6\u00e9 \u00c0\u00ff"_qs, 0.2, day, u"R\u00e9elle"_qs);
    table = withRank(table, 2, u"\u20acuro \u0152uf"_qs, 0.3, day, u"R\u00e9elle"_qs);
    table = withRank(table, 3, u"\u201cJo\u201d\u2026\u2019"_qs, 0.4, day, u"Rapide"_qs);
    // The five bytes that the code page leaves undefined, as they read back.
    return withRank(table, 4, u"\u0081\u008d\u008f\u0090\u009d"_qs, 0.5, day,
                    u"\u00a0\u00ad\u00df"_qs);
}

RecordTable movedDates()
{
    RecordTable table = defaults();
    for (int r = 1; r <= 4; ++r) {
        table = withRank(table, r, QString(u"N" + QString::number(r)), r * 0.5, day.addDays(-r),
                         r % 2 ? u"Rapide"_qs : u"R\u00e9elle"_qs);
    }
    // Two new best times: the entries that move down keep their dates as the texts shown then.
    table.tri({0.25, u"Premier"_qs, day, u"Rapide"_qs});
    table = loaded(table);
    table.tri({0.75, u"Second"_qs, day.addDays(1), u"R\u00e9elle"_qs});
    return loaded(table);
}

RecordTable timeDigits()
{
    RecordTable table = defaults();
    table = withRank(table, 1, u"a"_qs, 0.001, day, u"Rapide"_qs);
    table = withRank(table, 2, u"b"_qs, 0.1 + 0.2, day, u"Rapide"_qs);
    table = withRank(table, 3, u"c"_qs, 1.5e-5, day, u"Rapide"_qs);
    table = withRank(table, 4, u"d"_qs, 4.999, day, u"Rapide"_qs);
    return withRank(table, 5, u"e"_qs, 12345.678, day, u"Rapide"_qs);
}

/// Times no reaction could take: the fuzzers found that a time beyond a 64-bit count of
/// milliseconds broke its shown text.
RecordTable impossibleTimes()
{
    RecordTable table = defaults();
    table = withRank(table, 1, u"huge"_qs, 1e20, day, u"Rapide"_qs);
    table = withRank(table, 2, u"largest"_qs, 1.7976931348623157e308, day, u"Rapide"_qs);
    return withRank(table, 3, u"negative"_qs, -1.5, day, u"Rapide"_qs);
}

/// Times no save writes, at the rank that every new time is compared with: such a file once
/// kept every reaction out of the table for good.
RecordTable lockedRank5()
{
    RecordTable table = defaults();
    table = withRank(table, 3, u"tiny"_qs, 1e-9, day, u"Rapide"_qs);
    table = withRank(table, 4, u"minus zero"_qs, -0.0, day, u"Rapide"_qs);
    return withRank(table, 5, u"zero"_qs, 0.0, day, u"Rapide"_qs);
}

bool writeFile(const QDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(file.fileName()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool plain = argc == 3 && QByteArrayView(argv[1]) == "--plain";
    if (argc != 2 && !plain) {
        std::fprintf(stderr, "usage: %s [--plain] DIR\n", argv[0]);
        return 2;
    }
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QDir dir(QString::fromLocal8Bit(argv[argc - 1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[argc - 1]);
        return 1;
    }

    std::map<QString, QByteArray> files = {
        {u"defaults"_qs, encodeRecordsFile(defaults())},
        {u"every-cell-kind"_qs, encodeRecordsFile(everyCellKind())},
        {u"commas-in-names"_qs, encodeRecordsFile(commasInNames())},
        {u"windows-1252"_qs, encodeRecordsFile(windows1252Texts())},
        {u"moved-dates"_qs, encodeRecordsFile(movedDates())},
        {u"time-digits"_qs, encodeRecordsFile(timeDigits())},
        {u"impossible-times"_qs, encodeRecordsFile(impossibleTimes())},
        {u"locked-rank-5"_qs, encodeRecordsFile(lockedRank5())},
    };
    // Files as other hands leave them: left plain, cut short, longer than five lines.
    const QByteArray lines = crypt_decrypt(files.at(u"every-cell-kind"_qs));
    files[u"left-plain"_qs] = lines;
    files[u"cut-short"_qs] = crypt_decrypt(lines.first(lines.size() / 2));
    files[u"seven-lines"_qs] = crypt_decrypt(QByteArray(lines + "\"F\",6,,\r\n\"G\",7,,\r\n"));

    for (const auto &[name, bytes] : files) {
        if (!writeFile(dir, name, plain ? crypt_decrypt(bytes) : bytes)) {
            return 1;
        }
    }
    return 0;
}
