// SPDX-License-Identifier: GPL-3.0-or-later
#include "Form1.h"
#include "MessageBox.h"
#include "ProgramParts.h"
#include "RandomSource.h"
#include "SilentParts.h"

#include <QAction>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ubrin;

// Exercises the statistics entry of the main window's menu bar: its place and fit, the window it
// opens, and its disabling while a test waits. Each test builds its own parts and form, but they
// share one temporary directory, which initTestCase must make the working directory first. Two of
// them also name the same attempts.csv in it.
class StatisticsMenuTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir::setCurrent(m_dir.path()));
        setMessageBoxHandlerForTesting([](const QString &) {});
    }

    // The fourth top-level entry must not wrap the 199-pixel bar onto a second row.
    void fitsBetweenRecordsAndHelp()
    {
        ProgramParts parts;
        Form1 form(parts.forWindow());
        form.show();
        QMenuBar *bar = form.menuBar();
        const QList<QAction *> actions = bar->actions();
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions[1]->objectName(), QStringLiteral("Record"));
        QCOMPARE(actions[2]->objectName(), QStringLiteral("statistiques"));
        QCOMPARE(actions[2]->text(), QStringLiteral("&Statistiques"));
        QCOMPARE(actions[3]->text(), QStringLiteral("&?"));
        const QRect first = bar->actionGeometry(actions.front());
        const QRect last = bar->actionGeometry(actions.back());
        const int clientWidth = form.centralWidget()->width();
        // QRect::right() is the last column inside the rectangle, hence the + 1: an entry at 150
        // that is 20 wide has right() 169 and ends at 170.
        qInfo("menu entries end at %d of %d pixels", last.right() + 1, clientWidth);
        QCOMPARE(last.top(), first.top());
        QVERIFY(last.right() < clientWidth);
        QCOMPARE(bar->height(), bar->sizeHint().height());
    }

    void opensTheWindowAndDisablesTheMain()
    {
        ProgramParts parts({.historyPath = m_dir.filePath(QStringLiteral("attempts.csv"))});
        Form1 form(parts.forWindow());
        form.show();
        // trigger() runs the connected slots before it returns, so the window can be checked at
        // once.
        form.findChild<QAction *>(QStringLiteral("statistiques"))->trigger();
        FormStatistiques *window = form.statisticsWindow().loaded();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Statistiques : Ubrin Test"));
        QVERIFY(!form.isEnabled());
        QVERIFY2(!form.close(), "a disabled main window cannot be closed");
        window->close();
        QVERIFY(form.isEnabled());
    }

    void disabledDuringATest()
    {
        // Declared before the parts, which keep its address, so that it is destroyed after them
        // and the form.
        FixedRandom random;
        // A wait runs only where a tone can play.
        ProgramParts parts({.tone = [](const Clock &clock) -> std::unique_ptr<ToneOutput> {
                                return std::make_unique<SilentToneOutput>(clock);
                            },
                            .random = &random,
                            .historyPath = m_dir.filePath(QStringLiteral("attempts.csv"))});
        Form1 form(parts.forWindow());
        auto *button = form.findChild<QPushButton *>(QStringLiteral("Command1"));
        auto *statistiques = form.findChild<QAction *>(QStringLiteral("statistiques"));
        // Starts true, so the test also fails if the timer never fires during the wait.
        bool enabledDuringWait = true;
        // Armed before the Space press, because the check right after that press expects this to
        // have run already: the wait has to process events inside keyClick. The X key is the early
        // press counted at the end.
        QTimer::singleShot(30, &form, [&] {
            enabledDuringWait = statistiques->isEnabled();
            QTest::keyClick(button, Qt::Key_X);
        });
        QTest::keyClick(button, Qt::Key_Space);
        QVERIFY(!enabledDuringWait);
        QVERIFY(statistiques->isEnabled());
        // The false start is in the history and in this session's figures.
        statistiques->trigger();
        QCOMPARE(form.statisticsWindow().get().report().session.earlyPresses, 1);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(StatisticsMenuTest)
#include "tst_statisticsmenu.moc"
