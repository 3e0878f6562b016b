// SPDX-License-Identifier: GPL-3.0-or-later
// The system calls that bring a save to the disk, seen where the program makes them: this test
// defines fdatasync and fsync itself, so that every call of the program's (and of the libraries')
// comes here first, is noted with the file it was made on, and goes on to the C library's own, or
// fails as a dying disk would.
#include "FileHelpers.h"
#include "RecordsFile.h"
#include "RecordsTestTables.h"
#include "Scrambler.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <vector>

#include <dlfcn.h>

using namespace ubrin;
using namespace ubrin::testing;

namespace {

struct SyncCall
{
    QString call;
    QString path;
};

struct Shim
{
    std::vector<SyncCall> calls;
    /// When set, every call fails with this error, as on a disk that gave up.
    int failWith = 0;
};

Shim &shim()
{
    static Shim state;
    return state;
}

QString pathOf(int fd)
{
    return QFileInfo(u"/proc/self/fd/" + QString::number(fd)).symLinkTarget();
}

int through(const char *name, int fd)
{
    using SyncFunction = int (*)(int);
    shim().calls.push_back({QString::fromLatin1(name), pathOf(fd)});
    if (shim().failWith != 0) {
        errno = shim().failWith;
        return -1;
    }
    static const auto realFdatasync = reinterpret_cast<SyncFunction>(dlsym(RTLD_NEXT, "fdatasync"));
    static const auto realFsync = reinterpret_cast<SyncFunction>(dlsym(RTLD_NEXT, "fsync"));
    return (qstrcmp(name, "fdatasync") == 0 ? realFdatasync : realFsync)(fd);
}

const QByteArray fiveLines = "\"A\",1,#2020-01-01#,\"Rapide\"\r\n"
                             "\"B\",2,#2020-01-02#,\"Rapide\"\r\n"
                             "\"C\",3,#2020-01-03#,\"Rapide\"\r\n"
                             "\"D\",4,#2020-01-04#,\"Rapide\"\r\n"
                             "\"E\",5,#2020-01-05#,\"Rapide\"\r\n";
const NewRecord newBest{0.125, QStringLiteral("Zoé"), QDate(2024, 3, 7), QStringLiteral("Rapide")};

} // namespace

extern "C" int fdatasync(int fd)
{
    return through("fdatasync", fd);
}

extern "C" int fsync(int fd)
{
    return through("fsync", fd);
}

class TestRealSyncCalls : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QLocale::setDefault(QLocale::c());
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        QVERIFY(writeFileContent(recordsPath(), crypt_decrypt(fiveLines)));
        shim() = {};
    }
    void cleanup()
    {
        shim() = {};
        m_dir.reset();
    }

    void theNewFileThenItsFolderReachTheDisk()
    {
        RecordsFile records(recordsPath());
        records.load_Record();
        shim().calls.clear();
        QVERIFY(records.sov_record(newBest).ok());

        // The bytes under the new file's temporary name, before the rename; then the folder.
        const QRegularExpression newFile(u"/UbrinDta\\.[0-9]+-[0-9a-z]+$"_qs);
        ptrdiff_t fileSynced = -1;
        ptrdiff_t folderSynced = -1;
        for (std::size_t i = 0; i < shim().calls.size(); ++i) {
            const SyncCall &c = shim().calls[i];
            if (c.call == u"fdatasync" && newFile.match(c.path).hasMatch() && fileSynced < 0) {
                fileSynced = ptrdiff_t(i);
            }
            if (c.call == u"fsync" && c.path == QFileInfo(m_dir->path()).canonicalFilePath()) {
                folderSynced = ptrdiff_t(i);
            }
        }
        QVERIFY2(fileSynced >= 0, "the new file's bytes were never synced");
        QVERIFY2(folderSynced > fileSynced, "the folder was not synced after the new file");
    }

    void aDiskThatCannotSyncKeepsTheOldFile()
    {
        RecordsFile records(recordsPath());
        records.load_Record();
        const QByteArray before = fileContent(recordsPath());
        shim().failWith = EIO;
        const SaveOutcome outcome = records.sov_record(newBest);
        shim().failWith = 0;
        QCOMPARE(outcome.failure, SaveOutcome::Failure::Sync);
        QVERIFY2(saveFailureMessage(outcome).contains(u"erreur d'entrée-sortie"),
                 qPrintable(saveFailureMessage(outcome)));
        QCOMPARE(fileContent(recordsPath()), before);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{u"UbrinDta"_qs});
    }

    void theCopyKeptAsideReachesTheDisk()
    {
        // Where no hard link can be made, a damaged file is copied aside before it is replaced:
        // the copy must be on the disk before the rename takes the original away.
        QVERIFY(writeFileContent(recordsPath(), "pas des records"));
        RecordsFile records(recordsPath());
        records.load_Record();
        records.setFileCalls(withoutHardLinks());
        shim().calls.clear();
        const SaveOutcome outcome = records.sov_record(newBest);
        QVERIFY(outcome.ok());
        bool copySynced = false;
        for (const SyncCall &c : shim().calls) {
            copySynced = copySynced || c.path.endsWith(u"/UbrinDta.illisible");
        }
        QVERIFY2(copySynced, "the copy kept aside was never synced");
        QCOMPARE(fileContent(outcome.keptAside), QByteArray("pas des records"));
    }

private:
    QString recordsPath() const { return m_dir->filePath(QStringLiteral("UbrinDta")); }

    std::optional<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestRealSyncCalls)
#include "tst_realsynccalls.moc"
