// SPDX-License-Identifier: GPL-3.0-or-later
#include "Form1.h"
#include "FormInRecor.h"
#include "MessageBox.h"
#include "ProgramEnd.h"
#include "ProgramParts.h"
#include "RandomSource.h"
#include "RecordEntry.h"
#include "SilentParts.h"
#include "SystemColors.h"

#include <QAction>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ubrin;

namespace {

/// A wait of 1.012 s: short, and long enough for a tone.
class ShortWaitRandom final : public RandomSource
{
public:
    // The same draw each time gives each test the same wait, so the tests can time their presses.
    double next() override { return 0.001; }
};

/// These tests are about the window, not the sound: the tone is heard the moment it is asked
/// for, whatever server the machine has.
std::unique_ptr<ToneOutput> silentTone(const Clock &clock)
{
    // Passed as the tone part; each call builds a new output on the clock it is given, owned by
    // the caller.
    return std::make_unique<SilentToneOutput>(clock);
}

// Searches the whole tree below parent by object name and type, and returns null when nothing
// matches both. The name is UTF-16 so that the tests can pass plain u"" literals.
template <class T> T *child(QObject &parent, const char16_t *name)
{
    return parent.findChild<T *>(QString::fromUtf16(name));
}

/// Counts the paint events a widget receives.
class PaintCounter final : public QObject
{
public:
    // Qt drops an event filter when the filter object is destroyed, so the counter can live on the
    // stack while the widget lives on.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        // False passes the event on, so the widget still paints itself while being counted.
        return false;
    }
};

} // namespace

class Form1Test : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The window keeps its records file in the current directory.
        QVERIFY(m_dir.isValid());
        // Must come before the first Form1, whose construction writes the records file when there
        // is none. The tests share this folder, so those that need a fresh file remove UbrinDta
        // themselves.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // A QLocale made without a name now follows the C locale, whatever language the machine is
        // set to.
        QLocale::setDefault(QLocale::c());
        // An end of the program would otherwise leave with status 0, as if every test passed.
        setProgramExitForTesting([](int status) { qFatal("the program ended (%d)", status); });
    }
    void init()
    {
        // Runs before each test row, so a message from one row cannot satisfy the check of the
        // next.
        m_messages.clear();
        // Texts are collected where a message box would otherwise wait for a click that no test
        // gives.
        setMessageBoxHandlerForTesting([this](const QString &text) { m_messages.append(text); });
    }
    // The handler captures this test object, so it is taken out after each row and set again by
    // init.
    void cleanup() { setMessageBoxHandlerForTesting(nullptr); }

    void layoutRightAfterStart()
    {
        // Declared before parts and form because locals are destroyed in reverse order: the window
        // goes first, then the parts, then the random source they point to. The other tests keep
        // the same order.
        FixedRandom random;
        ProgramParts parts({.random = &random});
        Form1 form(parts.forWindow());
        QCOMPARE(form.windowTitle(), QStringLiteral("Ubrin Test"));
        QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        // The size of the client area without the menu bar. Frame1 ends at 8 + 185 = 193, which
        // leaves 6 pixels on the right; Command1 ends at 72 + 41 = 113, which leaves 7 at the
        // bottom.
        QCOMPARE(form.centralWidget()->size(), QSize(199, 120));

        struct Expected
        {
            const char16_t *name;
            QRect geometry;
            QString text;
        };
        // Geometries are relative to each control's own parent. The text is compared when the
        // control turns out to be a label or a button.
        const Expected controls[] = {
            {u"Frame1", {8, 8, 185, 57}, {}},
            {u"Label2", {72, 19, 105, 25}, QStringLiteral("Seconde(s)")},
            {u"Label1", {8, 16, 57, 33}, QStringLiteral("Chrono 1/1000")},
            {u"Command1", {8, 72, 185, 41}, QStringLiteral("Start")},
        };
        for (const auto &c : controls) {
            auto *w = child<QWidget>(form, c.name);
            QVERIFY2(w, qPrintable(QString::fromUtf16(c.name)));
            QCOMPARE(w->geometry(), c.geometry);
            if (auto *label = qobject_cast<QLabel *>(w)) {
                QCOMPARE(label->text(), c.text);
            } else if (auto *button = qobject_cast<QPushButton *>(w)) {
                QCOMPARE(button->text(), c.text);
            }
        }
        auto *label1 = child<QLabel>(form, u"Label1");
        QCOMPARE(label1->palette().color(QPalette::WindowText), QColor(0, 192, 0));
        // The menu bar's height depends on style and font, so it is read from the window and added
        // to the fixed 120.
        QCOMPARE(form.size(), QSize(199, form.menuBar()->height() + 120));
        // QRect::bottom() is the last row inside the rectangle, so one more is the first row below
        // the menu bar. In the same way right() of a 199 pixel wide area starting at 0 is 198,
        // hence the width minus 1 below.
        QCOMPARE(form.menuBar()->geometry().bottom() + 1, form.centralWidget()->y());
        QCOMPARE(form.centralWidget()->geometry().right(), form.width() - 1);
        QCOMPARE(label1->font().pointSizeF(), 8.25);
        QCOMPARE(child<QLabel>(form, u"Label2")->font().pointSizeF(), 13.5);
        QCOMPARE(child<QTimer>(form, u"TimerTempMax")->interval(), 100);
        QCOMPARE(child<QTimer>(form, u"TimerAntirebon")->interval(), 1100);
        // Checked on a window that has had no press yet.
        QVERIFY(!child<QTimer>(form, u"TimerTempMax")->isActive());

        const QStringList topMenus = {QStringLiteral("&Option"), QStringLiteral("&Records"),
                                      QStringLiteral("&Statistiques"), QStringLiteral("&?")};
        QStringList shown;
        for (QAction *a : form.menuBar()->actions()) {
            shown << a->text();
            QVERIFY(a->isEnabled());
        }
        // Compares texts and order together, with the & that marks the access key. The menu texts
        // here are exact, leading and trailing spaces included.
        QCOMPARE(shown, topMenus);
        const QStringList ranges = {QStringLiteral("12 secondes"), QStringLiteral(" 5 minutes"),
                                    QStringLiteral(" 1 heure"), QStringLiteral(" 6 heures")};
        auto *expliq = child<QMenu>(form, u"optionexpliq");
        QCOMPARE(expliq->title(), QStringLiteral("Temps aléatoire compris entre 1 seconde et"));
        QStringList rangeTexts;
        for (QAction *a : expliq->actions()) {
            rangeTexts << a->text();
        }
        QCOMPARE(rangeTexts, ranges);
        QVERIFY(child<QAction>(form, u"option12s")->isChecked());
        QVERIFY(!child<QAction>(form, u"option5mn")->isChecked());
        auto *redui = child<QAction>(form, u"optionredui");
        QCOMPARE(redui->text(), QStringLiteral("Réduire fenêtre"));
        // Checked and disabled at once: with the 12 second range the option is on and cannot be
        // changed. The next test shows that another range frees it.
        QVERIFY(redui->isChecked());
        QVERIFY(!redui->isEnabled());
        QCOMPARE(child<QAction>(form, u"aide")->text(), QStringLiteral("&Aide "));
        QCOMPARE(child<QAction>(form, u"a_propos")->text(), QStringLiteral("à &Propos"));
        // The option object must agree with the checked menu entry, option12s.
        QCOMPARE(form.options().tempHasard(), 12);
    }

    // Walks the range from 12 seconds to 5 minutes and back, looking at how the reduce option and
    // the check marks follow.
    void optionMenuFollowsTheChoice()
    {
        ProgramParts parts;
        Form1 form(parts.forWindow());
        child<QAction>(form, u"option5mn")->trigger();
        auto *redui = child<QAction>(form, u"optionredui");
        // Needed before the trigger below: trigger() does nothing on a disabled action, and the
        // check mark would then simply stay.
        QVERIFY(redui->isEnabled());
        redui->trigger();
        QVERIFY(!redui->isChecked());
        child<QAction>(form, u"option12s")->trigger();
        QVERIFY(!redui->isEnabled());
        QVERIFY(child<QAction>(form, u"option12s")->isChecked());
        // The two range entries exclude each other, so going back to 12 seconds must also clear
        // the 5 minute mark.
        QVERIFY(!child<QAction>(form, u"option5mn")->isChecked());
        QCOMPARE(form.options().modeTest(), QStringLiteral("Rapide"));
    }

    // A press starts a test; a second press during the wait is a false start, which is how the
    // test sees that the first one started it.
    void pressesThatStartATest_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("space") << "space";
        QTest::newRow("letter") << "letter";
        QTest::newRow("control character") << "escape";
        QTest::newRow("right mouse button") << "mouse";
    }
    // The first press does not return until the test it started is over, because the wait runs
    // inside its handler. The second press therefore has to be scheduled beforehand, and the
    // checks after the first one see the state the false start left.
    void pressesThatStartATest()
    {
        QFETCH(QString, how);
        FixedRandom random;
        ProgramParts parts({.tone = silentTone, .random = &random});
        Form1 form(parts.forWindow());
        auto *button = child<QPushButton>(form, u"Command1");
        QString captionDuringWait;
        // Fires 30 ms later inside the wait, well before the tone. The caption is copied before X
        // is sent, since the false start puts "Start" back.
        QTimer::singleShot(30, &form, [&] {
            captionDuringWait = button->text();
            QTest::keyClick(button, Qt::Key_X);
        });
        if (how == u"space") {
            QTest::keyClick(button, Qt::Key_Space);
        } else if (how == u"letter") {
            QTest::keyClick(button, Qt::Key_A);
        } else if (how == u"escape") {
            QTest::keyClick(button, Qt::Key_Escape);
        } else {
            // A press without a release is enough. QPushButton itself reacts to the left button
            // alone, so this row covers handling of the window's own.
            QTest::mousePress(button, Qt::RightButton);
        }
        QCOMPARE(captionDuringWait, QStringLiteral("Beep = GO !"));
        // Compares the whole list, so a second message would fail as well as a missing one. The
        // five leading spaces are part of the text.
        QCOMPARE(m_messages, QStringList{QStringLiteral("     Tricheur !")});
        QCOMPARE(button->text(), QStringLiteral("Start"));
        // The caption is back at once but the button is still disabled, which keeps a bouncing key
        // from starting the next test.
        QVERIFY(!button->isEnabled());
        QCOMPARE(child<QLabel>(form, u"Label1")->text(), QStringLiteral("0.000"));
        QCOMPARE(child<QLabel>(form, u"Label1")->font().pointSize(), 14);
    }

    // Keys as X11 types them. A control character counts where the classic desktop types one:
    // Backspace, Tab, Escape and Ctrl with a letter. X11 also gives Delete a character, DEL,
    // where the classic desktop types none.
    void controlCharacters_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("starts");
        // DEL is the one character here that comes with a key and must still not start a test, so
        // the text alone cannot decide.
        const QString del(QChar(0x7f));
        QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << del << false;
        QTest::newRow("keypad delete")
            << int(Qt::Key_Delete) << int(Qt::KeypadModifier) << del << false;
        QTest::newRow("ctrl+delete")
            << int(Qt::Key_Delete) << int(Qt::ControlModifier) << del << false;
        QTest::newRow("insert") << int(Qt::Key_Insert) << 0 << QString() << false;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << QStringLiteral("\b") << true;
        QTest::newRow("tab") << int(Qt::Key_Tab) << 0 << QStringLiteral("\t") << true;
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << QStringLiteral("\x1b") << true;
        // Ctrl turns a letter into the control character of its place in the alphabet: A is the
        // first, so 1.
        QTest::newRow("ctrl+a") << int(Qt::Key_A) << int(Qt::ControlModifier)
                                << QStringLiteral("\x01") << true;
        // Gives the same character as Escape, 0x1b, from another key, so a check for the Escape
        // key alone would miss it.
        QTest::newRow("ctrl+[") << int(Qt::Key_BracketLeft) << int(Qt::ControlModifier)
                                << QStringLiteral("\x1b") << true;
    }
    void controlCharacters()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, starts);
        FixedRandom random;
        ProgramParts parts({.tone = silentTone, .random = &random});
        Form1 form(parts.forWindow());
        auto *button = child<QPushButton>(form, u"Command1");
        // A test that started is ended by a false start, whose message says it started.
        QTimer::singleShot(30, &form, [&] { QTest::keyClick(button, Qt::Key_X); });
        // Built by hand because the text is the point of the test: it has to be what X11 delivers,
        // not what QTest would derive from the key. sendEvent is synchronous, so if the key starts
        // a test, the false start has already ended it when the call returns.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QApplication::sendEvent(button, &press);
        QCOMPARE(m_messages.contains(QStringLiteral("     Tricheur !")), starts);
        // Without a test sendEvent returns at once and the X timer is still pending. The label
        // must still show its first text, which a started test would have replaced.
        if (!starts) {
            QCOMPARE(child<QLabel>(form, u"Label1")->text(), QStringLiteral("Chrono 1/1000"));
            // Let the timer's X fall on an idle window, where it starts a test: ended at once.
            QTimer::singleShot(60, &form, [&] { QTest::keyClick(button, Qt::Key_Y); });
            // Longer than both timers: X at about 30 ms starts a test, Y at about 60 ms ends it as
            // a false start, and both are over before the form is destroyed.
            QTest::qWait(100);
        }
    }

    void keysThatDoNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("enter") << int(Qt::Key_Return) << 0;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        // F1 opens the help, as menusOpenTheirWindows checks, but must not start a test as well.
        QTest::newRow("F1 key down only") << int(Qt::Key_F1) << 0;
        QTest::newRow("alt") << int(Qt::Key_Alt) << int(Qt::AltModifier);
        QTest::newRow("alt+letter") << int(Qt::Key_O) << int(Qt::AltModifier);
    }
    void keysThatDoNothing()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ProgramParts parts;
        Form1 form(parts.forWindow());
        auto *button = child<QPushButton>(form, u"Command1");
        QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(button->text(), QStringLiteral("Start"));
        // The state is 0 while no test runs; it is 0 again after a measured press, as
        // pressDatedByItsWindowSystemStamp checks.
        QCOMPARE(form.controller().etat_chrono(), 0);
        QCOMPARE(child<QLabel>(form, u"Label1")->text(), QStringLiteral("Chrono 1/1000"));
    }

    void menusDisabledDuringATest()
    {
        FixedRandom random;
        // A wait runs only where a tone can play.
        ProgramParts parts({.tone = silentTone, .random = &random});
        Form1 form(parts.forWindow());
        auto *button = child<QPushButton>(form, u"Command1");
        QList<bool> enabledDuringWait;
        // Reads the menus first and only then sends X, because the false start enables them again.
        QTimer::singleShot(30, &form, [&] {
            for (QAction *a : form.menuBar()->actions()) {
                enabledDuringWait << a->isEnabled();
            }
            QTest::keyClick(button, Qt::Key_X);
        });
        QTest::keyClick(button, Qt::Key_Space);
        // One false for each of the four top menus. If no wait had run, the list would still be
        // empty here and fail too.
        QCOMPARE(enabledDuringWait, (QList<bool>{false, false, false, false}));
        // The menus come back as soon as the test ends, without waiting for the Start button.
        for (QAction *a : form.menuBar()->actions()) {
            QVERIFY(a->isEnabled());
        }
    }

    // Except for F1, the column how is the object name of the menu action, used directly to find
    // it. The caption tells help from records, which share one window.
    void menusOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Records") << "Record"
                                 << "Records : Ubrin Test";
        QTest::newRow("Aide") << "aide"
                              << "Aide : UbrinTest";
        QTest::newRow("F1") << "F1"
                            << "Aide : UbrinTest";
        QTest::newRow("à Propos") << "a_propos"
                                  << " à Propos d' Ubrin Test";
        QTest::newRow("Statistiques") << "statistiques"
                                      << "Statistiques : Ubrin Test";
    }
    void menusOpenTheirWindows()
    {
        QFETCH(QString, how);
        QFETCH(QString, caption);
        ProgramParts parts;
        Form1 form(parts.forWindow());
        form.show();
        if (how == u"F1") {
            QTest::keyClick(child<QPushButton>(form, u"Command1"), Qt::Key_F1);
        } else {
            form.findChild<QAction *>(how)->trigger();
        }
        // Uses loaded(), which never builds a window: get() would load one itself and hide an
        // action that opened nothing. The cast gives the different window types a common pointer
        // type.
        QWidget *window = how == u"a_propos" ? form.aboutWindow().loaded()
                          : how == u"statistiques"
                              ? form.statisticsWindow().loaded()
                              : static_cast<QWidget *>(form.recordsWindow().loaded());
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), caption);
        QVERIFY2(!form.isEnabled(), "the main window waits for the window to close");
        // close() returns false when the close event is ignored.
        QVERIFY2(!form.close(), "a disabled main window cannot be closed");
        // Closing runs the unload handler before close() returns, so the main window is enabled
        // again without a turn of the event loop. The closed window is deleted later, from the
        // loop.
        window->close();
        QVERIFY(form.isEnabled());
    }

    // On a busy desktop a press may wait in the queues long after the X server stamped it; that
    // wait is not reaction time.
    void pressDatedByItsWindowSystemStamp()
    {
        ShortWaitRandom random;
        ProgramParts parts({.tone = silentTone, .random = &random});
        Form1::Parts windowParts = parts.forWindow();
        // The stamp set below is counted on the steady clock, like the moment of the tone, so the
        // window has to be told that its input stamps are of that kind.
        windowParts.inputStampsMonotonic = true;
        Form1 form(windowParts);
        auto *button = child<QPushButton>(form, u"Command1");
        QTest::keyClick(button, Qt::Key_Space); // returns once the tone has played
        QCOMPARE(form.controller().bip_donne(), 1);
        const TimePoint onset = form.controller().temps_bip();
        // Event stamps are whole milliseconds, so the onset is rounded down to one.
        const auto onsetMs =
            std::chrono::floor<std::chrono::milliseconds>(onset.time_since_epoch()).count();
        // Sends the press at least 300 ms after the tone. Dated by its arrival it would give 0.300
        // or more, far outside the accepted range.
        QVERIFY(QTest::qWaitFor(
            [&] { return SteadyClock::now() >= onset + std::chrono::milliseconds(300); }));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        // Claims the press was made 100 ms after the tone. With an onset at 5000.7 ms the stamp is
        // 5100, and the measured delay 99.3 ms.
        press.setTimestamp(quint64(onsetMs + 100));
        QApplication::sendEvent(button, &press);
        QCOMPARE(form.controller().etat_chrono(), 0);
        const double delay = form.controller().delai();
        // The lower bound leaves room for the rounding of the onset, which can take almost 1 ms
        // off the 0.100.
        QVERIFY2(delay >= 0.099 && delay <= 0.102, qPrintable(QString::number(delay)));
    }

    // Closing the main window is refused while the name dialog is up: the time waiting for its
    // name is kept, and the Start button, enabled by the debounce meanwhile, is drawn so.
    void nameDialogOutlivesACloseOfTheMainWindow()
    {
        // With no file the window writes default times of 5.000, so the reaction of about 0.2 s
        // below is sure to enter the list, at rank 1.
        QFile::remove(QStringLiteral("UbrinDta"));
        ShortWaitRandom random;
        ProgramParts parts({.tone = silentTone, .random = &random});
        Form1::Parts windowParts = parts.forWindow();
        Form1 form(windowParts);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *button = child<QPushButton>(form, u"Command1");
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(form.controller().bip_donne(), 1);
        // Lets the reaction time run. The next press ends the test and brings up the name dialog.
        QTest::qWait(200);
        QTest::keyClick(button, Qt::Key_Space);
        FormInRecor *dialog = form.records().loadedDialog();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!form.isEnabled());
        // In Qt a child also reports disabled while its window is, so from here on isEnabled()
        // cannot tell whether the debounce has enabled the button. That is why its paints are
        // counted below.
        QVERIFY(!button->isEnabled());

        // Lets paints already due happen before the counter starts, so that those it sees come
        // from the debounce.
        QTest::qWait(50);
        PaintCounter paints(button);
        auto *debounce = child<QTimer>(form, u"TimerAntirebon");
        // The debounce lasts 1100 ms; 3000 leaves room for a slow machine.
        QVERIFY(QTest::qWaitFor([&] { return !debounce->isActive(); }, 3000));
        // A repaint is asked for when the button changes and delivered by the event loop, so the
        // loop gets a moment to run.
        QTest::qWait(50);
        QVERIFY2(paints.paints > 0, "the Start button still looks disabled");

        QVERIFY2(!form.close(), "the main window closed under the name dialog");
        QVERIFY(form.isVisible());
        QVERIFY(dialog->isVisible());
        child<QLineEdit>(*dialog, u"Text1")->setText(QStringLiteral("Gardé"));
        // Confirms the name, which closes the dialog and gives the main window back before click()
        // returns.
        child<QPushButton>(*dialog, u"Command1")->click();
        QVERIFY(form.isEnabled());
        form.findChild<QAction *>(QStringLiteral("Record"))->trigger();
        FormAffRecor *records = form.recordsWindow().loaded();
        QVERIFY(records);
        // Rank 1, because 0.2 s beats the five defaults. It also shows that the time survived the
        // refused close and kept its name.
        QCOMPARE(records->nom(1)->text(), QStringLiteral("Gardé"));
        // Unloads the records window while the main window it enables again still exists.
        records->close();
    }

    void timeDisplayBorderAndEngravedEdge()
    {
        ProgramParts parts;
        Form1 form(parts.forWindow());
        // grab() renders the widget to an image, so the window need not be shown.
        const QImage label = child<QLabel>(form, u"Label1")->grab().toImage();
        // The border in the system's border colour, not in the text's green.
        for (const QPoint p : {QPoint(0, label.height() / 2), QPoint(label.width() / 2, 0),
                               QPoint(label.width() - 1, label.height() / 2)}) {
            // The points are the middles of the left, top and right edges.
            QCOMPARE(label.pixelColor(p), colorWindowFrame());
        }
        bool green = false;
        // Starts at 1 and stops before the last row and column to leave out the border. Finding
        // one green pixel ends both loops.
        for (int y = 1; y < label.height() - 1 && !green; ++y) {
            for (int x = 1; x < label.width() - 1 && !green; ++x) {
                const QColor c = label.pixelColor(x, y);
                // The text colour is (0, 192, 0). The limits let through darker edge pixels but
                // not one half mixed with white, which would be (128, 224, 128).
                green = c.green() > 100 && c.red() < 60 && c.blue() < 60;
            }
        }
        QVERIFY2(green, "no green text inside the border");

        // The engraved lines run across the whole client area, its last column included.
        const QImage client = form.centralWidget()->grab().toImage();
        // For a 199 pixel wide image the columns are 0, 99 and 198. Row 0 holds the dark line and
        // row 1 the light one, which together look engraved.
        for (const int x : {0, client.width() / 2, client.width() - 1}) {
            QCOMPARE(client.pixelColor(x, 0), colorInactiveCaption());
            QCOMPARE(client.pixelColor(x, 1), colorWindow());
        }
    }

    void disabledWindowKeepsItsLook_data()
    {
        QTest::addColumn<bool>("controlsGreyed");
        QTest::newRow("idle: nothing greyed") << false;
        QTest::newRow("Start button and top menus greyed by the test") << true;
    }
    // Takes pictures of the window before and after it is disabled as a whole and compares them
    // pixel by pixel.
    void disabledWindowKeepsItsLook()
    {
        QFETCH(bool, controlsGreyed);
        ProgramParts parts;
        Form1 form(parts.forWindow());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QImage idle = form.grab().toImage();
        if (controlsGreyed) {
            form.setStartEnabled(false);
            form.setTopMenusEnabled(false);
        }
        const QImage enabled = form.grab().toImage();
        // Makes sure the second row really changed the picture. If greying had no visible effect,
        // the comparison after it would prove nothing about greyed controls.
        QCOMPARE(enabled == idle, !controlsGreyed);
        form.setEnabled(false);
        const QImage disabled = form.grab().toImage();
        QVERIFY2(disabled == enabled, "disabling the whole window changed its look");
        // ...and takes no input: no key, no press on the Start button, no F1.
        auto *button = child<QPushButton>(form, u"Command1");
        const QString caption = button->text();
        QTest::keyClick(button, Qt::Key_A);
        QTest::mousePress(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_F1);
        // A test that started would have changed the caption.
        QCOMPARE(button->text(), caption);
        // A null pointer means the window was never loaded, which is as good as hidden: F1 did not
        // open the help.
        QVERIFY(!form.recordsWindow().loaded() || !form.recordsWindow().loaded()->isVisible());
        form.setEnabled(true);
        // Enabling the window must not enable controls disabled on their own, so in the second row
        // they still look greyed.
        QVERIFY(form.grab().toImage() == enabled);
    }

    void recordsWindowShowsTheFile()
    {
        QFile::remove(QStringLiteral("UbrinDta"));
        ProgramParts parts;
        Form1 form(parts.forWindow());
        // Building the window is enough to write the file; nothing has been shown or played yet.
        QVERIFY2(QFile::exists(QStringLiteral("UbrinDta")), "the first start writes the defaults");
        form.findChild<QAction *>(QStringLiteral("Record"))->trigger();
        FormAffRecor *records = form.recordsWindow().loaded();
        QVERIFY(records);
        // Ranks count from 1, and nom() and temps() return null outside 1 to 5.
        for (int rank = 1; rank <= 5; ++rank) {
            QCOMPARE(records->nom(rank)->text(), QStringLiteral("..."));
            QCOMPARE(records->temps(rank)->text(), QStringLiteral("5.000"));
        }
        records->close();
    }

private:
    // One folder for all tests of the class, removed with the test object.
    QTemporaryDir m_dir;
    QStringList m_messages;
};

QTEST_MAIN(Form1Test)
#include "tst_form1.moc"
