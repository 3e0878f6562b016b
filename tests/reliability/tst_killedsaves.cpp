// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileHelpers.h"
#include "LeftoverSaves.h"
#include "RecordsFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ubrin;
using namespace ubrin::testing;

namespace {

constexpr int kills = 250;
/// Longest wait before a kill, from the moment the child has loaded the file.
constexpr int longestWaitUs = 6000;
/// A child that is never killed stops by itself after this many saves.
constexpr int savesPerChildAtMost = 100000;
constexpr char ready = 'r';
constexpr char saving = 'b';
constexpr char saved = 's';

/// The k-th save of the run: always a new best time, so every save changes the file.
NewRecord newRecord(int k)
{
    return {4.0 - k * 1e-6, u"n" + QString::number(k), QDate(2024, 3, 7).addDays(k % 400),
            k % 2 ? u"Rapide"_qs : u"R\u00e9elle"_qs};
}

/// The file after each save of an uninterrupted run, from a records file of its own: entry 0 is the
/// file of a first start, entry k + 1 the file after newRecord(k).
class ReferenceRun
{
public:
    explicit ReferenceRun(const QString &path) : m_path(path), m_records(path)
    {
        m_records.load_Record();
        m_files.push_back(fileContent(path));
    }

    const QByteArray &fileAfter(int saves)
    {
        while (int(m_files.size()) <= saves) {
            const int k = int(m_files.size()) - 1;
            if (!m_records.sov_record(newRecord(k)).ok()) {
                qFatal("the reference run could not save");
            }
            m_files.push_back(fileContent(m_path));
        }
        return m_files[std::size_t(saves)];
    }

private:
    QString m_path;
    RecordsFile m_records;
    std::vector<QByteArray> m_files;
};

/// Child: loads the file, which holds the state after `done` saves, and saves on until killed,
/// writing one byte to `report` before and one after each save.
[[noreturn]] void saveUntilKilled(const QString &path, int done, int report)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    RecordsFile records(path);
    records.load_Record();
    ::write(report, &ready, 1);
    for (int k = done; k < done + savesPerChildAtMost; ++k) {
        ::write(report, &saving, 1);
        if (!records.sov_record(newRecord(k)).ok()) {
            _exit(2);
        }
        ::write(report, &saved, 1);
    }
    _exit(0);
}

/// What is beside the records file in folder.
QStringList leftoversIn(const QString &folder)
{
    return QDir(folder)
        .entryList(QDir::Files | QDir::Hidden)
        .filter(QRegularExpression(QStringLiteral("^UbrinDta.+")));
}

/// Reads what the child reported until it has gone.
QByteArray readAll(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
        } else if (n == 0 || errno != EINTR) {
            return bytes;
        }
    }
}

/// Blocks until the child says it has loaded the file; false if it died first.
bool waitUntilReady(int fd, QByteArray &reported)
{
    char byte = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &byte, 1);
        if (n == 1) {
            reported.append(byte);
            return true;
        }
        if (n == 0 || errno != EINTR) {
            return false;
        }
    }
}

} // namespace

class TestKilledSaves : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void everyKillLeavesTheOldOrTheNewFile();
};

void TestKilledSaves::everyKillLeavesTheOldOrTheNewFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("run")) &&
            QDir(dir.path()).mkdir(QStringLiteral("reference")));
    const QString path = dir.filePath(QStringLiteral("run/UbrinDta"));
    ReferenceRun reference(dir.filePath(QStringLiteral("reference/UbrinDta")));

    // The run starts as a first start leaves it.
    {
        RecordsFile firstStart(path);
        QCOMPARE(firstStart.load_Record(), RecordsFile::LoadResult::DefaultSaved);
    }
    QCOMPARE(fileContent(path), reference.fileAfter(0));

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("random kill moments from seed %u", seed);
    QRandomGenerator random(seed);
    int onDisk = 0; // saves whose result the file holds
    int newerThanReported = 0;
    int insideASave = 0;
    int leftBehind = 0;
    for (int kill = 0; kill < kills; ++kill) {
        int report[2];
        QCOMPARE(pipe2(report, O_CLOEXEC), 0);
        std::fflush(nullptr);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(report[0]);
            saveUntilKilled(path, onDisk, report[1]);
        }
        ::close(report[1]);
        QByteArray reported;
        const bool started = waitUntilReady(report[0], reported);
        usleep(useconds_t(random.bounded(longestWaitUs)));
        ::kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        reported += readAll(report[0]);
        ::close(report[0]);
        QVERIFY2(started, "the child died before it had loaded the file");
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                 "the child ended before it was killed");

        // Saves that reported done are on disk; the one in flight may be too, whole.
        if (reported.endsWith(saving)) {
            ++insideASave;
        }
        const int done = onDisk + int(reported.count(saved));
        const QByteArray file = fileContent(path);
        if (file == reference.fileAfter(done)) {
            onDisk = done;
        } else if (file == reference.fileAfter(done + 1)) {
            onDisk = done + 1;
            ++newerThanReported;
        } else {
            RecordTable table;
            const FieldReading reading = decodeRecordsFile(file, table);
            QFAIL(qPrintable(u"kill " + QString::number(kill) + u" after " + QString::number(done) +
                             u" saves left " + QString::number(file.size()) + u" bytes that give " +
                             QString::number(reading.fieldsRead) +
                             u" fields, neither the old file nor the new one"));
        }

        // A kill between the new file's naming and its taking the old one's place leaves it
        // beside the records. The next load removes it: by now, this child's load has removed
        // what the ones before it left, and only this child's own can be there.
        const QStringList leftovers = leftoversIn(dir.filePath(QStringLiteral("run")));
        for (const QString &name : leftovers) {
            QCOMPARE(saveFileWriter(u"UbrinDta"_qs, name), std::optional<pid_t>(child));
        }
        leftBehind += int(leftovers.size());
    }
    {
        RecordsFile nextStart(path);
        nextStart.load_Record();
    }
    QCOMPARE(leftoversIn(dir.filePath(QStringLiteral("run"))), QStringList());
    qInfo("%d kills, %d inside a save: %d saves on disk, %d of them done but not yet reported, "
          "%d new files left beside the records under a temporary name, each removed at the next "
          "load",
          kills, insideASave, onDisk, newerThanReported, leftBehind);
    // The kills must have fallen inside saves, or the test shows nothing.
    QVERIFY2(insideASave >= kills / 2, "too few kills landed inside a save");
}

QTEST_GUILESS_MAIN(TestKilledSaves)
#include "tst_killedsaves.moc"
