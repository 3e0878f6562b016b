// SPDX-License-Identifier: GPL-3.0-or-later
#include "FocusReturn.h"

#include "MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace ubrin;

/// Where the keyboard goes when the disabled main window is clicked.
class TestFocusReturn : public QObject
{
    Q_OBJECT
private slots:
    void toTheWindowThatDisabledIt();
    void toTheMessageBox();
    void staysOnAnEnabledMainWindow();
};

namespace {
// A main window with the focus return installed, shown and asking to be active. Each test still
// waits for it to become active before going on.
struct MainWindow
{
    MainWindow()
    {
        window.resize(200, 120);
        returnFocusFromDisabled(window);
        window.show();
        window.activateWindow();
    }

    /// Gives the main window the keyboard as the window manager does on a click, and waits
    /// until it has had it.
    bool clicked()
    {
        // The keyboard may be handed on at once, so looking at the focus afterwards could miss it.
        // The signal records that the window had it, even briefly.
        bool hadIt = false;
        // Ends the connection when clicked() returns. It is declared after hadIt, so it goes first
        // and the lambda never writes to a dead variable.
        QObject watch;
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &watch,
                         [&](QWindow *now) { hadIt = hadIt || now == window.windowHandle(); });
        window.activateWindow();
        return QTest::qWaitFor([&] { return hadIt; });
    }

    QWidget window;
};
} // namespace

void TestFocusReturn::toTheWindowThatDisabledIt()
{
    MainWindow main;
    QVERIFY(QTest::qWaitForWindowActive(&main.window));
    QLineEdit nameBox;
    main.window.setEnabled(false);
    nameBox.show();
    nameBox.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&nameBox));

    // Without this the next check would pass at once, since nameBox is still active from before
    // the click.
    QVERIFY(main.clicked());
    QTRY_COMPARE(QApplication::activeWindow(), &nameBox);
}

void TestFocusReturn::toTheMessageBox()
{
    MainWindow main;
    QVERIFY(QTest::qWaitForWindowActive(&main.window));
    QWidget *active = nullptr;
    // MsgBox() blocks until the box is closed, so the checks are queued beforehand and run in the
    // box's own event loop.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // A failed QVERIFY leaves the lambda early. The guard still presses OK, or MsgBox() would
        // never return and the test would hang.
        const auto close = qScopeGuard([box] { box->button(QMessageBox::Ok)->click(); });
        QVERIFY(QTest::qWaitForWindowActive(box));
        QVERIFY(main.clicked());
        QTRY_COMPARE(QApplication::activeWindow(), box);
        active = QApplication::activeWindow();
    });
    MsgBox(QStringLiteral("     Tricheur !"), &main.window);
    // A failure inside the lambda does not stop this function; active stays null unless every step
    // there was reached.
    QVERIFY(active != nullptr);
}

void TestFocusReturn::staysOnAnEnabledMainWindow()
{
    MainWindow main;
    QVERIFY(QTest::qWaitForWindowActive(&main.window));
    QWidget records;
    records.show();
    records.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&records));

    QVERIFY(main.clicked());
    // Leaves time for a wrong hand-over to happen: compared at once, the main window would still
    // be active either way.
    QTest::qWait(50);
    QCOMPARE(QApplication::activeWindow(), &main.window);
}

QTEST_MAIN(TestFocusReturn)
#include "tst_focusreturn.moc"
