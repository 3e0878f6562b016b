// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildProcess.h"
#include "FileHelpers.h"
#include "RecordsFile.h"
#include "RecordsTestTables.h"
#include "Scrambler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using namespace ubrin;
using namespace ubrin::testing;

// Runs RecordsFile against real files in a temporary folder that init() makes and cleanup()
// removes around each run of a test. A typical test puts bytes at recordsPath(), often scrambled
// with crypt_decrypt, loads them, saves one entry with sov_record, then compares the result code,
// the table in memory and what lies on the disk. Failures come from the file system itself
// (permissions, links, a write limit, some of them in a child process) or from FileCalls members
// replaced by lambdas that set errno. The thread through the tests is that a failed save leaves
// both the old file and the table as they were, and that content which did not read as records is
// kept aside before it is replaced.
class TestRecordsFile : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this pair around each test function, and around each row of a function that has
    // a _data slot, so no row sees the files of another.
    void init();
    void cleanup();

    void firstStartWritesTheDefaultEntries();
    // A slot named after a test with _data at the end is run by QtTest before it and fills its
    // rows. The two names must stay in step: rename one alone and the test runs without its rows.
    void loadsNeverWrite_data();
    void loadsNeverWrite();
    void saveWritesTheNewTableAndReadsItBack();
    void moreThanFiveLinesBecomeFive();
    void replacedFileIsReadAtTheNextLoad();
    void unreadableFileKeepsTheTable_data();
    void unreadableFileKeepsTheTable();
    void badContentKeepsWhatWasNotReached_data();
    void badContentKeepsWhatWasNotReached();
    void damagedFileNeverLocksTheTable_data();
    void damagedFileNeverLocksTheTable();
    void readsOnlyTheFirst64KiB();
    void failedSaveCanBeTriedAgain();
    void pathFollowsTheCurrentDirectory();
    void directoryWithoutWriteAccess();
    void shortWriteKeepsTheOldFile();
    void loadTakesOnlyWhatASaveCouldWrite_data();
    void loadTakesOnlyWhatASaveCouldWrite();
    void keptAsideNeverOverwritesAnEarlierCopy();
    void keptAsideAsACopyWithoutHardLinks_data();
    void keptAsideAsACopyWithoutHardLinks();
    void earlierFilesSaveByteForByte();
    void recordsThatCameBackAreNeverReplacedUnseen();
    void injectedFailuresKeepTheOldFile_data();
    void injectedFailuresKeepTheOldFile();
    void folderSyncFailureIsToldAfterTheSave();
    void protectedFilesNameTheirCause_data();
    void protectedFilesNameTheirCause();

private:
    // Dereferences m_dir, so it may be called only between init() and cleanup(). It gives a new
    // string each time, which stays usable after the file itself is removed or replaced.
    QString recordsPath() const { return m_dir->filePath(QStringLiteral("UbrinDta")); }

    // Optional so that one test object can own a series of folders: emplace() makes the next one,
    // and reset() destroys it, which removes the folder with its content.
    std::optional<QTemporaryDir> m_dir;
};

namespace {
// What one rank of a first start looks like in plain form: 13 bytes, so five of them make the 65
// bytes that several tests expect on the disk.
const QByteArray defaultLine("\"...\",5,\"\",\r\n");
// A fixed day rather than the real one, so that the date in the saved bytes can be written out in
// the expected values.
const QDate today(2024, 3, 7);

const QByteArray fiveLines = "\"A\",1,#2020-01-01#,\"Rapide\"\r\n"
                             "\"B\",2,#2020-01-02#,\"R\xE9"
                             "elle\"\r\n"
                             "\"C\",3,#2020-01-03#,\"Rapide\"\r\n"
                             "\"D\",4,#2020-01-04#,\"R\xE9"
                             "elle\"\r\n"
                             "\"E\",5,#2020-01-05#,\"Rapide\"\r\n";

// Ranks count from 1 in the table, while the returned list counts from 0: rank r is at index r -
// 1.
QStringList shownNamesOf(const RecordTable &table)
{
    QStringList names;
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        names << table.rank(r).shown.name;
    }
    return names;
}

// Used to prove that nothing was added or left behind, so it must miss nothing. Hidden brings in
// names that begin with a dot, and System brings in pipes and links whose target does not exist,
// which QDir leaves out otherwise.
QStringList everythingIn(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Calls symlink directly, which does not look at the target: a link to a file that does not exist
// is made just as well, and the dangling link rows depend on that.
bool makeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) ==
           0;
}

// A rank whose time was not loaded gives -1.0, a value none of the expected lists holds, so a
// comparison fails on it instead of taking an absent time for a real one.
QList<double> loadedTimesOf(const RecordTable &table)
{
    QList<double> times;
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        times << table.rank(r).loadedTime.value_or(-1.0);
    }
    return times;
}
} // namespace

void TestRecordsFile::init()
{
    // Number and date texts follow the default locale, which is shared by the whole process.
    // Setting it here undoes what a test such as the French one left behind.
    QLocale::setDefault(QLocale::c());
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestRecordsFile::cleanup()
{
    // Destroys the QTemporaryDir, which can delete its content only if the folders are writable
    // again; tests that take write access away give it back themselves.
    m_dir.reset();
}

// With no file at the path, a load writes five default lines and takes them as loaded.
void TestRecordsFile::firstStartWritesTheDefaultEntries()
{
    // Collects what the callback receives. It is captured by reference, so it is declared before
    // the RecordsFile that calls it and outlives it.
    QList<std::pair<int, ShownTexts>> handed;
    RecordsFile records(recordsPath(), [&handed](int rank, const ShownTexts &texts) {
        handed.append({rank, texts});
    });

    QCOMPARE(records.load_Record(), RecordsFile::LoadResult::DefaultSaved);

    const QByteArray onDisk = fileContent(recordsPath());
    QCOMPARE(onDisk.size(), 65);
    QVERIFY(onDisk != defaultLine.repeated(5)); // scrambled at rest
    // crypt_decrypt serves in both directions: applied to the plain lines it gives the file's
    // bytes, and applied to those it gives the lines back.
    QCOMPARE(crypt_decrypt(onDisk), defaultLine.repeated(5));

    const ShownTexts defaults{QStringLiteral("5.000"), QStringLiteral("..."), QString(), QString()};
    // Exactly one call for each rank, in the order 1 to 5, and none from the constructor: a
    // surplus call would make the count larger than rankCount.
    QCOMPARE(handed.size(), RecordTable::rankCount);
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        QCOMPARE(handed.at(r - 1).first, r);
        QCOMPARE(handed.at(r - 1).second, defaults);
        QCOMPARE(records.table().rank(r).loadedTime, std::optional<double>(5.0));
    }
}

// One row for each kind of content a load can meet. The garbage row gives its length, 7, because
// the bytes begin with a zero that would otherwise end the string at once. An empty file is a file
// all the same: unlike an absent one, it does not get the default entries.
void TestRecordsFile::loadsNeverWrite_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("records") << crypt_decrypt(fiveLines);
    QTest::newRow("left plain") << fiveLines;
    QTest::newRow("garbage") << QByteArray("\x00\xFF\x22\x0D\x0A\x2C\x80", 7).repeated(50);
    QTest::newRow("empty") << QByteArray();
}

void TestRecordsFile::loadsNeverWrite()
{
    QFETCH(QByteArray, content);
    QVERIFY(writeFileContent(recordsPath(), content));
    // A date far in the past shows a rewrite even when it puts back the same bytes, which
    // comparing the content alone would not.
    const QDateTime longAgo(QDate(2001, 2, 3), QTime(4, 5, 6));
    {
        // ReadWrite opens without cutting the file, and the time can be set only while it is open.
        // The inner block closes it before the first load.
        QFile file(recordsPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }

    RecordsFile records(recordsPath());
    records.load_Record();
    // The second load covers the case where the table already holds something when the file is
    // read again.
    records.load_Record();

    QCOMPARE(fileContent(recordsPath()), content);
    QCOMPARE(QFileInfo(recordsPath()).lastModified(), longAgo);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("UbrinDta")});
}

void TestRecordsFile::saveWritesTheNewTableAndReadsItBack()
{
    // French writes 0,875 and 08/03/2024, so this shows which parts follow the user's locale: the
    // shown texts do, while the time in the file keeps its point and a new entry's date its
    // #yyyy-MM-dd# form.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    RecordsFile records(recordsPath());
    records.load_Record();

    QVERIFY(
        records.sov_record({1.5, QStringLiteral("Bob, le 1er"), today, QStringLiteral("Réelle")})
            .ok());
    QCOMPARE(plainContentOf(recordsPath()), "\"Bob, le 1er\",1.5,#2024-03-07#,\"R\xE9"
                                            "elle\"\r\n" +
                                                defaultLine.repeated(4));
    // The new time goes in at rank 1, the four defaults below it move down one rank, and the one
    // that was at rank 5 drops out.
    QCOMPARE(loadedTimesOf(records.table()), (QList<double>{1.5, 5, 5, 5, 5}));

    // The first entry moves down: its date becomes the text shown for it, between quotes.
    QVERIFY(
        records.sov_record({0.875, QStringLiteral(" "), today.addDays(1), QStringLiteral("Rapide")})
            .ok());
    QCOMPARE(plainContentOf(recordsPath()), QByteArray("\" \",0.875,#2024-03-08#,\"Rapide\"\r\n"
                                                       "\"Bob, le 1er\",1.5,\"07/03/2024\",\"R\xE9"
                                                       "elle\"\r\n") +
                                                defaultLine.repeated(3));
    QCOMPARE(loadedTimesOf(records.table()), (QList<double>{0.875, 1.5, 5, 5, 5}));
    QCOMPARE(records.table().rank(1).shown,
             (ShownTexts{QStringLiteral("0,875"), QStringLiteral(" "), QStringLiteral("08/03/2024"),
                         QStringLiteral("Rapide")}));
}

// Seven lines are on the disk. F and G are beyond the table and do not spoil the result, which is
// Read and not ReadPartly. The new time 4.5 then falls between D at 4 and E at 5, so E drops out
// and the save writes five lines, the new one last.
void TestRecordsFile::moreThanFiveLinesBecomeFive()
{
    QVERIFY(writeFileContent(recordsPath(),
                             crypt_decrypt(QByteArray(fiveLines + "\"F\",6,,\r\n\"G\",7,,\r\n"))));
    RecordsFile records(recordsPath());
    QCOMPARE(records.load_Record(), RecordsFile::LoadResult::Read);
    QVERIFY(records.sov_record({4.5, QStringLiteral("new"), today, QStringLiteral("Rapide")}).ok());
    const QByteArray plain = plainContentOf(recordsPath());
    QCOMPARE(plain.count("\r\n"), 5);
    QVERIFY(plain.endsWith("\"new\",4.5,#2024-03-07#,\"Rapide\"\r\n"));
}

void TestRecordsFile::replacedFileIsReadAtTheNextLoad()
{
    // The first load finds no file and fills the table with defaults. The file is then replaced
    // from outside, and the second load must show its content rather than what is already in
    // memory.
    RecordsFile records(recordsPath());
    records.load_Record();
    QVERIFY(writeFileContent(recordsPath(), crypt_decrypt(fiveLines)));
    QCOMPARE(records.load_Record(), RecordsFile::LoadResult::Read);
    QCOMPARE(loadedTimesOf(records.table()), (QList<double>{1, 2, 3, 4, 5}));
    QCOMPARE(records.table().rank(2).shown.mode, QStringLiteral("Réelle"));
}

// Two things that can bear the file's name without being a regular file. Neither can be read as
// records, and each must give the same result.
void TestRecordsFile::unreadableFileKeepsTheTable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory") << QStringLiteral("directory");
    QTest::newRow("named pipe") << QStringLiteral("fifo");
}

void TestRecordsFile::unreadableFileKeepsTheTable()
{
    QFETCH(QString, kind);
    QVERIFY(writeFileContent(recordsPath(), crypt_decrypt(fiveLines)));
    RecordsFile records(recordsPath());
    records.load_Record();
    // Taken after a good load, so the table holds real records that the failed load could wrongly
    // clear or replace with defaults.
    const QStringList before = describeRanks(records.table());

    QVERIFY(QFile::remove(recordsPath()));
    if (kind == u"directory") {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("UbrinDta")));
    } else {
        QCOMPARE(mkfifo(QFile::encodeName(recordsPath()).constData(), 0600), 0);
    }

    // A pipe would block an open: the load must come back, keep the table, and store nothing.
    QCOMPARE(records.load_Record(), RecordsFile::LoadResult::Unreadable);
    QCOMPARE(describeRanks(records.table()), before);
    // Neither a directory nor a pipe counts as a file here, so this would fail if the load had put
    // default records in its place.
    QVERIFY(!QFileInfo(recordsPath()).isFile());
}

// ranksKept counts from the bottom: with the file cut after A and B, ranks 1 and 2 are read and
// the last 3 stay as they were. The noise row reads nothing, so all 5 stay. Its length is given
// because the bytes hold a zero.
void TestRecordsFile::badContentKeepsWhatWasNotReached_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<RecordsFile::LoadResult>("result");
    QTest::addColumn<int>("ranksKept");

    QTest::newRow("cut after two lines")
        << crypt_decrypt(fiveLines.left(fiveLines.indexOf("\"C\"")))
        << RecordsFile::LoadResult::ReadPartly << 3;
    QTest::newRow("noise") << QByteArray("\xFF\x00\x7F\x80", 4).repeated(1000)
                           << RecordsFile::LoadResult::ReadPartly << 5;
}

void TestRecordsFile::badContentKeepsWhatWasNotReached()
{
    QFETCH(QByteArray, content);
    QFETCH(RecordsFile::LoadResult, result);
    QFETCH(int, ranksKept);

    RecordsFile records(recordsPath());
    records.load_Record(); // the default entries
    const QStringList before = describeRanks(records.table());

    QVERIFY(writeFileContent(recordsPath(), content));
    QCOMPARE(records.load_Record(), result);
    const QStringList after = describeRanks(records.table());
    // Only the tail is compared: for ranksKept 3, mid(5 - 3) begins at index 2, which is rank 3.
    // The ranks above may have changed, and it is right that they did.
    QCOMPARE(after.mid(RecordTable::rankCount - ranksKept),
             before.mid(RecordTable::rankCount - ranksKept));
    QCOMPARE(fileContent(recordsPath()), content);
}

// Rows where some rank has no usable time. A rank left without one would compare with nothing and
// could never be beaten, so 5 is expected in its place: the file cut after B gives 1, 2, 5, 5, 5.
// In the last row only the name is bad, and the time beside it, 0.3, still counts.
void TestRecordsFile::damagedFileNeverLocksTheTable_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QList<double>>("times");

    const QByteArray fourLines = "\"A\",1,,\r\n\"B\",2,,\r\n\"C\",3,,\r\n\"D\",4,,\r\n";
    QTest::newRow("no time at rank 5") << fourLines + "\"E\",,,\r\n"
                                       << QList<double>{1, 2, 3, 4, 5};
    QTest::newRow("a date as time at rank 5") << fourLines + "\"E\",#2003-10-09#,,\r\n"
                                              << QList<double>{1, 2, 3, 4, 5};
    QTest::newRow("cut after two lines")
        << fourLines.left(fourLines.indexOf("\"C\"")) << QList<double>{1, 2, 5, 5, 5};
    QTest::newRow("a name without quotes at rank 1")
        << "Bob,0.3,,\r\n" + fourLines.mid(fourLines.indexOf("\"B\"")) + "\"E\",5,,\r\n"
        << QList<double>{0.3, 2, 3, 4, 5};
}

void TestRecordsFile::damagedFileNeverLocksTheTable()
{
    QFETCH(QByteArray, plain);
    QFETCH(QList<double>, times);

    // The first load of a run, when every cell is still empty.
    QVERIFY(writeFileContent(recordsPath(), crypt_decrypt(plain)));
    RecordsFile records(recordsPath());
    QCOMPARE(records.load_Record(), RecordsFile::LoadResult::ReadPartly);
    QCOMPARE(loadedTimesOf(records.table()), times);

    // A time below rank 5 gets in, and the damaged file is replaced by five whole lines.
    QVERIFY(records.sov_record({4.5, QStringLiteral("new"), today, QStringLiteral("Rapide")}).ok());
    const QByteArray saved = plainContentOf(recordsPath());
    QCOMPARE(saved.count("\r\n"), 5);
    // Looks for the line anywhere, because its rank depends on the row: 4.5 lands at rank 5 after
    // 1, 2, 3, 4 but at rank 3 where the file was cut after two lines.
    QVERIFY2(saved.contains("\"new\",4.5,#2024-03-07#,\"Rapide\"\r\n"), saved.constData());
}

// Both contents go beyond what a load takes in. They differ in where the useful part lies: across
// the 65,536 byte limit in the first, wholly before it in the second.
void TestRecordsFile::readsOnlyTheFirst64KiB()
{
    RecordsFile records(recordsPath());
    records.load_Record();
    const QStringList before = describeRanks(records.table());

    // A name whose closing quote lies past 64 KiB is never seen closed.
    const QByteArray longName = '"' + QByteArray(70000, 'a') + "\",1,,\r\n";
    QVERIFY(writeFileContent(recordsPath(), crypt_decrypt(QByteArray(longName + fiveLines))));
    QCOMPARE(records.load_Record(), RecordsFile::LoadResult::ReadPartly);
    QCOMPARE(describeRanks(records.table()), before);

    // Records followed by a large tail read normally.
    QVERIFY(writeFileContent(recordsPath(),
                             crypt_decrypt(QByteArray(fiveLines + QByteArray(1 << 20, 'x')))));
    QCOMPARE(records.load_Record(), RecordsFile::LoadResult::Read);
    QCOMPARE(loadedTimesOf(records.table()), (QList<double>{1, 2, 3, 4, 5}));
}

void TestRecordsFile::failedSaveCanBeTriedAgain()
{
    // The file lies in a folder that disappears for a while.
    QDir dir(m_dir->path());
    QVERIFY(dir.mkdir(QStringLiteral("sub")));
    // The path goes through "sub", so renaming that folder makes the save fail without touching
    // the file's own bytes, and renaming it back restores everything.
    const QString path = dir.filePath(QStringLiteral("sub/UbrinDta"));
    QVERIFY(writeFileContent(path, crypt_decrypt(fiveLines)));
    RecordsFile records(path);
    records.load_Record();
    const QStringList before = describeRanks(records.table());
    const NewRecord entry{2.5, QStringLiteral("Zoé"), today, QStringLiteral("Rapide")};

    QVERIFY(dir.rename(QStringLiteral("sub"), QStringLiteral("away")));
    const SaveOutcome failed = records.sov_record(entry);
    // The failure comes when the new file is to be made, before any byte is written, and the
    // outcome carries the path so that the message can name it.
    QCOMPARE(failed.failure, SaveOutcome::Failure::Create);
    QCOMPARE(failed.filePath, path);
    const QString message = saveFailureMessage(failed);
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("impossible de créer")), qPrintable(message));
    // The entry must not stay in memory after a failed save, or the second attempt would insert it
    // twice.
    QCOMPARE(describeRanks(records.table()), before);

    QVERIFY(dir.rename(QStringLiteral("away"), QStringLiteral("sub")));
    QVERIFY(records.sov_record(entry).ok());
    // Stored once: the modes moved one rank, not two.
    QCOMPARE(
        modesOf(records.table()),
        (QStringList{QStringLiteral("Rapide"), QStringLiteral("Réelle"), QStringLiteral("Rapide"),
                     QStringLiteral("Rapide"), QStringLiteral("Réelle")}));
    // 2.5 goes in after B, C and D move down to ranks 4 and 5, and E drops out. An insertion left
    // over from the failed attempt would show as 1, 2, 2.5, 2.5, 3.
    QCOMPARE(loadedTimesOf(records.table()), (QList<double>{1, 2, 2.5, 3, 4}));
}

// The default name is relative. One object is loaded from two folders in turn, and a file of its
// own must appear in each, so the path is worked out at each load and not fixed when the object is
// built.
void TestRecordsFile::pathFollowsTheCurrentDirectory()
{
    // The current directory belongs to the whole process. It is put back before the comparisons,
    // since a failing one leaves the function at once and later tests would run from a folder that
    // has been removed.
    const QString home = QDir::currentPath();
    QDir dir(m_dir->path());
    QVERIFY(dir.mkdir(QStringLiteral("a")) && dir.mkdir(QStringLiteral("b")));
    RecordsFile records(QString::fromUtf16(defaultRecordsFileName));

    QVERIFY(QDir::setCurrent(dir.filePath(QStringLiteral("a"))));
    records.load_Record();
    QVERIFY(QDir::setCurrent(dir.filePath(QStringLiteral("b"))));
    records.load_Record();
    QVERIFY(QDir::setCurrent(home));

    QCOMPARE(fileContent(dir.filePath(QStringLiteral("a/UbrinDta"))).size(), 65);
    QCOMPARE(fileContent(dir.filePath(QStringLiteral("b/UbrinDta"))).size(), 65);
}

void TestRecordsFile::directoryWithoutWriteAccess()
{
    QDir dir(m_dir->path());
    QVERIFY(dir.mkdir(QStringLiteral("kept")) && dir.mkdir(QStringLiteral("empty")));
    const QString kept = dir.filePath(QStringLiteral("kept/UbrinDta"));
    const QString missing = dir.filePath(QStringLiteral("empty/UbrinDta"));
    QVERIFY(writeFileContent(kept, crypt_decrypt(fiveLines)));
    const QByteArray keptBytes = fileContent(kept);
    // Readable by everyone, writable by the owner only: the child runs as someone else (or, when
    // the test itself is not root, the folders lose their write bit).
    const mode_t folderMode = runsAsRoot() ? 0755 : 0555;
    for (const QString &folder : {m_dir->path(), dir.filePath(QStringLiteral("empty"))}) {
        // A QTemporaryDir is made for its owner alone, so a child running as another user could
        // not even pass through it to reach the two folders inside.
        QCOMPARE(chmod(QFile::encodeName(folder).constData(), 0755), 0);
    }
    QCOMPARE(chmod(QFile::encodeName(dir.filePath(QStringLiteral("kept"))).constData(), folderMode),
             0);
    QCOMPARE(
        chmod(QFile::encodeName(dir.filePath(QStringLiteral("empty"))).constData(), folderMode), 0);

    // The child tells its result by exit code only, so each check has its own number, 1 to 6, and
    // the number names the step that failed. The table and files it works on are its own copies or
    // on the disk; what it changes in memory does not come back to the parent.
    const int code = runInChild(
        [&] {
            RecordsFile records(kept);
            if (records.load_Record() != RecordsFile::LoadResult::Read) {
                return 1;
            }
            const SaveOutcome outcome =
                records.sov_record({0.5, QStringLiteral("Zoé"), today, QStringLiteral("Rapide")});
            if (outcome.ok() || outcome.failure != SaveOutcome::Failure::Create) {
                return 2;
            }
            if (!saveFailureMessage(outcome).contains(kept) || outcome.detail.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(saveFailureMessage(outcome)));
                return 3;
            }
            // The time 0.5 would have taken rank 1, so the list still reading 1 to 5 shows that
            // the refused entry was taken out again or never put in.
            if (loadedTimesOf(records.table()) != QList<double>{1, 2, 3, 4, 5}) {
                return 4;
            }
            // A first start in such a folder: the defaults stay in memory, nothing is loaded,
            // and every load tries again.
            RecordsFile fresh(missing);
            // The second turn makes sure that a failed first start is not remembered as done: the
            // same result must come again instead of a table that counts as loaded.
            for (int attempt = 0; attempt < 2; ++attempt) {
                if (fresh.load_Record() != RecordsFile::LoadResult::DefaultSaveFailed) {
                    return 5;
                }
            }
            const RecordRank &rank = fresh.table().rank(3);
            // The default is ready to be saved, 5.0 and "...", while loadedTime stays empty
            // because nothing reached the disk. After a successful first start loadedTime holds
            // 5.0 as well.
            if (rank.loadedTime || rank.timeToSave != 5.0 || rank.name != RecordCell(u"..."_qs)) {
                return 6;
            }
            return 0;
        },
        true);
    QCOMPARE(code, 0);
    QCOMPARE(fileContent(kept), keptBytes);
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("kept"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("UbrinDta")});

    // The write bits come back for two reasons: the load below has to succeed in the same folder
    // that refused it before, and the temporary folder has to be removable afterwards.
    QCOMPARE(chmod(QFile::encodeName(dir.filePath(QStringLiteral("empty"))).constData(), 0755), 0);
    QCOMPARE(chmod(QFile::encodeName(dir.filePath(QStringLiteral("kept"))).constData(), 0755), 0);
    RecordsFile later(missing);
    QCOMPARE(later.load_Record(), RecordsFile::LoadResult::DefaultSaved);
}

void TestRecordsFile::shortWriteKeepsTheOldFile()
{
    QVERIFY(writeFileContent(recordsPath(), crypt_decrypt(fiveLines)));
    const QByteArray before = fileContent(recordsPath());
    const QString path = recordsPath();

    // Writes stop after 40 bytes, well inside the new file: a save that trusted commit() alone
    // would replace the records with a cut file.
    const int code = runInChild(
        [&path] {
            RecordsFile records(path);
            if (records.load_Record() != RecordsFile::LoadResult::Read) {
                return 1;
            }
            const SaveOutcome outcome =
                records.sov_record({0.5, QStringLiteral("Zoé"), today, QStringLiteral("Rapide")});
            if (outcome.failure != SaveOutcome::Failure::Write) {
                std::fprintf(stderr, "failure %d: %s\n", static_cast<int>(outcome.failure),
                             qPrintable(outcome.detail));
                return 2;
            }
            return 0;
        },
        false, 40);
    QCOMPARE(code, 0);
    QCOMPARE(fileContent(recordsPath()), before);
    // Hidden files are listed too, so a half-written new file that stayed behind under another
    // name would be seen.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("UbrinDta")});
}

// Each row gives a form of file, what a first load makes of it, and what the next save does. Two
// columns are easily confused: result tells how the content read, keptAside whether the save must
// put the old content in safety. The plain copy shows that they differ: all its times are read,
// yet it is kept aside.
void TestRecordsFile::loadTakesOnlyWhatASaveCouldWrite_data()
{
    QTest::addColumn<QString>("form");
    // The file's bytes, or those of the link's target.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<RecordsFile::LoadResult>("result");
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<SaveOutcome::Failure>("saved");
    QTest::addColumn<bool>("keptAside");

    const QByteArray fourLines = "\"A\",1,#2020-01-01#,\"Rapide\"\r\n\"B\",2,,\r\n\"C\",3,,\r\n"
                                 "\"D\",4,,\r\n";
    const QList<double> oneToFive{1, 2, 3, 4, 5};
    const QStringList letters{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs, u"E"_qs};
    using Failure = SaveOutcome::Failure;
    using Result = RecordsFile::LoadResult;
    // Times that are zero, negative or too small to be a reaction. Each is refused and 5 stands in
    // at rank 5, while the other four ranks and all five names are still taken. Without this, a
    // rank holding 0 or -1 could not be beaten.
    for (const char *time : {"-1", "0", "-0", "1e-9", "-2.5", "4.9e-324"}) {
        QTest::addRow("rank-5 time %s", time)
            << u"file"_qs << crypt_decrypt(QByteArray(fourLines + "\"E\"," + time + ",\"\",\r\n"))
            << Result::ReadPartly << oneToFive << letters << Failure::None << true;
    }
    QTest::newRow("records") << u"file"_qs << crypt_decrypt(fiveLines) << Result::Read << oneToFive
                             << letters << Failure::None << false;
    QTest::newRow("plain copy") << u"file"_qs << fiveLines << Result::ReadPlain << oneToFive
                                << letters << Failure::None << true;
    QTest::newRow("link to a records file")
        << u"link"_qs << crypt_decrypt(fiveLines) << Result::Read << oneToFive << letters
        << Failure::None << false;
    // Nothing is read from such a text: the times become 5 but the names stay empty. With the
    // dangling link below there is no content at all, and the full default entries, with "..." as
    // name, stand in.
    QTest::newRow("link to a text file")
        << u"link"_qs << QByteArray("Courses : pain, lait\n") << Result::ReadPartly
        << QList<double>(5, 5.0) << QStringList(5, QString()) << Failure::None << true;
    QTest::newRow("dangling link")
        << u"dangling link"_qs << QByteArray() << Result::Unreadable << QList<double>(5, 5.0)
        << QStringList(5, u"..."_qs) << Failure::DanglingLink << false;
}

void TestRecordsFile::loadTakesOnlyWhatASaveCouldWrite()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, content);
    QFETCH(RecordsFile::LoadResult, result);
    QFETCH(QList<double>, times);
    QFETCH(QStringList, names);
    QFETCH(SaveOutcome::Failure, saved);
    QFETCH(bool, keptAside);

    // A link points into a folder of its own, as to a disk the user keeps the file on.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("ailleurs")));
    const QString target = m_dir->filePath(QStringLiteral("ailleurs/UbrinDta"));
    if (form == u"file") {
        QVERIFY(writeFileContent(recordsPath(), content));
    } else {
        // The target is written only for the plain link form. For the dangling link the first half
        // of the condition is true, so nothing is written and the link made next points to
        // nothing.
        QVERIFY(form != u"link" || writeFileContent(target, content));
        QVERIFY(makeLink(target, recordsPath()));
    }
    // Taken before the first load and compared right after it, which proves that loading neither
    // creates, renames nor removes anything, whatever the form.
    const QStringList before = everythingIn(m_dir->path());

    // The first load of a run.
    RecordsFile records(recordsPath());
    QCOMPARE(records.load_Record(), result);
    QCOMPARE(loadedTimesOf(records.table()), times);
    QCOMPARE(shownNamesOf(records.table()), names);
    QCOMPARE(everythingIn(m_dir->path()), before);
    // Even the last rank must leave room for the entry saved below at 0.001. The dereference holds
    // because the comparison of times above would have failed on an empty one.
    QVERIFY(*records.table().rank(5).loadedTime > 0.001);

    // The quickest reaction gets in, and its save keeps aside what did not read as records.
    const SaveOutcome outcome =
        records.sov_record({0.001, QStringLiteral("Éclair"), today, QStringLiteral("Rapide")});
    QCOMPARE(outcome.failure, saved);
    const QString aside = recordsPath() + u".illisible";
    if (keptAside) {
        QCOMPARE(outcome.keptAside, aside);
        QCOMPARE(fileContent(aside), content);
        QVERIFY2(saveNoticeMessage(outcome).contains(aside),
                 qPrintable(saveNoticeMessage(outcome)));
    } else {
        QVERIFY(outcome.keptAside.isEmpty());
        // exists() follows links, so it says no for a link whose target is gone. The second half
        // is needed to rule out that a dangling link itself was moved aside.
        QVERIFY(!QFileInfo(aside).exists() && !QFileInfo(aside).isSymLink());
        QVERIFY(saveNoticeMessage(outcome).isEmpty());
    }
    if (form == u"link") {
        // Written through the link only into a records file; anything else is left alone,
        // the link kept aside itself.
        QCOMPARE(QFileInfo(recordsPath()).isSymLink(), !keptAside);
        QCOMPARE(QFileInfo(aside).isSymLink(), keptAside);
        if (keptAside) {
            QCOMPARE(fileContent(target), content);
        }
        // The new file is first written under another name, and for a link that may happen in the
        // target's folder. Only UbrinDta may be left there.
        QCOMPARE(everythingIn(QFileInfo(target).path()), QStringList{u"UbrinDta"_qs});
    }
    if (saved != SaveOutcome::Failure::None) {
        // Never followed to create a file.
        QVERIFY(QFileInfo(recordsPath()).isSymLink());
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY2(saveFailureMessage(outcome).contains(target),
                 qPrintable(saveFailureMessage(outcome)));
        QCOMPARE(everythingIn(m_dir->path()), before);
        // Nothing was saved in this case, so there is no file to read back, and the checks below
        // would not apply.
        return;
    }
    QCOMPARE(records.table().rank(1).loadedTime, std::optional<double>(0.001));
    // Decodes the written bytes into a fresh table, so the comparison rests on the disk alone and
    // not on what the first table remembers.
    RecordTable reread;
    const QByteArray written = fileContent(recordsPath());
    QVERIFY(decodeRecordsFile(written, reread).wellFormed);
    QCOMPARE(describeRanks(reread), describeRanks(records.table()));
}

// The names .illisible and .illisible.1 are taken by two earlier copies. The save goes on to the
// first free one, .illisible.2, and leaves the two others with their content.
void TestRecordsFile::keptAsideNeverOverwritesAnEarlierCopy()
{
    const QByteArray text("Ceci n'est pas un fichier de records.\n");
    QVERIFY(writeFileContent(recordsPath(), text));
    QVERIFY(writeFileContent(recordsPath() + u".illisible", "premier"));
    QVERIFY(writeFileContent(recordsPath() + u".illisible.1", "second"));
    RecordsFile records(recordsPath());
    QCOMPARE(records.load_Record(), RecordsFile::LoadResult::ReadPartly);

    const SaveOutcome first =
        records.sov_record({1.5, QStringLiteral("Zoé"), today, QStringLiteral("Rapide")});
    QVERIFY(first.ok());
    QCOMPARE(first.keptAside, recordsPath() + u".illisible.2");
    QCOMPARE(fileContent(recordsPath() + u".illisible"), QByteArray("premier"));
    QCOMPARE(fileContent(recordsPath() + u".illisible.1"), QByteArray("second"));
    QCOMPARE(fileContent(recordsPath() + u".illisible.2"), text);
    const QString notice = saveNoticeMessage(first);
    QVERIFY2(notice.startsWith(u"Le fichier « " + recordsPath() + u" » ne se lisait pas"),
             qPrintable(notice));

    // Told once: from then on the file is a records file.
    const SaveOutcome second =
        records.sov_record({1.25, QStringLiteral("Lu"), today, QStringLiteral("Rapide")});
    QVERIFY(second.ok());
    QVERIFY(second.keptAside.isEmpty());
    QVERIFY(saveNoticeMessage(second).isEmpty());
    QCOMPARE(everythingIn(m_dir->path()),
             (QStringList{u"UbrinDta"_qs, u"UbrinDta.illisible"_qs, u"UbrinDta.illisible.1"_qs,
                          u"UbrinDta.illisible.2"_qs}));
}

// For a damaged file its content has to be copied. For a link it is the link that is kept aside,
// and the text it points to stays where it is.
void TestRecordsFile::keptAsideAsACopyWithoutHardLinks_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("damaged file") << false;
    QTest::newRow("link to a text file") << true;
}

void TestRecordsFile::keptAsideAsACopyWithoutHardLinks()
{
    QFETCH(bool, link);
    // A file system without hard links (or a file of another owner where they are protected).
    const QByteArray text = QByteArray("pas des records\n").repeated(10000);
    const QString notes = m_dir->filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeFileContent(link ? notes : recordsPath(), text));
    QVERIFY(!link || makeLink(notes, recordsPath()));
    RecordsFile records(recordsPath());
    records.load_Record();
    // Set after the load, so that the save alone meets the refusal to make a hard link and has to
    // find another way.
    records.setFileCalls(withoutHardLinks());
    QVERIFY(QFile::setPermissions(link ? notes : recordsPath(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // Read before the save, because afterwards this path names the new file. A mode of 0640 is
    // unlikely to come about by default, so finding it on the copy shows that it was carried over.
    const QFile::Permissions permissions = QFileInfo(recordsPath()).permissions();

    const SaveOutcome outcome =
        records.sov_record({0.5, QStringLiteral("Zoé"), today, QStringLiteral("Rapide")});
    QVERIFY2(outcome.ok(), qPrintable(saveFailureMessage(outcome)));
    const QString aside = recordsPath() + u".illisible";
    QCOMPARE(outcome.keptAside, aside);
    QCOMPARE(QFileInfo(aside).isSymLink(), link);
    QCOMPARE(fileContent(aside), text);
    QCOMPARE(QFileInfo(aside).permissions(), permissions);
    QVERIFY(plainContentOf(recordsPath()).startsWith("\"Zo\xE9\",0.5,"));
}

// Loads and saves must be exact inverses for these files. A cell read as one type and written as
// another, such as the date kept as quoted text, would change bytes that the user never touched.
void TestRecordsFile::earlierFilesSaveByteForByte()
{
    // The line format has not changed since the first version: a first start's defaults, and
    // entries with every kind of cell, a moved date as a text among them.
    const QByteArray withMovedDate = "\"Bob, le 1er\",0.123456,\"07/03/2024\",\"R\xE9"
                                     "elle\"\r\n\" \",1.5,#2024-03-08#,\"Rapide\"\r\n" +
                                     defaultLine.repeated(3);
    for (const QByteArray &plain : {defaultLine.repeated(5), fiveLines, withMovedDate}) {
        const QByteArray onDisk = crypt_decrypt(plain);
        QVERIFY(writeFileContent(recordsPath(), onDisk));
        RecordsFile records(recordsPath());
        QCOMPARE(records.load_Record(), RecordsFile::LoadResult::Read);
        QCOMPARE(fileContent(recordsPath()), onDisk);
        // A time that beats nothing: the save writes the table as it was loaded.
        const SaveOutcome outcome =
            records.sov_record({9.0, QStringLiteral("x"), today, QStringLiteral("Rapide")});
        QVERIFY(outcome.ok());
        QVERIFY(outcome.keptAside.isEmpty());
        QCOMPARE(fileContent(recordsPath()), onDisk);
        QCOMPARE(everythingIn(m_dir->path()), QStringList{u"UbrinDta"_qs});
    }
}

// No load is called between the two saves, so the second one has to notice by itself that the file
// can be read now. Working from the defaults in memory, it would have put 2.5 at rank 1, followed
// by four times of 5, and written that over the user's five records.
void TestRecordsFile::recordsThatCameBackAreNeverReplacedUnseen()
{
    // The link's disk is away at the load: the default entries stand in.
    const QString target = m_dir->filePath(QStringLiteral("disque/UbrinDta"));
    QVERIFY(makeLink(target, recordsPath()));
    RecordsFile records(recordsPath());
    QCOMPARE(records.load_Record(), RecordsFile::LoadResult::Unreadable);
    const NewRecord entry{2.5, QStringLiteral("Zoé"), today, QStringLiteral("Rapide")};
    QCOMPARE(records.sov_record(entry).failure, SaveOutcome::Failure::DanglingLink);

    // It is plugged in while the name dialog waits: OK stores the time among its records.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("disque")));
    QVERIFY(writeFileContent(target, crypt_decrypt(fiveLines)));
    QVERIFY(records.sov_record(entry).ok());
    QCOMPARE(loadedTimesOf(records.table()), (QList<double>{1, 2, 2.5, 3, 4}));
    QCOMPARE(shownNamesOf(records.table()),
             (QStringList{u"A"_qs, u"B"_qs, u"Zoé"_qs, u"C"_qs, u"D"_qs}));
    // The link is still there: the save went through it to the target, and did not put a plain
    // file in its place.
    QVERIFY(QFileInfo(recordsPath()).isSymLink());
}

// call names the one FileCalls member to replace, error the errno it sets, and cause the words the
// message must use for it. damaged chooses the old content, which decides whether the save has to
// keep a copy aside before it renames.
void TestRecordsFile::injectedFailuresKeepTheOldFile_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<SaveOutcome::Failure>("failure");
    QTest::addColumn<QString>("cause");

    using Failure = SaveOutcome::Failure;
    QTest::newRow("sync fails") << u"fdatasync"_qs << EIO << false << Failure::Sync
                                << u"erreur d'entrée-sortie"_qs;
    QTest::newRow("disk full while writing")
        << u"write"_qs << ENOSPC << false << Failure::Write << u"disque plein"_qs;
    QTest::newRow("quota reached at close")
        << u"close"_qs << EDQUOT << false << Failure::Write << u"quota"_qs;
    QTest::newRow("rename refused")
        << u"rename"_qs << EACCES << false << Failure::Replace << u"accès refusé"_qs;
    QTest::newRow("sync fails over a damaged file")
        << u"fdatasync"_qs << EIO << true << Failure::Sync << u"erreur d'entrée-sortie"_qs;
    // The copy aside exists by the time the rename is refused, so it has to be taken away again:
    // the test expects UbrinDta to be alone in its folder afterwards.
    QTest::newRow("rename refused once the damaged file is kept aside")
        << u"rename"_qs << EBUSY << true << Failure::Replace << u"fichier occupé"_qs;
    // A refused link is fatal here only if no other way to keep the content works either. The save
    // then stops rather than replace something it could not keep.
    QTest::newRow("no copy of the damaged file can be kept")
        << u"link"_qs << EACCES << true << Failure::KeepAside << u"accès refusé"_qs;
}

void TestRecordsFile::injectedFailuresKeepTheOldFile()
{
    QFETCH(QString, call);
    QFETCH(int, error);
    QFETCH(bool, damaged);
    QFETCH(SaveOutcome::Failure, failure);
    QFETCH(QString, cause);

    const QByteArray old = damaged ? QByteArray("pas des records") : crypt_decrypt(fiveLines);
    QVERIFY(writeFileContent(recordsPath(), old));
    RecordsFile records(recordsPath());
    records.load_Record();
    const QStringList before = describeRanks(records.table());

    // Starts from the real calls, so that one member alone fails and the save reaches that point
    // by the same path as on a healthy disk.
    FileCalls calls = FileCalls::system();
    if (call == u"write") {
        calls.write = [error](int, const void *, size_t) -> ssize_t {
            errno = error;
            return -1;
        };
    } else if (call == u"fdatasync") {
        calls.fdatasync = [error](int) {
            errno = error;
            return -1;
        };
    } else if (call == u"close") {
        // Closes the descriptor for real before it reports the error, as nothing else would close
        // it. errno is set after that, since close could change it.
        calls.close = [error](int fd) {
            ::close(fd);
            errno = error;
            return -1;
        };
    } else if (call == u"rename") {
        calls.rename = [error](const char *, const char *) {
            errno = error;
            return -1;
        };
    } else {
        calls.link = [error](const char *, const char *) {
            errno = error;
            return -1;
        };
    }
    // Set after the load, so that the failure strikes the save and not the reading of the file.
    records.setFileCalls(calls);
    const NewRecord entry{0.5, QStringLiteral("Zoé"), today, QStringLiteral("Rapide")};
    const SaveOutcome outcome = records.sov_record(entry);
    QCOMPARE(outcome.failure, failure);
    const QString message = saveFailureMessage(outcome);
    QVERIFY2(message.contains(recordsPath()) && message.contains(cause), qPrintable(message));
    // Besides the cause, the message must tell the user that the records did not change, and the
    // three comparisons below check that this is true of the file, the folder and the table.
    QVERIFY2(message.contains(u"n'ont pas changé"), qPrintable(message));
    QCOMPARE(fileContent(recordsPath()), old);
    QCOMPARE(everythingIn(m_dir->path()), QStringList{u"UbrinDta"_qs});
    QCOMPARE(describeRanks(records.table()), before);

    // Once the cause is gone, the same save goes through, once.
    records.setFileCalls(FileCalls::system());
    const SaveOutcome retried = records.sov_record(entry);
    QVERIFY(retried.ok());
    // Only a damaged file is kept aside. The condition turns both ways: a copy must be reported
    // for it, and none for a good one.
    QCOMPARE(retried.keptAside.isEmpty(), !damaged);
    // Zoé twice would mean that the failed attempt had stayed in the table.
    QCOMPARE(shownNamesOf(records.table()).count(u"Zoé"_qs), 1);
}

// This sync comes after the rename, when the old file is already replaced. Reporting a failed save
// would be untrue, so the outcome is ok() and the trouble is told by saveNoticeMessage instead of
// saveFailureMessage.
void TestRecordsFile::folderSyncFailureIsToldAfterTheSave()
{
    RecordsFile records(recordsPath());
    records.load_Record();
    FileCalls calls = FileCalls::system();
    calls.fsyncFolder = [](int) {
        errno = EIO;
        return -1;
    };
    records.setFileCalls(calls);
    // The new file has its name by then: the save stands, and the user hears of the disk.
    const SaveOutcome outcome =
        records.sov_record({0.5, QStringLiteral("Zoé"), today, QStringLiteral("Rapide")});
    QVERIFY(outcome.ok());
    QVERIFY(plainContentOf(recordsPath()).startsWith("\"Zo\xE9\",0.5,"));
    const QString notice = saveNoticeMessage(outcome);
    QVERIFY2(notice.contains(m_dir->path()) && notice.contains(u"erreur d'entrée-sortie"),
             qPrintable(notice));
}

// Two kinds of protection that need different advice. said lists words the message must hold, all
// of them, and notSaid words that belong to the other cause and must not appear.
void TestRecordsFile::protectedFilesNameTheirCause_data()
{
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<SaveOutcome::Failure>("failure");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QString>("notSaid");

    // A rename needs write access to the folder, not to the file it replaces, so the system would
    // let this save through. The refusal has to come from the save itself, out of respect for the
    // file's protection.
    QTest::newRow("read-only file in a writable folder")
        << false << true << SaveOutcome::Failure::ReadOnly
        << QStringList{u"le fichier est protégé en écriture"_qs} << u"impossible de créer"_qs;
    // Atomic saves only: a file is never rewritten in place, where an interruption would leave
    // it half old, half new.
    QTest::newRow("writable file in a read-only folder")
        << true << false << SaveOutcome::Failure::Create
        << QStringList{u"impossible de créer un nouveau fichier dans le dossier"_qs,
                       u"accès refusé"_qs, u"jamais réécrit sur place"_qs}
        << u"protégé"_qs;
}

void TestRecordsFile::protectedFilesNameTheirCause()
{
    QFETCH(bool, fileWritable);
    QFETCH(bool, folderWritable);
    QFETCH(SaveOutcome::Failure, failure);
    QFETCH(QStringList, said);
    QFETCH(QString, notSaid);

    const QString path = recordsPath();
    QVERIFY(writeFileContent(path, crypt_decrypt(fiveLines)));
    const QByteArray before = fileContent(path);
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(m_dir->path());
    if (runsAsRoot()) {
        // The child runs as nobody, who may write only what it owns.
        QCOMPARE(chmod(file.constData(), 0644), 0);
        QCOMPARE(chmod(folder.constData(), 0755), 0);
        // 65534 is the user the child runs as. Given to that user, the file or folder is writable
        // through its owner bit; left to root, the same modes 0644 and 0755 let the child read but
        // not write.
        QVERIFY(!fileWritable || chown(file.constData(), 65534, 65534) == 0);
        QVERIFY(!folderWritable || chown(folder.constData(), 65534, 65534) == 0);
    } else {
        // Without root there is no other user to change to, so the write bit itself is taken away.
        QCOMPARE(chmod(file.constData(), fileWritable ? 0644 : 0444), 0);
        QCOMPARE(chmod(folder.constData(), folderWritable ? 0755 : 0555), 0);
    }

    const int code = runInChild(
        [&] {
            RecordsFile records(path);
            if (records.load_Record() != RecordsFile::LoadResult::Read) {
                return 1;
            }
            const SaveOutcome outcome =
                records.sov_record({0.5, QStringLiteral("Zoé"), today, QStringLiteral("Rapide")});
            const QString message = saveFailureMessage(outcome);
            std::fprintf(stderr, "%s\n", qUtf8Printable(message));
            if (outcome.failure != failure) {
                return 2;
            }
            for (const QString &words : said) {
                if (!message.contains(words)) {
                    return 3;
                }
            }
            // 4 stands for two faults of the message: words of the wrong cause, or no path. The
            // message printed to stderr above tells which.
            return message.contains(notSaid) || !message.contains(path) ? 4 : 0;
        },
        true);
    // Comes before the comparisons, because a failing QCOMPARE leaves the function at once, and a
    // folder still without its write bit could not be emptied by cleanup().
    QCOMPARE(chmod(folder.constData(), 0755), 0);
    QCOMPARE(code, 0);
    QCOMPARE(fileContent(path), before);
    QCOMPARE(everythingIn(m_dir->path()), QStringList{u"UbrinDta"_qs});
}

// Provides main(), which runs the private slots. The .moc file included after it holds the code
// that Q_OBJECT calls for; as the class lives in a .cpp file, it has to be included here or the
// program does not link.
QTEST_MAIN(TestRecordsFile)
#include "tst_recordsfile.moc"
