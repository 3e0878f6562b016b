// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

using namespace ubrin;

namespace {
// Exit codes of the child copy.
constexpr int acquired = 10;
// Neither code is 0, and QProcess::execute() returns negative values when the child crashes or
// cannot start, so no such ending passes for a lock taken or refused.
constexpr int refused = 11;

/// Runs this test program as another copy that tries the lock, and either keeps it until
/// stdin closes, or crashes while holding it.
int childMain(const QString &mode, const QString &path)
{
    SingleInstance instance(path);
    if (!instance.tryAcquire()) {
        return refused;
    }
    if (mode == u"crash") {
        std::_Exit(acquired); // no release: the lock file stays behind
    }
    // The parent waits for this line before it goes on. stdout is a pipe here and so buffered:
    // without the flush the text would stay in the child, which blocks on the next call.
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    // Blocks until the parent closes its end of stdin, then returns at end of file. The instance
    // lives until the function returns, so the lock is held all this time.
    std::getchar();
    return acquired;
}
} // namespace

// The lock is between processes, so these tests start their own executable again with --child, and
// main() sends that copy to childMain() instead of the tests. Each test has its own temporary
// directory, so none meets another's lock.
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
    void secondLiveCopyIsRefused()
    {
        QFETCH(int, lockAgeSeconds);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lock"));
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--child"), QStringLiteral("hold"), path});
        // Once the line has come, the child holds the lock; trying earlier could let this process
        // take it first.
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
        if (lockAgeSeconds > 0) {
            QFile lock(path);
            QVERIFY(lock.open(QIODevice::ReadWrite));
            // Setting the modification time back makes the lock look old without the test having
            // to wait.
            QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-lockAgeSeconds),
                                     QFileDevice::FileModificationTime));
        }

        SingleInstance second(path);
        QVERIFY(!second.tryAcquire());

        // Ends the child's getchar(), so it leaves in the normal way.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitCode(), acquired);
        // The same object that was refused tries again: a refusal must not be final.
        QVERIFY2(second.tryAcquire(), "the lock is free once the first copy has ended");
    }

    void lockLeftByACrashedCopyDoesNotBlock()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lock"));
        // execute() returns only when the child has ended, so its process is gone before the next
        // copy tries. The exit code shows that it did hold the lock.
        QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("--child"), QStringLiteral("crash"), path}),
                 acquired);
        // Without the file left behind, the next acquisition would succeed for the wrong reason.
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

    void releaseLetsTheNextCopyIn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lock"));
        SingleInstance first(path);
        QVERIFY(first.tryAcquire());
        first.release();
        // The first instance still exists here, so it is release() and not its destruction that
        // lets the child in. The crash mode serves because it ends by itself, without waiting on
        // stdin.
        QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("--child"), QStringLiteral("crash"), path}),
                 acquired);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Four arguments are the program, --child, the mode and the path. Anything else goes to QTest,
    // whose own options keep working.
    if (args.size() == 4 && args.at(1) == u"--child") {
        return childMain(args.at(2), args.at(3));
    }
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_singleinstance.moc"
