// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildProcess.h"
#include "FileHelpers.h"
#include "RecordsFile.h"
#include "Scrambler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ubrin;
using namespace ubrin::testing;

// Puts damaged, locked, huge or odd records files before RecordsFile and checks the load result,
// the table in memory and the bytes on disk. Each test writes a scrambled file into a fresh
// temporary folder, loads it and, in most cases, tries to save a new best time over it. Tests that
// depend on file permissions or a full disk do this in a child process, whose exit code names the
// check that failed; the parent then compares that code. The metatype declaration lets LoadResult
// be a column of test data.
Q_DECLARE_METATYPE(RecordsFile::LoadResult)

/// What the records file does with files that other programs, disks and users leave behind.
class TestHostileRecordsFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void unreadableFileKeepsTheTable();
    void readOnlyFileIsLeftAsItIs();
    void sparseGigabyteFile_data();
    void sparseGigabyteFile();
    void bytesWithoutACharacterSurviveASave();
    void timesNoReactionCouldTakeAreShownWhole_data();
    void timesNoReactionCouldTakeAreShownWhole();
    void fullDiskKeepsTheOldFile();

private:
    QString recordsPath() const { return m_dir->filePath(QStringLiteral("UbrinDta")); }

    // Optional because one test object serves every test function: init puts a new folder here and
    // cleanup deletes it with its files.
    std::optional<QTemporaryDir> m_dir;
};

namespace {

const QDate today(2024, 3, 7);
// Faster than the 1 second of A and the 5 seconds of a default line, so a save that works puts it
// at rank 1 and moves the rest down. After a save that fails, the first name must still be the old
// one.
const NewRecord newBest{0.125, QStringLiteral("Zoé"), today, QStringLiteral("Rapide")};

// Times rise from 1 to 5, so the lines are already in rank order. The literals break after \xE9
// because the e that follows is a hex digit and would become part of the escape.
const QByteArray fiveLines = "\"A\",1,#2020-01-01#,\"Rapide\"\r\n"
                             "\"B\",2,#2020-01-02#,\"R\xE9"
                             "elle\"\r\n"
                             "\"C\",3,#2020-01-03#,\"Rapide\"\r\n"
                             "\"D\",4,#2020-01-04#,\"R\xE9"
                             "elle\"\r\n"
                             "\"E\",5,#2020-01-05#,\"Rapide\"\r\n";

// Ranks count from 1, so list entry 0 is rank 1.
QStringList namesOf(const RecordTable &table)
{
    QStringList names;
    for (int r = 1; r <= RecordTable::rankCount; ++r) {
        names << table.rank(r).shown.name;
    }
    return names;
}

// Hidden files are listed too, so a temporary file left behind by a save shows up even if its name
// starts with a dot.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

/// Exit codes of the children below, so a failure says which check it was.
enum ChildCheck
{
    passed = 0,
    firstLoadFailed,
    loadNotUnreadable,
    tableChanged,
    saveDidNotFail,
    oldFileChanged,
    messageNotFrench,
    // Kept apart from the failures, which count up from 1 to 6: the parent turns this code into a
    // skip.
    cannotMakeAFullDisk = 77,
};

} // namespace

void TestHostileRecordsFiles::init()
{
    // A fixed locale keeps the machine's own settings from affecting how numbers and dates are
    // written.
    QLocale::setDefault(QLocale::c());
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestHostileRecordsFiles::cleanup()
{
    m_dir.reset();
}

void TestHostileRecordsFiles::unreadableFileKeepsTheTable()
{
    const QString path = recordsPath();
    QVERIFY(writeFileContent(path, crypt_decrypt(fiveLines)));
    const QByteArray before = fileContent(path);
    // The child runs as nobody when the test runs as root (root reads any file): the file and the
    // folder become its own, so that it can take its own read access away (and give it back),
    // and so that a default save, were one started, could replace the file.
    if (runsAsRoot()) {
        QCOMPARE(chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        QCOMPARE(chown(QFile::encodeName(m_dir->path()).constData(), 65534, 65534), 0);
    }

    const int code = runInChild(
        [&path] {
            RecordsFile records(path);
            // The table must hold the five records first, or there would be nothing for the failed
            // loads to keep.
            if (records.load_Record() != RecordsFile::LoadResult::Read) {
                return int(firstLoadFailed);
            }
            const QStringList names = namesOf(records.table());
            const QByteArray file = QFile::encodeName(path);
            struct stat before
            {
            };
            // The mode is remembered before it is cleared, so that it can be put back below.
            if (stat(file.constData(), &before) != 0) {
                return int(firstLoadFailed);
            }
            chmod(file.constData(), 0);
            bool unreadableEachTime = true;
            // The second attempt shows that a failed load does not change how the next one
            // behaves.
            for (int attempt = 0; attempt < 2; ++attempt) {
                unreadableEachTime = unreadableEachTime &&
                                     records.load_Record() == RecordsFile::LoadResult::Unreadable;
            }
            // The file's owner gives the read access back, so the test (root or not) can check
            // that its bytes are the same.
            chmod(file.constData(), before.st_mode & 07777);
            // Checked after the access is restored, so that the parent can read the file even when
            // this check fails.
            if (!unreadableEachTime) {
                return int(loadNotUnreadable);
            }
            // Names alone would miss a changed time, so the last rank's time is compared as well:
            // E was loaded with 5.
            if (namesOf(records.table()) != names || records.table().rank(5).loadedTime != 5.0) {
                return int(tableChanged);
            }
            return int(passed);
        },
        true);
    QCOMPARE(code, int(passed));
    QCOMPARE(fileContent(path), before);
    // The records file must be alone in the folder: no copy and no temporary file beside it.
    QCOMPARE(filesIn(m_dir->path()), QStringList{QStringLiteral("UbrinDta")});
}

void TestHostileRecordsFiles::readOnlyFileIsLeftAsItIs()
{
    // Someone made the file read-only to keep it as it is: it is read, and a save says it
    // cannot write rather than replace it (the folder would allow that).
    const QString path = recordsPath();
    QVERIFY(writeFileContent(path, crypt_decrypt(fiveLines)));
    const QByteArray before = fileContent(path);
    // Taking the write bits away does not stop root, which is why the file then goes to nobody and
    // the child runs as that user.
    QCOMPARE(chmod(QFile::encodeName(path).constData(), 0444), 0);
    if (runsAsRoot()) {
        QCOMPARE(chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        QCOMPARE(chown(QFile::encodeName(m_dir->path()).constData(), 65534, 65534), 0);
    }

    const int code = runInChild(
        [&path] {
            RecordsFile records(path);
            if (records.load_Record() != RecordsFile::LoadResult::Read) {
                return int(firstLoadFailed);
            }
            const SaveOutcome outcome = records.sov_record(newBest);
            if (outcome.ok()) {
                return int(saveDidNotFail);
            }
            const QString message = saveFailureMessage(outcome);
            // The text must open with the French sentence and name the file. It goes to stderr on
            // failure because an exit code cannot carry it.
            if (!message.startsWith(u"Le record n'a pas pu être enregistré") ||
                !message.contains(path)) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(message));
                return int(messageNotFrench);
            }
            // The failed save must not leave the new record in the table either, or the screen and
            // the file would disagree.
            if (namesOf(records.table()).first() != u"A") {
                return int(tableChanged);
            }
            return int(passed);
        },
        true);
    QCOMPARE(code, int(passed));
    QCOMPARE(fileContent(path), before);
    QCOMPARE(filesIn(m_dir->path()), QStringList{QStringLiteral("UbrinDta")});
}

void TestHostileRecordsFiles::sparseGigabyteFile_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<RecordsFile::LoadResult>("result");
    QTest::addColumn<QStringList>("names");

    const QStringList defaults(RecordTable::rankCount, QStringLiteral("..."));
    // A hole reads as zero bytes. Five whole lines stand before it, so the load counts as complete
    // whatever follows them.
    QTest::newRow("records, then a hole")
        << crypt_decrypt(fiveLines) << RecordsFile::LoadResult::Read
        << QStringList{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs, u"E"_qs};
    // Here the zeros start at the first byte, so no record can be read and the five default names
    // remain.
    QTest::newRow("nothing but a hole")
        << QByteArray() << RecordsFile::LoadResult::ReadPartly << defaults;
}

void TestHostileRecordsFiles::sparseGigabyteFile()
{
    QFETCH(QByteArray, start);
    QFETCH(RecordsFile::LoadResult, result);
    QFETCH(QStringList, names);
    constexpr qint64 oneGiB = qint64(1) << 30;

    RecordsFile records(recordsPath());
    records.load_Record(); // a first start: the defaults
    {
        // The inner block closes the file before it is loaded. Truncating removes the default
        // lines that the first start saved, so that just the given bytes precede the hole.
        QFile file(recordsPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(start), start.size());
        QVERIFY(file.resize(oneGiB)); // sparse: no disk space taken
    }

    QCOMPARE(records.load_Record(), result);
    QCOMPARE(namesOf(records.table()), names);
    // An unchanged size shows that the load did not replace the file, even when it could read it
    // only partly.
    QCOMPARE(QFileInfo(recordsPath()).size(), oneGiB);

    // The next save puts five whole lines in its place.
    QVERIFY(records.sov_record(newBest).ok());
    const QByteArray saved = fileContent(recordsPath());
    // Equality with the encoded table also proves that the gigabyte tail is gone.
    QCOMPARE(saved, encodeRecordsFile(records.table()));
    // The old names have moved down one rank and the last has dropped out: A to E become A to D at
    // ranks 2 to 5.
    QCOMPARE(QStringList(namesOf(records.table()).mid(1)), names.mid(0, 4));
}

void TestHostileRecordsFiles::bytesWithoutACharacterSurviveASave()
{
    // 81, 8D, 8F, 90 and 9D have no character in Windows-1252; other programs may still put them
    // in the file. They are read, shown and moved down a rank like any other byte.
    const QByteArray odd("\x81\x8D\x8F\x90\x9D");
    // The odd bytes fill all three text fields, with the date in quotes rather than between #
    // signs because it is no date. Four default lines complete the five ranks.
    const QByteArray lines = '"' + odd + "\",1,\"" + odd + "\",\"" + odd + "\"\r\n" +
                             QByteArray("\"...\",5,\"\",\r\n").repeated(4);
    QVERIFY(writeFileContent(recordsPath(), crypt_decrypt(lines)));

    RecordsFile records(recordsPath());
    QCOMPARE(records.load_Record(), RecordsFile::LoadResult::Read);
    // Each of these bytes reads as the control character of the same number, 81 as U+0081, which
    // lets a save write the same byte again.
    const QString shown = u"\u0081\u008d\u008f\u0090\u009d"_qs;
    QCOMPARE(records.table().rank(1).shown.name, shown);
    QCOMPARE(records.table().rank(1).shown.date, shown);

    QVERIFY(records.sov_record(newBest).ok());
    const QByteArray plain = crypt_decrypt(fileContent(recordsPath()));
    // The line break at the start of the search text proves that the record is no longer the first
    // line: the new best stands above it. Percent encoding makes the bytes legible if the check
    // fails.
    QVERIFY2(
        plain.contains(QByteArray("\r\n\"" + odd + "\",1,\"" + odd + "\",\"" + odd + "\"\r\n")),
        plain.toPercentEncoding().constData());
}

void TestHostileRecordsFiles::timesNoReactionCouldTakeAreShownWhole_data()
{
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QString>("shown");
    // 1e20 seconds are 1e23 milliseconds, while a signed 64-bit integer ends near 9.2e18.
    QTest::newRow("beyond a 64-bit count of milliseconds")
        << QByteArray("1e20") << u"100000000000000000000.000"_qs;
    // A power of two is exact in a double, so all 31 digits are known and none may be replaced by
    // zeros.
    QTest::newRow("2^100, every digit")
        << QByteArray("1.2676506002282294e30") << u"1267650600228229401496703205376.000"_qs;
    // A tiny time written with an exponent in the file must still be shown with three decimals,
    // which leaves 0.000.
    QTest::newRow("just above a microsecond")
        << QByteArray("1.0000000000000002e-06") << u"0.000"_qs;
}

void TestHostileRecordsFiles::timesNoReactionCouldTakeAreShownWhole()
{
    QFETCH(QByteArray, time);
    QFETCH(QString, shown);
    // The last two fields are empty, so the time is the only unusual part of the line.
    QVERIFY(writeFileContent(
        recordsPath(), crypt_decrypt(QByteArray("\"A\"," + time + ",,\r\n" +
                                                QByteArray("\"...\",5,\"\",\r\n").repeated(4)))));
    RecordsFile records(recordsPath());
    QCOMPARE(records.load_Record(), RecordsFile::LoadResult::Read);
    QCOMPARE(records.table().rank(1).shown.time, shown);
}

void TestHostileRecordsFiles::fullDiskKeepsTheOldFile()
{
    if (!runsAsRoot()) {
        QSKIP("mounting a small file system to fill needs root");
    }
    // A file system of a few pages, mounted in a mount namespace of the child's own, so that
    // nothing outside the child ever sees it; everything is checked inside.
    const QString mountPoint = m_dir->filePath(QStringLiteral("disk"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("disk")));
    // The last argument is false here, unlike in the permission tests, because the child has to
    // stay root to mount.
    const int code = runInChild(
        [&mountPoint] {
            const QByteArray where = QFile::encodeName(mountPoint);
            // The order matters: the child first gets its own mount namespace, then makes every
            // mount in it private, since shared mounts would pass the new one on to the rest of
            // the system. Only then is the 64 KiB tmpfs mounted; it goes away with the namespace
            // when the child ends.
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("ubrin-full", where.constData(), "tmpfs", 0, "size=64k") != 0) {
                std::perror("mount");
                return int(cannotMakeAFullDisk);
            }
            const QString path = mountPoint + u"/UbrinDta";
            // Written before the disk is filled, while there is still room for it.
            if (!writeFileContent(path, crypt_decrypt(fiveLines))) {
                return int(cannotMakeAFullDisk);
            }
            const QByteArray before = fileContent(path);
            {
                QFile filler(mountPoint + u"/filler");
                // Unbuffered, so that each write reaches the file system and its result tells
                // whether the page fitted. The loop ends at the first page that does not go in
                // whole.
                if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                    return int(cannotMakeAFullDisk);
                }
                const QByteArray page(4096, 'x');
                while (filler.write(page) == page.size()) {
                }
            }

            RecordsFile records(path);
            if (records.load_Record() != RecordsFile::LoadResult::Read) {
                return int(firstLoadFailed);
            }
            const SaveOutcome outcome = records.sov_record(newBest);
            // Any other kind of failure would mean that the save stopped for a reason other than
            // the full disk.
            if (outcome.failure != SaveOutcome::Failure::Write) {
                std::fprintf(stderr, "failure %d: %s\n", int(outcome.failure),
                             qPrintable(outcome.detail));
                return int(saveDidNotFail);
            }
            const QString message = saveFailureMessage(outcome);
            if (!message.contains(path) || !message.contains(u"disque plein")) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(message));
                return int(messageNotFrench);
            }
            // The old bytes, the old first name and the same two files must remain, with no partly
            // written file beside them. The filler comes first because QDir sorts names without
            // regard to case.
            if (fileContent(path) != before || namesOf(records.table()).first() != u"A" ||
                filesIn(mountPoint) != QStringList{u"filler"_qs, u"UbrinDta"_qs}) {
                return int(oldFileChanged);
            }
            return int(passed);
        },
        false);
    // Even root can be refused a mount, in a container for example, and that says nothing about
    // saving.
    if (code == cannotMakeAFullDisk) {
        QSKIP("no small file system could be mounted here");
    }
    QCOMPARE(code, int(passed));
}

QTEST_GUILESS_MAIN(TestHostileRecordsFiles)
#include "tst_hostilerecordsfiles.moc"
