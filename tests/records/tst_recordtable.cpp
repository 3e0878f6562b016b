// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordTable.h"
#include "RecordsTestTables.h"

#include <QLocale>
#include <QTest>

using namespace ubrin;
using namespace ubrin::testing;

// Checks how RecordTable inserts a new time with tri and how record_Valeur makes the texts shown
// for each rank. tri compares the new time with the loaded times but changes only the entries and
// their times to save, so the tests that insert twice copy the saved times back first, as a reload
// would. The shown texts follow the default locale, which some tests change for the whole process.
class TestRecordTable : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test and every data row, also after a failed one, so a locale set by one of
    // them does not reach the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void triInsertsAtItsRank_data();
    void triInsertsAtItsRank();
    void equalTimesStackBelowEachOther();
    void movedDatesBecomeTheirShownText();
    void triLeavesLoadedTimesAndShownTextsAlone();
    void firstStartInsertsNothing();
    void shownTexts_data();
    void shownTexts();
};

namespace {
const QStringList fiveNames = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                               QStringLiteral("D"), QStringLiteral("E")};
const QString rapide = QStringLiteral("Rapide");
const QString reelle = QStringLiteral("Réelle");
// Neighbours differ, so a mode that failed to move with its entry would show up.
const QStringList alternatingModes = {rapide, reelle, rapide, reelle, rapide};
const QDate today(2024, 3, 7);
} // namespace

void TestRecordTable::triInsertsAtItsRank_data()
{
    QTest::addColumn<QList<double>>("loaded");
    QTest::addColumn<double>("time");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("rank"); // 0: nothing inserted
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<double>>("timesToSave");
    QTest::addColumn<QStringList>("modes");

    const QList<double> defaults = {5, 5, 5, 5, 5};
    // Distinct times, so that each rank can be the place of insertion.
    const QList<double> spread = {1, 2, 3, 4, 5};
    // 0.3 is below the first 5, so it takes rank 1. A to D move down one rank and E drops out.
    QTest::newRow("default table, any time below 5 goes first")
        << defaults << 0.3 << rapide << 1
        << QStringList{QStringLiteral("new"), QStringLiteral("A"), QStringLiteral("B"),
                       QStringLiteral("C"), QStringLiteral("D")}
        << QList<double>{0.3, 5, 5, 5, 5} << QStringList{rapide, rapide, reelle, rapide, reelle};
    // 1 is not above 1.5 but 2 is, so the new entry takes rank 2. B brings its mode along to rank
    // 3.
    QTest::newRow("at rank 2, modes move with their entries")
        << spread << 1.5 << rapide << 2
        << QStringList{QStringLiteral("A"), QStringLiteral("new"), QStringLiteral("B"),
                       QStringLiteral("C"), QStringLiteral("D")}
        << QList<double>{1, 1.5, 2, 3, 4} << QStringList{rapide, rapide, reelle, rapide, reelle};
    // The place is the first rank whose loaded time is strictly larger. Rank 3 holds 3, which is
    // not larger than 3.0, so rank 4 with its 4 is taken and D moves to rank 5.
    QTest::newRow("equal to rank 3 with a larger rank 4 goes to rank 4")
        << spread << 3.0 << reelle << 4
        << QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                       QStringLiteral("new"), QStringLiteral("D")}
        << QList<double>{1, 2, 3, 3, 4} << QStringList{rapide, reelle, rapide, reelle, reelle};
    QTest::newRow("at rank 3") << spread << 2.5 << reelle << 3
                               << QStringList{QStringLiteral("A"), QStringLiteral("B"),
                                              QStringLiteral("new"), QStringLiteral("C"),
                                              QStringLiteral("D")}
                               << QList<double>{1, 2, 2.5, 3, 4}
                               << QStringList{rapide, reelle, reelle, rapide, reelle};
    QTest::newRow("at rank 5 only rank 5 is replaced")
        << spread << 4.5 << reelle << 5
        << QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                       QStringLiteral("D"), QStringLiteral("new")}
        << QList<double>{1, 2, 3, 4, 4.5} << QStringList{rapide, reelle, rapide, reelle, reelle};
    // No loaded time is larger than 5.0, so an equal time does not push out the entry at rank 5.
    QTest::newRow("equal to rank 5 is not inserted")
        << spread << 5.0 << reelle << 0 << fiveNames << spread << alternatingModes;
    QTest::newRow("above rank 5 is not inserted")
        << spread << 7.0 << reelle << 0 << fiveNames << spread << alternatingModes;
}

void TestRecordTable::triInsertsAtItsRank()
{
    QFETCH(QList<double>, loaded);
    QFETCH(double, time);
    QFETCH(QString, mode);
    QFETCH(int, rank);
    QFETCH(QStringList, names);
    QFETCH(QList<double>, timesToSave);
    QFETCH(QStringList, modes);

    RecordTable table = loadedTable(loaded, fiveNames, alternatingModes);
    const std::optional<int> inserted = table.tri({time, QStringLiteral("new"), today, mode});

    // tri returns an empty optional when nothing was inserted, which is compared here as 0.
    QCOMPARE(inserted.value_or(0), rank);
    QCOMPARE(namesOf(table), names);
    QCOMPARE(timesToSaveOf(table), timesToSave);
    QCOMPARE(modesOf(table), modes);
}

void TestRecordTable::equalTimesStackBelowEachOther()
{
    // A second time equal to the first one goes below it, once the first has been loaded back.
    RecordTable table = loadedTable({5, 5, 5, 5, 5}, fiveNames, alternatingModes);
    table.tri({2.0, QStringLiteral("first"), today, rapide});
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        // tri left the loaded times at 5. Without this step the second 2.0 would be compared with
        // five 5s and go to rank 1.
        table.rank(r).loadedTime = table.rank(r).timeToSave; // what the reload does
    }
    table.record_Valeur();
    // The loaded times are now 2, 5, 5, 5, 5. Rank 1 is not larger than 2.0, so the second entry
    // takes rank 2.
    QCOMPARE(table.tri({2.0, QStringLiteral("second"), today, rapide}).value_or(0), 2);
    QCOMPARE(namesOf(table),
             (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("A"),
                          QStringLiteral("B"), QStringLiteral("C")}));
}

void TestRecordTable::movedDatesBecomeTheirShownText()
{
    // French puts the day first with two digits, so a text made now differs from one made later in
    // the C locale.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    RecordTable table = loadedTable({1, 2, 3, 4, 5}, fiveNames, alternatingModes);
    table.rank(1).date = QDate(2003, 10, 9);
    table.rank(2).date = QDate(2004, 1, 2);
    // A moved date becomes the text shown for it, so the shown texts must be made from the new
    // dates before tri runs.
    table.record_Valeur();

    table.tri({1.5, QStringLiteral("new"), today, rapide});

    // Rank 1 is above the insertion and keeps its date value; rank 2 gets today as a date value;
    // the old rank 2 moves to rank 3 as the text shown for it in French.
    QCOMPARE(table.rank(1).date, RecordCell(QDate(2003, 10, 9)));
    // 1.5 falls between the loaded times 1 and 2, hence rank 2.
    QCOMPARE(table.rank(2).date, RecordCell(today));
    QCOMPARE(table.rank(3).date, RecordCell(QStringLiteral("02/01/2004")));
    QCOMPARE(table.rank(4).date, RecordCell(QString())); // a moved empty date is the empty text

    // A text stays as it is when the user's format changes; a date value follows it.
    QLocale::setDefault(QLocale::c());
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        table.rank(r).loadedTime = table.rank(r).timeToSave;
    }
    // Makes the shown texts again in the C locale. Rank 1 still holds a date value and changes its
    // look, while rank 3 holds a text and does not.
    table.record_Valeur();
    QCOMPARE(table.rank(1).shown.date,
             QLocale::c().toString(QDate(2003, 10, 9), QLocale::ShortFormat));
    QCOMPARE(table.rank(3).shown.date, QStringLiteral("02/01/2004"));
}

void TestRecordTable::triLeavesLoadedTimesAndShownTextsAlone()
{
    RecordTable table = loadedTable({1, 2, 3, 4, 5}, fiveNames, alternatingModes);
    // A full copy, taken before the insertion, to compare with afterwards.
    const RecordTable before = table;
    table.tri({0.5, QStringLiteral("new"), today, rapide});
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        // The loaded times stay the yardstick until the next load, even though the entry now at
        // rank 1 has a time to save of 0.5.
        QCOMPARE(table.rank(r).loadedTime, before.rank(r).loadedTime);
        QCOMPARE(table.rank(r).shown, before.rank(r).shown);
    }
}

void TestRecordTable::firstStartInsertsNothing()
{
    // Nothing loaded yet (empty times count as 0) and no time measured yet.
    RecordTable table;
    // Sets the times to save to 5 but leaves the loaded times empty, which is the state this test
    // needs.
    table.setDefaultEntries();
    const RecordTable before = table;
    // 0 is not larger than 0.0 at any rank, so nothing is inserted. A comparison with the times to
    // save would have put this entry at rank 1, as 5 is larger.
    QVERIFY(!table.tri({0.0, QString(), today, rapide}));
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        QCOMPARE(table.rank(r).name, before.rank(r).name);
        QCOMPARE(table.rank(r).timeToSave, std::optional<double>(5.0));
        QCOMPARE(table.rank(r).date, before.rank(r).date);
        QVERIFY(isEmptyCell(table.rank(r).mode));
    }
}

void TestRecordTable::shownTexts_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<std::optional<double>>("time");
    QTest::addColumn<RecordCell>("name");
    QTest::addColumn<RecordCell>("date");
    QTest::addColumn<ShownTexts>("shown");

    const QLocale french(QLocale::French, QLocale::France);
    // Times are shown with three decimals, rounded: 1.23456 becomes 1,235 with the decimal comma
    // of the locale.
    QTest::newRow("French") << french << std::optional<double>(1.23456)
                            << RecordCell(QStringLiteral("Zoé")) << RecordCell(QDate(2003, 10, 9))
                            << ShownTexts{QStringLiteral("1,235"), QStringLiteral("Zoé"),
                                          QStringLiteral("09/10/2003"), reelle};
    // 0.25 is padded to three decimals. The date is a text here, so the C locale does not rewrite
    // it.
    QTest::newRow("C") << QLocale::c() << std::optional<double>(0.25)
                       << RecordCell(QStringLiteral(" "))
                       << RecordCell(QStringLiteral("09/10/2003"))
                       << ShownTexts{QStringLiteral("0.250"), QStringLiteral(" "),
                                     QStringLiteral("09/10/2003"), reelle};
    // An empty time is shown as an empty text, not as 0.000.
    QTest::newRow("empty cells") << QLocale::c() << std::optional<double>() << RecordCell()
                                 << RecordCell()
                                 << ShownTexts{QString(), QString(), QString(), reelle};
    // A number in the name gets the decimal comma, but no padding and no mark between the
    // thousands, unlike the time, which is padded to 12,000.
    QTest::newRow("number where a text is expected")
        << french << std::optional<double>(12.0) << RecordCell(1234.5) << RecordCell()
        << ShownTexts{QStringLiteral("12,000"), QStringLiteral("1234,5"), QString(), reelle};
}

void TestRecordTable::shownTexts()
{
    QFETCH(QLocale, locale);
    QFETCH(std::optional<double>, time);
    QFETCH(RecordCell, name);
    QFETCH(RecordCell, date);
    QFETCH(ShownTexts, shown);

    // Must come before record_Valeur, which makes the texts in the locale that is the default at
    // that moment.
    QLocale::setDefault(locale);
    RecordTable table;
    // Only the loaded time is set, since the shown time comes from it and not from the time to
    // save.
    table.rank(4).loadedTime = time;
    table.rank(4).name = name;
    table.rank(4).date = date;
    table.rank(4).mode = reelle;
    table.record_Valeur();
    QCOMPARE(table.rank(4).shown, shown);
}

QTEST_MAIN(TestRecordTable)
#include "tst_recordtable.moc"
