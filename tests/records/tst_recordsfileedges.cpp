// SPDX-License-Identifier: GPL-3.0-or-later
// What a save does with what users and other programs leave at the records file's name: links
// to anything, folders and devices, leftovers of killed saves; and that every message it gives
// names the cause the system gave.
#include "ChildProcess.h"
#include "FileHelpers.h"
#include "LeftoverSaves.h"
#include "RecordsFile.h"
#include "RecordsTestTables.h"
#include "Scrambler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <functional>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ubrin;
using namespace ubrin::testing;

namespace {

const QDate today(2024, 3, 7);
const NewRecord newBest{0.125, QStringLiteral("Zoé"), today, QStringLiteral("Rapide")};

const QByteArray fiveLines = "\"A\",1,#2020-01-01#,\"Rapide\"\r\n"
                             "\"B\",2,#2020-01-02#,\"Rapide\"\r\n"
                             "\"C\",3,#2020-01-03#,\"Rapide\"\r\n"
                             "\"D\",4,#2020-01-04#,\"Rapide\"\r\n"
                             "\"E\",5,#2020-01-05#,\"Rapide\"\r\n";

QStringList everythingIn(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool makeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) ==
           0;
}

/// What a link holds, as written in it.
QString linkText(const QString &link)
{
    char raw[4096] = {};
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), raw, sizeof raw - 1);
    return QFile::decodeName(QByteArray(raw, n < 0 ? 0 : int(n)));
}

/// A process id that no process has: a child's, once it has ended and been reaped.
pid_t deadProcessId()
{
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

/// The path of an open file, as the kernel names it.
QString pathOfDescriptor(int fd)
{
    return QFileInfo(u"/proc/self/fd/" + QString::number(fd)).symLinkTarget();
}

/// Loads the records file at path and saves a new best in a child (nobody, when the test runs
/// as root, so that permissions apply); check's code is the child's.
int saveInChild(const QString &path, const std::function<int(const SaveOutcome &)> &check)
{
    return runInChild(
        [&] {
            RecordsFile records(path);
            records.load_Record();
            return check(records.sov_record(newBest));
        },
        true);
}

/// Exit codes of the children below, so that a failure says which check it was.
enum ChildCheck
{
    passed = 0,
    saveFailed,
    wrongFailure,
    notKeptAside,
    wrongNotice,
    wrongMessage,
};

} // namespace

class TestRecordsFileEdges : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void linksToAnythingButRecordsAreKeptAside_data();
    void linksToAnythingButRecordsAreKeptAside();
    void whatHasTheNameItselfIsRefused_data();
    void whatHasTheNameItselfIsRefused();
    void leftoversOfDeadSavesAreRemoved();
    void leftoversBesideALinksTarget();
    void copyKeptAsideNamesItsOwnFailure();
    void copyKeptAsideFailsAtEachCall_data();
    void copyKeptAsideFailsAtEachCall();
    void plainCopyIsToldAsAPlainCopy();
    void savedFileKeepsItsMode_data();
    void savedFileKeepsItsMode();

private:
    QString recordsPath() const { return m_dir->filePath(QStringLiteral("UbrinDta")); }
    /// As root, the folder becomes nobody's, for the children that run as nobody.
    void giveTheFolderToTheChild();

    std::optional<QTemporaryDir> m_dir;
};

void TestRecordsFileEdges::init()
{
    QLocale::setDefault(QLocale::c());
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestRecordsFileEdges::cleanup()
{
    m_dir.reset();
}

void TestRecordsFileEdges::giveTheFolderToTheChild()
{
    if (runsAsRoot()) {
        QCOMPARE(chown(QFile::encodeName(m_dir->path()).constData(), 65534, 65534), 0);
    }
}

void TestRecordsFileEdges::linksToAnythingButRecordsAreKeptAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("clause");
    QTest::newRow("folder") << u"folder"_qs << u"qui est un dossier, pas un fichier"_qs;
    QTest::newRow("named pipe") << u"fifo"_qs << u"qui est un tube nommé"_qs;
    QTest::newRow("device") << u"device"_qs << u"qui est un périphérique"_qs;
    QTest::newRow("unreadable file")
        << u"unreadable"_qs << u"qui ne peut pas être lu (accès refusé)"_qs;
    QTest::newRow("loop") << u"loop"_qs << u"boucle de liens symboliques"_qs;
    QTest::newRow("plain copy") << u"plain"_qs << u"copie en clair"_qs;
    QTest::newRow("text") << u"text"_qs << u"ne se lit pas comme un fichier de records"_qs;
}

void TestRecordsFileEdges::linksToAnythingButRecordsAreKeptAside()
{
    QFETCH(QString, kind);
    QFETCH(QString, clause);
    QVERIFY(QDir(m_dir->path()).mkdir(u"ailleurs"_qs));
    QString target = m_dir->filePath(u"ailleurs/UbrinDta"_qs);
    const QByteArray targetName = QFile::encodeName(target);
    const QByteArray text("Courses : pain, lait\n");
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(target));
    } else if (kind == u"fifo") {
        QCOMPARE(mkfifo(targetName.constData(), 0600), 0);
    } else if (kind == u"device") {
        target = u"/dev/null"_qs;
    } else if (kind == u"unreadable") {
        // Owned by the test, unreadable to the child (nobody, when the test runs as root).
        QVERIFY(writeFileContent(target, text));
        QCOMPARE(chmod(targetName.constData(), 0), 0);
    } else if (kind == u"loop") {
        target = u"UbrinDta"_qs; // the link names itself
    } else {
        QVERIFY(writeFileContent(target, kind == u"plain" ? fiveLines : text));
    }
    QVERIFY(makeLink(target, recordsPath()));
    giveTheFolderToTheChild();

    const QString path = recordsPath();
    const int code = saveInChild(path, [&](const SaveOutcome &outcome) {
        if (!outcome.ok()) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(saveFailureMessage(outcome)));
            return int(saveFailed);
        }
        if (outcome.keptAside != path + u".illisible" || outcome.keptLinkTarget != target) {
            return int(notKeptAside);
        }
        const QString notice = saveNoticeMessage(outcome);
        std::fprintf(stderr, "%s\n", qUtf8Printable(notice));
        return notice.contains(clause) && notice.contains(target) ? int(passed) : int(wrongNotice);
    });
    QCOMPARE(code, int(passed));

    // The link itself is kept, pointing where it pointed; its target is as it was.
    const QString aside = recordsPath() + u".illisible";
    QVERIFY(QFileInfo(aside).isSymLink());
    QCOMPARE(linkText(aside), target);
    if (kind == u"folder") {
        QVERIFY(QFileInfo(target).isDir());
        QVERIFY(everythingIn(target).isEmpty());
    } else if (kind == u"fifo") {
        struct stat st = {};
        QCOMPARE(lstat(targetName.constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
    } else if (kind == u"unreadable" || kind == u"text" || kind == u"plain") {
        QCOMPARE(chmod(targetName.constData(), 0600), 0);
        QCOMPARE(fileContent(target), kind == u"plain" ? fiveLines : text);
    }
    if (kind != u"device" && kind != u"loop") {
        QCOMPARE(everythingIn(m_dir->filePath(u"ailleurs"_qs)), QStringList{u"UbrinDta"_qs});
    }
    // In the link's place, a records file with the new best.
    QVERIFY(!QFileInfo(recordsPath()).isSymLink());
    QVERIFY(plainContentOf(recordsPath()).startsWith("\"Zo\xE9\",0.125,"));
    QCOMPARE(everythingIn(m_dir->path()),
             (QStringList{u"UbrinDta"_qs, u"UbrinDta.illisible"_qs, u"ailleurs"_qs}));
}

void TestRecordsFileEdges::whatHasTheNameItselfIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<SaveOutcome::Failure>("failure");
    QTest::addColumn<QString>("cause");
    using Failure = SaveOutcome::Failure;
    QTest::newRow("folder") << u"folder"_qs << Failure::NotAFile << u"un dossier porte ce nom"_qs;
    QTest::newRow("named pipe") << u"fifo"_qs << Failure::NotAFile
                                << u"un tube nommé porte ce nom"_qs;
    QTest::newRow("device") << u"device"_qs << Failure::NotAFile
                            << u"un périphérique porte ce nom"_qs;
    QTest::newRow("unreadable file") << u"unreadable"_qs << Failure::Unreadable
                                     << u"ne peut pas être lu, il n'est donc pas remplacé "
                                        u"(accès refusé)"_qs;
}

void TestRecordsFileEdges::whatHasTheNameItselfIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(SaveOutcome::Failure, failure);
    QFETCH(QString, cause);
    const QByteArray name = QFile::encodeName(recordsPath());
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(recordsPath()));
    } else if (kind == u"fifo") {
        QCOMPARE(mkfifo(name.constData(), 0600), 0);
    } else if (kind == u"device") {
        // A character device like /dev/null's; only root may make one.
        if (!runsAsRoot()) {
            QSKIP("only root can make a device node");
        }
        QCOMPARE(mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    } else {
        QVERIFY(writeFileContent(recordsPath(), crypt_decrypt(fiveLines)));
        QCOMPARE(chmod(name.constData(), 0), 0);
    }
    giveTheFolderToTheChild();
    const QStringList before = everythingIn(m_dir->path());

    const QString path = recordsPath();
    const int code = saveInChild(path, [&](const SaveOutcome &outcome) {
        const QString message = saveFailureMessage(outcome);
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
        if (outcome.failure != failure) {
            return int(wrongFailure);
        }
        return message.contains(cause) && message.contains(path) ? int(passed) : int(wrongMessage);
    });
    QCOMPARE(code, int(passed));
    QCOMPARE(everythingIn(m_dir->path()), before);
    QVERIFY(!QFileInfo(recordsPath()).isSymLink());
}

void TestRecordsFileEdges::leftoversOfDeadSavesAreRemoved()
{
    QVERIFY(writeFileContent(recordsPath(), crypt_decrypt(fiveLines)));
    const QString dead = QString::number(deadProcessId());
    const QString alive = QString::number(getppid());
    const QString own = QString::number(getpid());
    const QStringList removed{u"UbrinDta." + dead + u"-1x3f9k", u"UbrinDta." + dead + u"-0"};
    const QStringList kept{
        u"UbrinDta." + alive + u"-1x3f9k",    // a save under way in another process
        u"UbrinDta." + own + u"-1x3f9k",      // this process's own
        u"UbrinDta." + dead + u"-1x3f9k.txt", // not a save's name
        u"UbrinDta." + dead + u"-1X3F9K",     // nor this
        u"UbrinDta." + dead + u"-12345678",   // longer than any random part
        u"UbrinDta.0" + dead + u"-1x3f9k",    // a process id is never written so
        u"UbrinDta.illisible"_qs,             // a file kept aside
        u"Autre." + dead + u"-1x3f9k",        // another program's
        u"UbrinDtaX." + dead + u"-1x3f9k",
    };
    for (const QString &name : removed + kept) {
        QVERIFY(writeFileContent(m_dir->filePath(name), "reste"));
    }
    // Neither a link nor a folder named as a leftover is ever removed.
    const QString linkLike = u"UbrinDta." + dead + u"-link";
    const QString folderLike = u"UbrinDta." + dead + u"-dir";
    QVERIFY(makeLink(m_dir->filePath(u"Autre." + dead + u"-1x3f9k"), m_dir->filePath(linkLike)));
    QVERIFY(QDir(m_dir->path()).mkdir(folderLike));

    RecordsFile records(recordsPath());
    QCOMPARE(records.load_Record(), RecordsFile::LoadResult::Read);
    QStringList expected = kept + QStringList{u"UbrinDta"_qs, linkLike, folderLike};
    expected.sort();
    QCOMPARE(everythingIn(m_dir->path()), expected);
    for (const QString &name : kept) {
        QCOMPARE(fileContent(m_dir->filePath(name)), QByteArray("reste"));
    }
}

void TestRecordsFileEdges::leftoversBesideALinksTarget()
{
    // The records kept on another disk through a link: saves write beside the target.
    QVERIFY(QDir(m_dir->path()).mkdir(u"disque"_qs));
    const QString target = m_dir->filePath(u"disque/records.dat"_qs);
    QVERIFY(writeFileContent(target, crypt_decrypt(fiveLines)));
    QVERIFY(makeLink(target, recordsPath()));
    const QString leftover = u"records.dat." + QString::number(deadProcessId()) + u"-abc";
    QVERIFY(writeFileContent(m_dir->filePath(u"disque/" + leftover), "reste"));

    RecordsFile records(recordsPath());
    QCOMPARE(records.load_Record(), RecordsFile::LoadResult::Read);
    QCOMPARE(everythingIn(m_dir->filePath(u"disque"_qs)), QStringList{u"records.dat"_qs});
}

void TestRecordsFileEdges::copyKeptAsideNamesItsOwnFailure()
{
    // No hard links here, so the damaged file is copied aside; the copy's sync fails. The
    // message names that failure, not the refused link before it.
    const QByteArray damaged("pas des records");
    QVERIFY(writeFileContent(recordsPath(), damaged));
    RecordsFile records(recordsPath());
    records.load_Record();
    FileCalls calls = withoutHardLinks();
    const FileCalls system = FileCalls::system();
    int copiesSynced = 0;
    calls.fdatasync = [&](int fd) {
        if (pathOfDescriptor(fd).endsWith(u".illisible")) {
            ++copiesSynced;
            errno = EIO;
            return -1;
        }
        return system.fdatasync(fd);
    };
    records.setFileCalls(calls);

    const SaveOutcome outcome = records.sov_record(newBest);
    QCOMPARE(copiesSynced, 1);
    QCOMPARE(outcome.failure, SaveOutcome::Failure::KeepAside);
    const QString message = saveFailureMessage(outcome);
    QVERIFY2(message.contains(u"(erreur d'entrée-sortie du disque)") &&
                 !message.contains(u"accès refusé"),
             qPrintable(message));
    QCOMPARE(fileContent(recordsPath()), damaged);
    QCOMPARE(everythingIn(m_dir->path()), QStringList{u"UbrinDta"_qs});
}

void TestRecordsFileEdges::copyKeptAsideFailsAtEachCall_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("link");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("cause");
    QTest::newRow("the damaged file is gone when it is copied")
        << u"lstat"_qs << false << ENOENT << u"dossier introuvable"_qs;
    QTest::newRow("the damaged file cannot be read")
        << u"read"_qs << false << EIO << u"erreur d'entrée-sortie du disque"_qs;
    QTest::newRow("the link cannot be read")
        << u"readlink"_qs << true << EIO << u"erreur d'entrée-sortie du disque"_qs;
    QTest::newRow("no room for the copy of the link")
        << u"symlink"_qs << true << EDQUOT << u"quota du disque dépassé"_qs;
}

void TestRecordsFileEdges::copyKeptAsideFailsAtEachCall()
{
    // No hard links here, so what stands at the name is copied aside, and one call of that copy
    // fails: the save stops, the old file or link stays as it was, and the message names that
    // call's error rather than the refused link before it.
    QFETCH(QString, call);
    QFETCH(bool, link);
    QFETCH(int, error);
    QFETCH(QString, cause);
    const QByteArray damaged("pas des records");
    const QString notes = m_dir->filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeFileContent(link ? notes : recordsPath(), damaged));
    QVERIFY(!link || makeLink(notes, recordsPath()));
    RecordsFile records(recordsPath());
    records.load_Record();

    const FileCalls system = FileCalls::system();
    FileCalls calls = system;
    // The copy starts once the link is refused; the same calls read the file before that.
    bool copying = false;
    int failures = 0;
    calls.link = [&copying](const char *, const char *) {
        copying = true;
        errno = EPERM;
        return -1;
    };
    const auto fails = [&] {
        if (!copying) {
            return false;
        }
        ++failures;
        errno = error;
        return true;
    };
    if (call == u"lstat") {
        calls.lstat = [&](const char *path, struct stat *st) {
            return fails() ? -1 : system.lstat(path, st);
        };
    } else if (call == u"read") {
        calls.read = [&](int fd, void *data, size_t size) -> ssize_t {
            return fails() ? -1 : system.read(fd, data, size);
        };
    } else if (call == u"readlink") {
        calls.readlink = [&](const char *path, char *buffer, size_t size) -> ssize_t {
            return fails() ? -1 : system.readlink(path, buffer, size);
        };
    } else {
        calls.symlink = [&](const char *target, const char *linkPath) {
            return fails() ? -1 : system.symlink(target, linkPath);
        };
    }
    records.setFileCalls(calls);

    const SaveOutcome outcome = records.sov_record(newBest);
    QCOMPARE(failures, 1);
    QCOMPARE(outcome.failure, SaveOutcome::Failure::KeepAside);
    const QString message = saveFailureMessage(outcome);
    QVERIFY2(message.contains(u'(' + cause + u')') && !message.contains(u"accès refusé"),
             qPrintable(message));
    QCOMPARE(QFileInfo(recordsPath()).isSymLink(), link);
    QCOMPARE(fileContent(recordsPath()), damaged);
    QStringList left = everythingIn(m_dir->path());
    left.removeOne(u"notes.txt"_qs);
    QCOMPARE(left, QStringList{u"UbrinDta"_qs});
}

void TestRecordsFileEdges::plainCopyIsToldAsAPlainCopy()
{
    QVERIFY(writeFileContent(recordsPath(), fiveLines));
    RecordsFile records(recordsPath());
    QCOMPARE(records.load_Record(), RecordsFile::LoadResult::ReadPlain);
    const SaveOutcome outcome = records.sov_record(newBest);
    QVERIFY(outcome.ok());
    const QString notice = saveNoticeMessage(outcome);
    QVERIFY2(notice.contains(u"copie en clair") && !notice.contains(u"ne se lisait pas"),
             qPrintable(notice));
    QCOMPARE(fileContent(outcome.keptAside), fiveLines);
}

void TestRecordsFileEdges::savedFileKeepsItsMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0640") << 0640;
    QTest::newRow("0604") << 0604;
}

void TestRecordsFileEdges::savedFileKeepsItsMode()
{
    QFETCH(int, mode);
    QVERIFY(writeFileContent(recordsPath(), crypt_decrypt(fiveLines)));
    const QByteArray name = QFile::encodeName(recordsPath());
    QCOMPARE(chmod(name.constData(), mode_t(mode)), 0);
    // With no umask, a new file left as created would be 0666.
    const mode_t umaskBefore = umask(0);
    RecordsFile records(recordsPath());
    records.load_Record();
    const SaveOutcome outcome = records.sov_record(newBest);
    umask(umaskBefore);
    QVERIFY(outcome.ok());
    struct stat st = {};
    QCOMPARE(stat(name.constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), mode);
    QVERIFY(plainContentOf(recordsPath()).startsWith("\"Zo\xE9\",0.125,"));
}

QTEST_GUILESS_MAIN(TestRecordsFileEdges)
#include "tst_recordsfileedges.moc"
