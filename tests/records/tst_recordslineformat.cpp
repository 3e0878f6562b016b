// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordTable.h"
#include "RecordsLineFormat.h"
#include "RecordsTestTables.h"

#include <QTest>

#include <cmath>

using namespace ubrin;
using namespace ubrin::testing;

// Checks the two functions that turn a RecordTable into comma-separated lines and read such lines
// back. Each data slot fills rows that the slot of the same name fetches. The writing rows put one
// unusual entry at rank 3 between default lines, while the reading rows start from a table full of
// old values, so a cell the reader did not touch shows up as old. A round trip then joins both
// directions, and the last pair of slots checks the stricter wellFormed flag, which rejects input
// that the reader can still split into fields.
class TestRecordsLineFormat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void defaultEntriesMake65Bytes();
    void writesEachKindOfCell_data();
    void writesEachKindOfCell();
    void readsTwentyFields_data();
    void readsTwentyFields();
    void roundTripsEveryKindOfCell();
    void wellFormedOnlyAsASaveWritesIt_data();
    void wellFormedOnlyAsASaveWritesIt();
};

namespace {
// One default entry takes 13 bytes with its CR LF. The empty date is written as a pair of quotes,
// while the empty mode leaves nothing after the last comma.
const QByteArray defaultLine("\"...\",5,\"\",\r\n");

/// The table as a previous load left it; reads that stop early must leave these in place.
RecordTable previousTable()
{
    RecordTable table;
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        RecordRank &rank = table.rank(r);
        rank.name = QStringLiteral("old");
        // 9 differs from the default time of 5, so a time left alone can be told from one replaced
        // by the default.
        rank.loadedTime = 9.0;
        rank.timeToSave = 9.0;
        rank.date = QStringLiteral("old");
        rank.mode = QStringLiteral("old");
    }
    return table;
}

// In these descriptions t: marks a text, n: a number, d: a date value and a lone - an empty cell.
// The order is name, time, date, mode.
QString oldRank()
{
    return QStringLiteral("t:old n:9 t:old t:old");
}
} // namespace

void TestRecordsLineFormat::initTestCase()
{
    // Dates that the # form cannot hold are written as they are shown.
    QLocale::setDefault(QLocale::c());
}

void TestRecordsLineFormat::defaultEntriesMake65Bytes()
{
    RecordTable table;
    table.setDefaultEntries();
    const QByteArray bytes = formatRecordLines(table);
    // Five ranks of 13 bytes each make 65.
    QCOMPARE(bytes.size(), 65);
    QCOMPARE(bytes, defaultLine.repeated(5));
    // Spells out the first line in hex, so the check does not lean on defaultLine being right.
    QCOMPARE(bytes.left(13), QByteArray::fromHex("222E2E2E222C352C22222C0D0A"));
}

void TestRecordsLineFormat::writesEachKindOfCell_data()
{
    // The columns must match the order and the types of the values streamed into each row below,
    // because QFETCH looks them up by name and type.
    QTest::addColumn<RecordCell>("name");
    QTest::addColumn<std::optional<double>>("time");
    QTest::addColumn<RecordCell>("date");
    QTest::addColumn<RecordCell>("mode");
    QTest::addColumn<QByteArray>("line");

    const RecordCell rapide(QStringLiteral("Rapide"));
    QTest::newRow("name with a comma, inserted date between # signs")
        << RecordCell(QStringLiteral("Dupont, J")) << std::optional<double>(1.234)
        << RecordCell(QDate(2003, 10, 9)) << rapide
        << QByteArray("\"Dupont, J\",1.234,#2003-10-09#,\"Rapide\"\r\n");
    // A date that is held as a text goes between quotes and keeps its wording. Only a date value
    // takes the # form.
    QTest::newRow("moved date in quotes")
        << RecordCell(QStringLiteral("Zoé")) << std::optional<double>(0.25)
        << RecordCell(QStringLiteral("09/10/2003")) << rapide
        << QByteArray("\"Zo\xE9\",0.25,\"09/10/2003\",\"Rapide\"\r\n");
    // The expected literal is split after the E9 byte because a hex escape takes in every hex
    // digit that follows, and the next letter, e, is one.
    QTest::newRow("Réelle in Windows-1252")
        << RecordCell(QStringLiteral("Lu")) << std::optional<double>(2.0)
        << RecordCell(QDate(2024, 1, 31)) << RecordCell(QStringLiteral("Réelle"))
        << QByteArray("\"Lu\",2,#2024-01-31#,\"R\xE9"
                      "elle\"\r\n");
    // An empty text is written as two quotes and an empty cell as nothing, so that the two stay
    // apart when they are read back.
    QTest::newRow("empty mode, empty time")
        << RecordCell(QStringLiteral(" ")) << std::optional<double>() << RecordCell(QString())
        << RecordCell() << QByteArray("\" \",,\"\",\r\n");
    // Numbers carry no quotes and no needless decimals: 5.0 becomes 5. The sum 0.1 + 0.2 needs 17
    // digits to come back as the same double.
    QTest::newRow("a number where a text is expected")
        << RecordCell(5.0) << std::optional<double>(0.1 + 0.2) << RecordCell() << RecordCell(3.0)
        << QByteArray("5,0.30000000000000004,,3\r\n");
    // Each of the three Cyrillic letters becomes a question mark, and so does the quote, which
    // would otherwise end the field early. That makes four.
    QTest::newRow("date text that the code page lacks")
        << RecordCell(QStringLiteral("x")) << std::optional<double>(1.0)
        << RecordCell(QStringLiteral("9 окт\"")) << rapide
        << QByteArray("\"x\",1,\"9 ????\",\"Rapide\"\r\n");
    // The two rows below format this same day in locales whose digits Windows-1252 lacks. Without
    // the change to Latin digits they would end up as question marks, as in the row above.
    const QDate day(2003, 10, 9);
    QTest::newRow("moved date from a locale with Arabic digits, in Latin digits")
        << RecordCell(QStringLiteral("x")) << std::optional<double>(1.0)
        << RecordCell(QLocale(QLocale::Arabic, QLocale::Egypt).toString(day, QLocale::ShortFormat))
        << rapide << QByteArray("\"x\",1,\"9/10/2003\",\"Rapide\"\r\n");
    // Persian digits are other code points than the Arabic ones, so they need a row of their own.
    QTest::newRow("moved date from a locale with Persian digits, in Latin digits")
        << RecordCell(QStringLiteral("x")) << std::optional<double>(1.0)
        << RecordCell(QLocale(QLocale::Persian, QLocale::Iran).toString(day, QLocale::ShortFormat))
        << rapide << QByteArray("\"x\",1,\"2003/10/9\",\"Rapide\"\r\n");
    // The # form holds a year of exactly four digits. Other years fall back to the short date text
    // of the default locale, which initTestCase set to C.
    QTest::newRow("a year before 1 never goes between # signs")
        << RecordCell(QStringLiteral("x")) << std::optional<double>(1.0)
        << RecordCell(QDate(-1, 10, 9)) << rapide
        << QByteArray("\"x\",1,\"9 Oct -0001\",\"Rapide\"\r\n");
    QTest::newRow("a year of five digits never goes between # signs")
        << RecordCell(QStringLiteral("x")) << std::optional<double>(1.0)
        << RecordCell(QDate(12345, 1, 2)) << rapide
        << QByteArray("\"x\",1,\"2 Jan 12345\",\"Rapide\"\r\n");
    // The year is padded with a zero, since 999 still fits the four-digit form.
    QTest::newRow("a year below 1000 in four digits")
        << RecordCell(QStringLiteral("x")) << std::optional<double>(1.0)
        << RecordCell(QDate(999, 1, 2)) << rapide
        << QByteArray("\"x\",1,#0999-01-02#,\"Rapide\"\r\n");
}

void TestRecordsLineFormat::writesEachKindOfCell()
{
    QFETCH(RecordCell, name);
    QFETCH(std::optional<double>, time);
    QFETCH(RecordCell, date);
    QFETCH(RecordCell, mode);
    QFETCH(QByteArray, line);

    RecordTable table;
    table.setDefaultEntries();
    // Rank 3 has two default lines before it and two after it, so the comparison also shows that
    // the neighbours are written unchanged.
    RecordRank &rank = table.rank(3);
    rank.name = name;
    rank.timeToSave = time;
    rank.loadedTime = 99.0; // a save writes the time to save, never the loaded time
    rank.date = date;
    rank.mode = mode;
    QCOMPARE(formatRecordLines(table), defaultLine.repeated(2) + line + defaultLine.repeated(2));
}

void TestRecordsLineFormat::readsTwentyFields_data()
{
    QTest::addColumn<QByteArray>("plain");
    // Twenty is five ranks of four fields. A field that is skipped, or a time replaced by the
    // default, is not counted, but it still uses up its position.
    QTest::addColumn<int>("fieldsRead");
    QTest::addColumn<QStringList>("ranks");

    // The lines cover a comma inside quotes, a name that is one blank, a default entry, and a time
    // with no leading digit: .5e1 is 5.
    const QByteArray five = "\"A\",1.5,#2003-10-09#,\"Rapide\"\r\n"
                            "\"B, b\",2,\"09/10/2003\",\"R\xE9"
                            "elle\"\r\n"
                            "\" \",3,\"\",\r\n"
                            "\"...\",5,\"\",\r\n"
                            "\"E\",.5e1,,\"Rapide\"\r\n";
    const QStringList fiveRanks = {
        QStringLiteral("t:A n:1.5 d:2003-10-09 t:Rapide"),
        QStringLiteral("t:B, b n:2 t:09/10/2003 t:Réelle"),
        QStringLiteral("t:  n:3 t: -"),
        QStringLiteral("t:... n:5 t: -"),
        QStringLiteral("t:E n:5 - t:Rapide"),
    };
    QTest::newRow("five lines") << five << 20 << fiveRanks;
    // Reading stops once rank 5 has its mode, so F and G change nothing.
    QTest::newRow("more than five lines: only the first twenty fields")
        << five + "\"F\",6,,\r\n\"G\",7,,\r\n"
        << 20 << fiveRanks;
    // Fields are dealt out by count alone. The first line ends after the time of A, and the date
    // on the next line still goes to rank 1. CR LF, a lone LF and a lone CR each separate two
    // fields once.
    QTest::newRow("lines of other lengths: a line end is only a separator")
        << QByteArray("\"A\",1\r\n#2003-10-09#,\"Rapide\",\"B\"\n2,\"x\"\r\"y\",\"C\",3,,,\"D\",4,"
                      ",,\"E\"\r\n5,,,")
        << 20
        << QStringList{QStringLiteral("t:A n:1 d:2003-10-09 t:Rapide"),
                       QStringLiteral("t:B n:2 t:x t:y"), QStringLiteral("t:C n:3 - -"),
                       QStringLiteral("t:D n:4 - -"), QStringLiteral("t:E n:5 - -")};
    // The tab after the date counts as a blank too. The rest of the input is the sample without
    // its first line.
    QTest::newRow("blanks around fields")
        << QByteArray(" \"A\" , 1.5 ,#2003-10-09#\t,\"x\"\r\n") + five.mid(five.indexOf('\n') + 1)
        << 20 << QStringList{QStringLiteral("t:A n:1.5 d:2003-10-09 t:x")} + fiveRanks.mid(1);
    // Two full lines give 8 fields and the blank name makes 9. Rank 3 keeps its old time, because
    // a field that is never reached does not load as the default.
    QTest::newRow("cut short in the third line")
        << five.left(five.indexOf("\" \",3")) + "\" \"" << 9
        << QStringList{fiveRanks[0], fiveRanks[1], QStringLiteral("t:  n:9 t:old t:old"), oldRank(),
                       oldRank()};
    // The cut leaves E, its time and an empty date, which is 19. The final line end closes the
    // date and does not open an empty mode, so the mode stays old.
    QTest::newRow("nineteen fields and a line end")
        << five.left(five.lastIndexOf(",\"Rapide\"")) + "\r\n"
        << 19 << fiveRanks.mid(0, 4) + QStringList{QStringLiteral("t:E n:5 - t:old")};
    QTest::newRow("empty file") << QByteArray() << 0
                                << QStringList{oldRank(), oldRank(), oldRank(), oldRank(),
                                               oldRank()};
    // A quote that is never closed ends the reading, and the partial text is not stored.
    QTest::newRow("unclosed quote") << QByteArray("\"A\",1,\"no end") << 2
                                    << QStringList{QStringLiteral("t:A n:1 t:old t:old"), oldRank(),
                                                   oldRank(), oldRank(), oldRank()};
    // The bad date leaves the old date in place, yet the text after it still lands in the mode,
    // since the position moves on.
    QTest::newRow("a day that does not exist is skipped")
        << QByteArray("\"A\",1,#2003-02-30#,\"x\"\r\n") << 3
        << QStringList{QStringLiteral("t:A n:1 t:old t:x"), oldRank(), oldRank(), oldRank(),
                       oldRank()};
    // The second year has four characters, but its sign is not a digit. Three lines with three
    // good fields each give 9.
    QTest::newRow("a year not of four digits is skipped")
        << QByteArray("\"A\",1,#abcd-10-09#,\"x\"\r\n\"B\",2,#-001-10-09#,\"y\"\r\n"
                      "\"C\",3,#12345-10-09#,\"z\"\r\n")
        << 9
        << QStringList{QStringLiteral("t:A n:1 t:old t:x"), QStringLiteral("t:B n:2 t:old t:y"),
                       QStringLiteral("t:C n:3 t:old t:z"), oldRank(), oldRank()};
    QTest::newRow("a name without quotes is skipped, every other field is read")
        << QByteArray("Bob,0.3,#2003-10-09#,\"Rapide\"\r\n") + five.mid(five.indexOf('\n') + 1)
        << 19
        << QStringList{QStringLiteral("t:old n:0.3 d:2003-10-09 t:Rapide")} + fiveRanks.mid(1);
    // Unlike a bad name or date, a bad time does not keep the old value: it becomes 5 and is left
    // out of the count.
    QTest::newRow("a text as time loads as the default time")
        << QByteArray("\"A\",\"fast\",,\"x\"\r\n") << 3
        << QStringList{QStringLiteral("t:A n:5 - t:x"), oldRank(), oldRank(), oldRank(), oldRank()};
    // 1e999 is beyond the range of a double, so it is treated like nan.
    QTest::newRow("not a finite number loads as the default time")
        << QByteArray("\"A\",nan,,\r\n\"B\",1e999,,\r\n") << 6
        << QStringList{QStringLiteral("t:A n:5 - -"), QStringLiteral("t:B n:5 - -"), oldRank(),
                       oldRank(), oldRank()};
    // No save writes a time below a microsecond: such a time would keep every reaction out.
    for (const char *time : {"-1", "0", "-0", "1e-9", "0.0000009"}) {
        // The row cuts the sample just before the time of E and puts its own time there. 0.0000009
        // lies just under the limit of 1e-6.
        QTest::addRow("a time of %s loads as the default time", time)
            << five.left(five.lastIndexOf(".5e1")) + time + ",,\"Rapide\"\r\n"
            << 19 << fiveRanks.mid(0, 4) + QStringList{QStringLiteral("t:E n:5 - t:Rapide")};
    }
    // The limit itself is accepted, and the field counts as read: 20, not 19.
    QTest::newRow("a time of one microsecond is kept")
        << five.left(five.lastIndexOf(".5e1")) + "1e-6,,\"Rapide\"\r\n"
        << 20 << fiveRanks.mid(0, 4) + QStringList{QStringLiteral("t:E n:1e-06 - t:Rapide")};
    QTest::newRow("an empty time at rank 5 loads as the default time")
        << five.left(five.lastIndexOf(".5e1")) + ",,\"Rapide\"\r\n"
        << 19 << fiveRanks.mid(0, 4) + QStringList{QStringLiteral("t:E n:5 - t:Rapide")};
    // The whole name field is dropped, so rank 1 does not get A. The time and the two empty fields
    // make 3.
    QTest::newRow("text after a closing quote is skipped")
        << QByteArray("\"A\"x,1,,\r\n") << 3
        << QStringList{QStringLiteral("t:old n:1 - -"), oldRank(), oldRank(), oldRank(), oldRank()};
    // The explicit length keeps the zero byte from ending the array. The first field is skipped,
    // the empty time becomes 5 without being counted, and the open quote stops the reading.
    QTest::newRow("garbage") << QByteArray("\x01\xFF\x80zz,,\"\x00\x85", 9) << 0
                             << QStringList{QStringLiteral("t:old n:5 t:old t:old"), oldRank(),
                                            oldRank(), oldRank(), oldRank()};
}

void TestRecordsLineFormat::readsTwentyFields()
{
    QFETCH(QByteArray, plain);
    QFETCH(int, fieldsRead);
    QFETCH(QStringList, ranks);

    RecordTable table = previousTable();
    QCOMPARE(readRecordFields(plain, table).fieldsRead, fieldsRead);
    QCOMPARE(describeRanks(table), ranks);
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        // A load sets both times alike. The ranks it did not reach agree as well, because
        // previousTable gave both the same value.
        QCOMPARE(table.rank(r).timeToSave, table.rank(r).loadedTime);
    }
}

void TestRecordsLineFormat::roundTripsEveryKindOfCell()
{
    // These values show lost precision: 4.999999999999999 must not come back as 5, and 1e-6 is the
    // smallest time the reader keeps. Every rank gets a time, as an empty one would load as 5 and
    // differ.
    const QList<double> times = {1.0 / 3.0, 0.1 + 0.2, 1.5e-6, 4.999999999999999, 1e-6};
    RecordTable written;
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        RecordRank &rank = written.rank(r);
        rank.timeToSave = times.at(r - 1);
    }
    // The name holds a comma and the euro sign, which Windows-1252 has as a single byte.
    written.rank(1).name = QStringLiteral("Ça, c'est €");
    written.rank(1).date = QDate(1999, 12, 31);
    written.rank(1).mode = QStringLiteral("Réelle");
    written.rank(2).name = QString(12, u'W');
    written.rank(2).date = QStringLiteral("31/12/1999");
    // A number in the name must come back as a number, not as the text of it.
    written.rank(3).name = 7.25;
    written.rank(4).mode = QString();
    written.rank(5).name = QString(QChar(0x9D)); // a byte the code page leaves undefined

    RecordTable read;
    QVERIFY(readRecordFields(formatRecordLines(written), read).complete());
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        QCOMPARE(read.rank(r).name, written.rank(r).name);
        // The saved time is compared with the loaded one, because the writer uses timeToSave and
        // the reader fills loadedTime.
        QCOMPARE(read.rank(r).loadedTime, written.rank(r).timeToSave);
        QCOMPARE(read.rank(r).date, written.rank(r).date);
        QCOMPARE(read.rank(r).mode, written.rank(r).mode);
    }
}

void TestRecordsLineFormat::wellFormedOnlyAsASaveWritesIt_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<bool>("wellFormed");

    const QByteArray line = "\"A\",1.5,#2003-10-09#,\"Rapide\"\r\n";
    // Four lines, so that one line under test put before them makes the five that a save writes.
    const QByteArray defaults = QByteArray("\"...\",5,\"\",\r\n").repeated(4);
    QTest::newRow("as a save writes it") << line + defaults << true;
    QTest::newRow("empty cells, a number as name") << "5,1e-06,,\r\n" + defaults << true;
    QTest::newRow("a sixth line") << line + defaults + "\"F\",6,,\r\n" << false;
    QTest::newRow("anything after the fifth line") << line + defaults + " " << false;
    QTest::newRow("no line end after the fifth line") << line + defaults.chopped(2) << false;
    QTest::newRow("LF alone") << line.chopped(2) + "\n" + defaults << false;
    QTest::newRow("CR alone") << line.chopped(2) + "\r" + defaults << false;
    QTest::newRow("a blank before a field") << "\"A\", 1.5,,\r\n" + defaults << false;
    QTest::newRow("a blank after a field") << "\"A\",1.5 ,,\r\n" + defaults << false;
    // Three fields and then five add up to two ranks, which the reader can deal out by count, but
    // a save puts exactly four in each line.
    QTest::newRow("three fields in a line") << "\"A\",1.5,\r\n,\"x\",1,,\r\n" + defaults << false;
    QTest::newRow("a field that cannot be read") << "A,1.5,,\r\n" + defaults << false;
    QTest::newRow("a time of zero") << "\"A\",0,,\r\n" + defaults << false;
    // Quotes make the time a text even when it spells a number.
    QTest::newRow("a text as time") << "\"A\",\"1\",,\r\n" + defaults << false;
    QTest::newRow("four lines") << defaults << false;
}

void TestRecordsLineFormat::wellFormedOnlyAsASaveWritesIt()
{
    QFETCH(QByteArray, plain);
    QFETCH(bool, wellFormed);
    // The read below may leave a mix of old and new cells here. The last check saves that mix, so
    // even bad input must leave a table that can be written well formed.
    RecordTable table = previousTable();
    QCOMPARE(readRecordFields(plain, table).wellFormed, wellFormed);
    // Whatever a save writes is well formed.
    QVERIFY(readRecordFields(formatRecordLines(table), table).wellFormed);
}

// Supplies main. The moc file is included below because the Q_OBJECT class is declared in this
// source file.
QTEST_MAIN(TestRecordsLineFormat)
#include "tst_recordslineformat.moc"
