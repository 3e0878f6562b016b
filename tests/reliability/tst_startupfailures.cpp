// SPDX-License-Identifier: GPL-3.0-or-later
#include "Form1.h"
#include "MessageBox.h"
#include "ProgramEnd.h"
#include "ProgramParts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <grp.h>
#include <unistd.h>

using namespace ubrin;

namespace {

constexpr uid_t nobody = 65534;

/// The child: the main window's start-up in the current directory, with the message box and the
/// program's end reported on stdout instead of shown and done.
int childMain(int argc, char *argv[], bool asNobody)
{
    // Dropped here rather than before the exec: the build tree may lie where nobody cannot reach.
    if (asNobody && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
        return 100;
    }
    QApplication app(argc, argv);
    setMessageBoxHandlerForTesting([](const QString &text) {
        std::printf("message %s\n", text.toUtf8().toBase64().constData());
    });
    setProgramExitForTesting([](int status) {
        int shown = 0;
        for (const QWidget *widget : QApplication::topLevelWidgets()) {
            shown += widget->isVisible() ? 1 : 0;
        }
        std::printf("end %d shown %d\n", status, shown);
        std::fflush(stdout);
        std::_Exit(status);
    });
    ProgramParts parts;
    Form1 window(parts.forWindow());
    window.show();
    std::printf("started\n");
    return 0;
}

} // namespace

/// The program's start-up when the beep's file cannot be built: a French message, then the end;
/// the window is never shown and nothing else starts.
class TestStartupFailures : public QObject
{
    Q_OBJECT
private slots:
    void toneFileCannotBeBuilt_data();
    void toneFileCannotBeBuilt();
};

void TestStartupFailures::toneFileCannotBeBuilt_data()
{
    QTest::addColumn<bool>("directoryNamedLikeTheFile");
    QTest::addColumn<bool>("folderWithoutWriteAccess");
    QTest::newRow("tempSound.wav is a directory") << true << false;
    QTest::newRow("the folder cannot be written") << false << true;
}

void TestStartupFailures::toneFileCannotBeBuilt()
{
    QFETCH(bool, directoryNamedLikeTheFile);
    QFETCH(bool, folderWithoutWriteAccess);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkdir(folder));
    if (directoryNamedLikeTheFile) {
        QVERIFY(QDir(folder).mkdir(QStringLiteral("tempSound.wav")));
    }
    const bool dropPrivileges = folderWithoutWriteAccess && geteuid() == 0;
    if (folderWithoutWriteAccess) {
        // Root writes anywhere: the child then runs as nobody, who can only read and enter.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther |
                                                      QFile::ReadOther));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup |
                                                  QFile::ReadOther | QFile::ExeOther));
    }

    // A runtime folder of the child's own, so that nothing is left in the system's.
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkdir(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (dropPrivileges) {
        QCOMPARE(chown(QFile::encodeName(runtime).constData(), nobody, nobody), 0);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(folder);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--start-up")};
    if (dropPrivileges) {
        arguments << QStringLiteral("--as-nobody");
    }
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // A message box that really opened would wait for a click that never comes.
    QVERIFY2(child.waitForFinished(30000), "the start-up hung");
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');

    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(lines.size(), 3); // the message, the end, and the empty rest
    QVERIFY2(lines[0].startsWith("message "), lines[0].constData());
    const QString message = QString::fromUtf8(QByteArray::fromBase64(lines[0].mid(8)));
    QVERIFY2(message.startsWith(u"Impossible de créer le fichier du bip « tempSound.wav » : "),
             qPrintable(message));
    QCOMPARE(lines[1], QByteArray("end 1 shown 0"));
    QCOMPARE(child.exitCode(), 1);
    // Nothing after the tone ran: no records were loaded, so no records file was made.
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("UbrinDta"))));
}

int main(int argc, char *argv[])
{
    if (argc >= 2 && QByteArrayView(argv[1]) == "--start-up") {
        return childMain(argc, argv, argc == 3 && QByteArrayView(argv[2]) == "--as-nobody");
    }
    QCoreApplication app(argc, argv);
    TestStartupFailures test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startupfailures.moc"
