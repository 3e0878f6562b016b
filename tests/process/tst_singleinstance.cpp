// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#include <unistd.h>

using namespace ubrin;
using namespace Qt::StringLiterals;

namespace {
// Exit codes of the child copy.
constexpr int acquired = 10;
// Neither code is 0, so a child that ran the tests by mistake and passed them could not be taken
// for one that tried the lock.
constexpr int refused = 11;

/// Runs this test program as another copy that tries the lock, and either keeps it until
/// stdin closes, or crashes while holding it.
int childMain(const QString &mode, const QString &path)
{
    // The path comes from the parent's command line, so parent and child compete for the same
    // file.
    SingleInstance instance(path);
    if (!instance.tryAcquire()) {
        return refused;
    }
    if (mode == u"crash") {
        // std::_Exit runs no destructors or exit handlers, so instance gets no chance to tidy up.
        // It is still a normal exit to the parent, which reads the code and learns that the lock
        // had been taken.
        std::_Exit(acquired); // no release: the lock file stays behind
    }
    // Printed after the lock is taken, so the parent that reads this line knows the file is held.
    std::fputs("locked\n", stdout);
    // stdout is a pipe here and so fully buffered: without the flush the line would stay in this
    // process while getchar blocks, and the parent would wait its 10 s for nothing.
    std::fflush(stdout);
    // Blocks until the parent closes the write channel, which arrives here as end of file.
    std::getchar();
    return acquired;
}
} // namespace

// The program is its own second copy: a test starts the same executable with --child, a mode and a
// lock path, and main sends that copy to childMain instead of the tests. Each row works in a fresh
// temporary folder, so no lock outlives its row or meets another one.
class SingleInstanceTest : public QObject
{
    Q_OBJECT
private slots:
    void secondLiveCopyIsRefused_data()
    {
        QTest::addColumn<int>("lockAgeSeconds");
        QTest::newRow("started at once") << 0;
        // Well past the age at which an unreadable lock counts as debris: a readable one whose
        // owner lives is never debris, however old.
        QTest::newRow("started 5 s after the first") << 5;
    }
    // The holder is a real child process and the second copy is an object in the test process, so
    // the two have different process numbers, as two started programs would.
    void secondLiveCopyIsRefused()
    {
        QFETCH(int, lockAgeSeconds);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lock"));
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--child"), QStringLiteral("hold"), path});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
        if (lockAgeSeconds > 0) {
            // ReadWrite opens the file without emptying it, so the holder's details stay readable
            // and just the modification time moves back.
            QFile lock(path);
            QVERIFY(lock.open(QIODevice::ReadWrite));
            QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-lockAgeSeconds),
                                     QFileDevice::FileModificationTime));
        }

        QStringList said;
        SingleInstance second(path, [&said](const QString &line) { said << line; });
        QVERIFY(!second.tryAcquire());
        QVERIFY2(said.isEmpty(), "a live copy ends the second one without a word");

        // End of file releases the child from getchar. The refused object is then asked again,
        // which shows that a refusal is not remembered.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitCode(), acquired);
        QVERIFY2(second.tryAcquire(), "the lock is free once the first copy has ended");
    }

    void lockLeftByACrashedCopyDoesNotBlock()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lock"));
        QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("--child"), QStringLiteral("crash"), path}),
                 acquired);
        // Guards the test itself: if the child had left no file, the acquisition below would
        // succeed without proving anything about leftovers.
        QVERIFY(QFile::exists(path));
        SingleInstance next(path);
        QVERIFY(next.tryAcquire());
    }

    void unreadableLeftoverLockDoesNotBlock_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("taken");
        QTest::newRow("empty, old") << QByteArray() << 60 << true;
        QTest::newRow("cut short, old") << QByteArray("12") << 60 << true;
        // A copy may be writing it right now.
        QTest::newRow("empty, brand new") << QByteArray() << 0 << false;
    }
    // The test writes the file itself and no other copy runs, so the attempt has just the content
    // and the age to judge by.
    void unreadableLeftoverLockDoesNotBlock()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, ageSeconds);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lock"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                 QFileDevice::FileModificationTime));
        file.close();
        SingleInstance next(path);
        QCOMPARE(next.tryAcquire(), taken);
    }

    /// Locks that prove no live copy on this machine: the program starts, and says why on
    /// stderr.
    void lockThatProvesNothingIsPassedOver_data()
    {
        QTest::addColumn<QString>("kind");
        // What holdsLock must answer after the start: false where no lock file could be put at the
        // path, true where the foreign one is taken over.
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("saidWord");
        QTest::newRow("a directory at the lock's place") << u"directory"_s << false << u"dossier"_s;
        // Its owner's number is a live process here, which proves nothing on another host.
        QTest::newRow("a lock written on another host")
            << u"other host"_s << true << u"autre machine"_s;
        QTest::newRow("a folder that cannot be written")
            << u"read-only folder"_s << false << u"ni lu ni écrit"_s;
    }
    void lockThatProvesNothingIsPassedOver()
    {
        QFETCH(QString, kind);
        QFETCH(bool, held);
        QFETCH(QString, saidWord);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("lock"));
        if (kind == u"directory") {
            // The inner folder makes "lock" a directory that is not empty, which a plain remove
            // cannot clear away.
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("lock/inside")));
        } else if (kind == u"other host") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Three lines: a process number, a program name and a host name. The number is this
            // test's own, so it is sure to be running during the check and the host name has to
            // make the difference.
            file.write(QByteArray::number(QCoreApplication::applicationPid()) +
                       "\nubrin-test\nanother-machine.example\n");
        } else {
            // Permission bits do not stop root, so the folder would be writable after all. The
            // skip covers this row alone.
            if (geteuid() == 0) {
                QSKIP("root writes in any folder");
            }
            const QString folder = dir.filePath(QStringLiteral("closed"));
            QVERIFY(QDir().mkdir(folder));
            // Execute permission stays so that paths inside can still be looked up; without write
            // permission no file can be created there.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            path = folder + QStringLiteral("/lock");
        }
        QStringList said;
        SingleInstance instance(path, [&said](const QString &line) { said << line; });
        QVERIFY2(instance.tryAcquire(), "the program starts");
        // A true tryAcquire means that the program may start, not that it owns the lock: in two of
        // the rows it starts with holdsLock false.
        QCOMPARE(instance.holdsLock(), held);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(saidWord) && said.first().contains(path),
                 qPrintable(said.first()));
        if (held) {
            SingleInstance second(path, [](const QString &) {});
            QVERIFY2(!second.tryAcquire(), "the lock taken over keeps the next copy out");
        }
        // Gives write permission back before dir is destroyed, so that the temporary tree can be
        // removed. For the other kinds this is the temporary folder itself.
        QFile::setPermissions(QFileInfo(path).path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void releaseLetsTheNextCopyIn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lock"));
        SingleInstance first(path);
        QVERIFY(first.tryAcquire());
        // first stays alive to the end of the test, so the child can get in thanks to release and
        // not to a destructor. Had the lock remained, the child would return 11 instead of 10.
        first.release();
        QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("--child"), QStringLiteral("crash"), path}),
                 acquired);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Four arguments: the program, --child, the mode and the path. Anything else goes to QTest, so
    // its usual options keep working.
    if (args.size() == 4 && args.at(1) == u"--child") {
        return childMain(args.at(2), args.at(3));
    }
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_singleinstance.moc"
