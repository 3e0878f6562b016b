// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormAbout.h"
#include "LazyWindow.h"
#include "MailHandler.h"
#include "MessageBox.h"
#include "ProgramIcon.h"
#include "texts/VersionHistory.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

using namespace ubrin;
using namespace Qt::StringLiterals;

namespace {

/// The main window and the About window as the main window holds it, with a fake URL opener.
struct Fixture
{
    // Declared first and so destroyed last: the About window, which is given a pointer to it, goes
    // before it does.
    QWidget main;
    // Read when the window is built, so a test that wants another address must set it before
    // open().
    QString address = FormAbout::supportAddress();
    // Read at each call of the opener, so it may still change while the window is open.
    bool openerSucceeds = true;
    QList<QUrl> opened;
    // Both lambdas capture this, so a fixture must stay where it was built. A copy would still
    // point to the first one.
    LazyWindow<FormAbout> about{[this] {
        return new FormAbout(
            &main,
            [this](const QUrl &url) {
                opened.append(url);
                return openerSucceeds;
            },
            address);
    }};

    // The main window is shown because tests check that it is disabled, minimised or the native
    // parent of the About window.
    Fixture()
    {
        main.resize(199, 120);
        main.show();
    }
    // The reference is good only until the window closes. Tests that look at it afterwards hold a
    // QPointer instead.
    FormAbout &open() { return about.show(); }
    // Calls the timer's handler directly, so a test moves the text by an exact number of steps
    // without waiting for the clock.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            about.get().TimerDefil_Timer();
        }
    }
    // Qt carries out a deleteLater() only from an event loop or when this event type is sent
    // explicitly. The tests run outside such a loop, so a closed window would otherwise linger.
    static void runDeferredDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

// Drives the About window through its clicks, keys and timer handler and checks what it shows.
// Most tests open it through Fixture, which records the links it hands over. The window has two
// states, with the history hidden or shown over the controls, and the OK button steps back from
// the second to the first before it closes anything. While the window is open the main window is
// disabled.
class TestFormAbout : public QObject
{
    Q_OBJECT
private slots:
    void opensInDesignState();
    void controlsPointersAndTips();
    void revealShowsHistoryAndScrolls_data();
    void revealShowsHistoryAndScrolls();
    void clickOnHistoryPausesAndResumes();
    void timerTicksScroll();
    void okHidesHistoryThenCloses();
    void keysPressOk_data();
    void keysPressOk();
    void revealAfterOkResumesWhereItStopped();
    void tickPastGreatestHeightStartsOver();
    void closeWhileScrollingThenReopenUnscrolled();
    void mailLinkOnlyHandsOverAMailtoUrl_data();
    void mailLinkOnlyHandsOverAMailtoUrl();
    void mailLinkGoesToTheDesktopHandler();
    void historyIsNeverLongOutOfView();
    void ownedByTheMainWindow();
};

namespace {

/// Whether any line of the history's text (or its last line alone) lies in the part of the
/// window the box shows.
bool historyTextInView(const FormAbout &about, bool lastLineOnly = false)
{
    const QTextEdit *box = about.Text1();
    // The box climbs above the window's top edge as it scrolls, so only the part inside the window
    // counts as shown.
    const QRect shown = box->geometry().intersected(about.rect());
    // Turns document positions into window positions: the box's place in the window plus the
    // viewport's place in the box.
    const int origin = box->y() + box->viewport()->y();
    QAbstractTextDocumentLayout *layout = box->document()->documentLayout();
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        // Blank lines are passed over, since a box filled with them looks empty to the reader.
        if (block.text().trimmed().isEmpty() ||
            (lastLineOnly && block.text() != versionHistoryLines().constLast())) {
            continue;
        }
        const QRectF place = layout->blockBoundingRect(block).translated(0, origin);
        if (place.bottom() > shown.top() && place.top() < shown.bottom()) {
            return true;
        }
    }
    return false;
}

} // namespace

void TestFormAbout::historyIsNeverLongOutOfView()
{
    Fixture f;
    FormAbout &about = f.open();
    about.Frame1_Click();
    // Stopped so that only the manual steps move the text and the count stays exact.
    about.TimerDefil()->stop();
    // One whole cycle, from the design place to the start over.
    int ticks = 0;
    int emptyRun = 0;
    int longestEmptyRun = 0;
    bool endSeen = false;
    // The step comes before the test because the scroll starts at 0, the very value that marks the
    // start over. The limit of 2000 keeps a scroll that never returns from hanging the test.
    do {
        f.ticks(1);
        ++ticks;
        endSeen = endSeen || historyTextInView(about, true);
        // Counts consecutive steps without text and drops to 0 as soon as a line shows, so the
        // maximum is the longest empty stretch and not the total.
        emptyRun = historyTextInView(about) ? 0 : emptyRun + 1;
        longestEmptyRun = std::max(longestEmptyRun, emptyRun);
    } while (about.releaseNotesScroll().top() < 0 && ticks < 2000);
    // One cycle takes 830 steps, as tickPastGreatestHeightStartsOver shows. The range leaves room
    // for small changes to the text.
    QVERIFY2(ticks > 700 && ticks < 900, qPrintable(QString::number(ticks)));
    // At the timer's pace, a second is about 62 ticks; the short history left 5.4 s empty.
    const int second = 1000 / FormAbout::TimerDefilIntervalMs;
    QVERIFY2(endSeen, "the history's last line never came into view");
    // At 62 ticks a second the limit is 62 * 3 / 2 = 93 ticks, a second and a half.
    QVERIFY2(
        longestEmptyRun < second * 3 / 2,
        qPrintable(u"the box shows no text for %1 of the cycle's %2 ticks"_s.arg(longestEmptyRun)
                       .arg(ticks)));
}

void TestFormAbout::ownedByTheMainWindow()
{
    Fixture f;
    FormAbout &about = f.open();
    // The native window handles compared below exist only once the windows have been created on
    // the platform.
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.owner(), &f.main);
    QCOMPARE(about.windowHandle()->transientParent(), f.main.windowHandle());
    // A dialog: X11 names the owner of dialogs and tool windows only.
    QCOMPARE(about.windowType(), Qt::Dialog);
}

void TestFormAbout::opensInDesignState()
{
    Fixture f;
    FormAbout &about = f.open();
    QVERIFY(about.isVisible());
    QVERIFY(!f.main.isEnabled());
    QVERIFY(about.isEnabled());
    QCOMPARE(about.windowTitle(), u" à Propos d' Ubrin Test"_s);
    QVERIFY(about.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!about.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!about.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!about.windowIcon().isNull());
    QCOMPARE(about.size(), QSize(182, 208));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(about.minimumSize(), about.maximumSize());

    QCOMPARE(about.Label2()->text(), u"Ubrin Test V1.08"_s);
    QCOMPARE(about.Label1()->text(),
             u"Test Reflex au un millième de seconde avec sauvegarde des 5 meilleurs scores ."_s);
    QVERIFY(!about.lblDisclaimer()->text().isEmpty());
    QCOMPARE(about.Label3()->text(), FormAbout::supportAddress());
    // The design's 105 px do not hold the address: the label is widened about its design
    // centre (to about 132 px for this build's address) so that the whole address shows.
    QVERIFY(about.Label3()->width() >= 105);
    QVERIFY(QFontMetrics(about.Label3()->font()).horizontalAdvance(about.Label3()->text()) <=
            about.Label3()->width());
    // The design centre is 40 + 105 / 2 = 92 in whole pixels. One pixel either way is allowed
    // because a label of even width has no middle pixel.
    QVERIFY(qAbs(about.Label3()->geometry().center().x() - (40 + 105 / 2)) <= 1);
    QCOMPARE(about.Command2()->text(), u"OK"_s);
    QCOMPARE(about.focusWidget(), about.Command2());
    QVERIFY(!about.Command2()->isDefault());

    QVERIFY(about.Text1()->isHidden());
    // The unscrolled place, to which the box returns after a full cycle and in a reopened window.
    QCOMPARE(about.Text1()->geometry(), QRect(0, 0, 185, 176));
    QCOMPARE(about.Text1()->toPlainText(), versionHistoryLines().join(u'\n'));
    for (QTextBlock block = about.Text1()->document()->begin(); block.isValid();
         block = block.next()) {
        QVERIFY(block.blockFormat().alignment().testFlag(Qt::AlignHCenter));
    }
    QVERIFY(about.Text1()->isReadOnly());
    QCOMPARE(about.Text1()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(about.TimerDefil()->interval(), FormAbout::TimerDefilIntervalMs);
    QVERIFY(!about.TimerDefil()->isActive());

    QCOMPARE(about.Image1()->pixmap().size(), QSize(48, 48));
    QVERIFY(about.Image1()->hasScaledContents());
    QCOMPARE(about.Label3()->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    QVERIFY(about.Label3()->font().underline());
}

// The three controls that advertise the history share one tip and pointer. The description reveals
// it as well but carries no tip.
void TestFormAbout::controlsPointersAndTips()
{
    Fixture f;
    FormAbout &about = f.open();
    const QString reveal = u"click to VERSION HISTORY"_s;
    for (QWidget *widget :
         {static_cast<QWidget *>(about.Frame1()), static_cast<QWidget *>(about.Image1()),
          static_cast<QWidget *>(about.Label2())}) {
        QCOMPARE(widget->toolTip(), reveal);
        QCOMPARE(widget->cursor().shape(), Qt::WhatsThisCursor);
    }
    QCOMPARE(about.Text1()->toolTip(), u"Click to  scroll ON/OFF Version History"_s);
    // The pointer is asked of the viewport, the child that lies under the mouse in a scroll area.
    QCOMPARE(about.Text1()->viewport()->cursor().shape(), Qt::UpArrowCursor);
    QVERIFY(about.Label1()->toolTip().isEmpty());
    QVERIFY(about.Label3()->toolTip().isEmpty());

    const QCursor hand = about.Label3()->cursor();
    QCOMPARE(hand.shape(), Qt::BitmapCursor);
    QCOMPARE(hand.pixmap().size(), QSize(32, 32));
    QCOMPARE(hand.hotSpot(), QPoint(pointingHandHotX, pointingHandHotY));
    // The hot spot is on the drawn fingertip, not on a transparent pixel.
    QVERIFY(qAlpha(hand.pixmap().toImage().pixel(hand.hotSpot())) > 0);
}

// The rows hold object names, looked up with findChild, so renaming a control in the window breaks
// the test at the lookup.
void TestFormAbout::revealShowsHistoryAndScrolls_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("frame") << u"Frame1"_s;
    QTest::newRow("version") << u"Label2"_s;
    QTest::newRow("description") << u"Label1"_s;
    QTest::newRow("picture") << u"Image1_1"_s;
}

void TestFormAbout::revealShowsHistoryAndScrolls()
{
    QFETCH(QString, control);
    Fixture f;
    FormAbout &about = f.open();
    QWidget *target = about.findChild<QWidget *>(control);
    QVERIFY(target);
    // A click on the frame's border, where none of its controls lies.
    const QPoint at = control == u"Frame1" ? QPoint(3, 3) : target->rect().center();
    QTest::mouseClick(target, Qt::LeftButton, {}, at);

    QVERIFY(about.Text1()->isVisible());
    QVERIFY(about.TimerDefil()->isActive());
    // The history lies above the controls it covers.
    const QPoint onFrame = about.Frame1()->geometry().center();
    QWidget *hit = about.childAt(onFrame);
    // childAt() returns the deepest child, which may be the box's viewport and not the box itself.
    QVERIFY(hit == about.Text1() || about.Text1()->isAncestorOf(hit));
    QVERIFY(about.Command2()->isVisible());
    // The box must leave the OK button free, since that button is the way back from the history.
    QCOMPARE(about.childAt(about.Command2()->geometry().center()), about.Command2());
}

// The first click pauses and the second resumes, and the text stays visible throughout. The
// handler is called directly to reveal the history, so the clicks tested here are only those on
// the text.
void TestFormAbout::clickOnHistoryPausesAndResumes()
{
    Fixture f;
    FormAbout &about = f.open();
    about.Frame1_Click();
    click(about.Text1()->viewport());
    QVERIFY(!about.TimerDefil()->isActive());
    QVERIFY(about.Text1()->isVisible());
    click(about.Text1()->viewport());
    QVERIFY(about.TimerDefil()->isActive());
    // Another button does nothing.
    QTest::mouseClick(about.Text1()->viewport(), Qt::RightButton);
    QVERIFY(about.TimerDefil()->isActive());
}

void TestFormAbout::timerTicksScroll()
{
    Fixture f;
    FormAbout &about = f.open();
    about.Frame1_Click();
    // The one test that waits for the real timer: QTRY_VERIFY runs the event loop until a tick has
    // moved the text.
    QTRY_VERIFY(about.releaseNotesScroll().top() < 0);
    QCOMPARE(about.Text1()->y(), about.releaseNotesScroll().topPixels());
}

// The first OK only hides the history and stops the timer, and the second closes the window.
void TestFormAbout::okHidesHistoryThenCloses()
{
    Fixture f;
    // Becomes null when the window is deleted, which lets the end of the test tell closing from
    // deletion.
    QPointer<FormAbout> about = &f.open();
    about->Label2_Click();
    f.ticks(10);
    click(about->Command2());
    QVERIFY(f.about.isLoaded());
    QVERIFY(about->isVisible());
    QVERIFY(about->Text1()->isHidden());
    QVERIFY(!about->TimerDefil()->isActive());
    // Ten ticks of 15 units each. Hiding the history keeps the position.
    QCOMPARE(about->releaseNotesScroll().top(), -150.0);
    QVERIFY(!f.main.isEnabled());

    click(about->Command2());
    // The holder lets go of the window at once, while the object itself lives on until the
    // deferred deletion runs.
    QVERIFY(!f.about.isLoaded());
    QVERIFY(f.main.isEnabled());
    Fixture::runDeferredDeletes();
    QVERIFY(about.isNull());
}

void TestFormAbout::keysPressOk_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Return") << Qt::Key_Return;
    QTest::newRow("Enter") << Qt::Key_Enter;
    QTest::newRow("Space") << Qt::Key_Space;
}

// The history is shown first, so the tested key has something to hide. It must not close the
// window in the same stroke, or the Escape after it would have nothing to close.
void TestFormAbout::keysPressOk()
{
    QFETCH(Qt::Key, key);
    Fixture f;
    FormAbout &about = f.open();
    about.Frame1_Click();
    QTest::keyClick(about.Command2(), key);
    QVERIFY(about.Text1()->isHidden());
    QVERIFY(f.about.isLoaded());
    // Escape closes the window, as its close button does.
    QTest::keyClick(about.Command2(), Qt::Key_Escape);
    QVERIFY(!f.about.isLoaded());
}

void TestFormAbout::revealAfterOkResumesWhereItStopped()
{
    Fixture f;
    FormAbout &about = f.open();
    about.Frame1_Click();
    f.ticks(20);
    // With the scroll already paused, the later reveal has to start the timer itself and cannot
    // rely on it still running.
    click(about.Text1()->viewport()); // pause
    about.Command2_Click();
    QVERIFY(about.Text1()->isHidden());

    click(about.Label1());
    QVERIFY(about.Text1()->isVisible());
    QVERIFY(about.TimerDefil()->isActive());
    // 20 ticks of 15 units. Neither the pause nor OK resets the position.
    QCOMPARE(about.releaseNotesScroll().top(), -300.0);
    // The bottom edge stays at 176 while the top climbs: 197 - 21 = 176. The box grows as it
    // moves.
    QCOMPARE(about.Text1()->geometry(), QRect(0, -21, 185, 197));
    f.ticks(1);
    // The next tick goes on from -300 and does not start again at 0.
    QCOMPARE(about.releaseNotesScroll().top(), -315.0);
}

// Pins both sides of the wrap: the last step before it and the one that returns to the start.
void TestFormAbout::tickPastGreatestHeightStartsOver()
{
    Fixture f;
    FormAbout &about = f.open();
    about.Frame1_Click();
    f.ticks(829);
    // 829 * 15 = 12435, the furthest the text climbs. The next tick starts over.
    QCOMPARE(about.releaseNotesScroll().top(), -12435.0);
    // The pixels fit a scale of 2478 units to 176 px: 12435 * 176 / 2478 is about 883. The height
    // is again 176 plus the climb.
    QCOMPARE(about.Text1()->geometry(), QRect(0, -883, 185, 1059));
    f.ticks(1);
    QCOMPARE(about.releaseNotesScroll().top(), 0.0);
    // The height has grown with the climb, so it must be reset together with the position.
    QCOMPARE(about.releaseNotesScroll().height(), 2478.0);
    QCOMPARE(about.Text1()->geometry(), QRect(0, 0, 185, 176));
    QVERIFY(about.TimerDefil()->isActive());
}

void TestFormAbout::closeWhileScrollingThenReopenUnscrolled()
{
    Fixture f;
    QPointer<FormAbout> first = &f.open();
    first->Frame1_Click();
    f.ticks(40);
    QVERIFY(first->close()); // the title bar's close button
    QVERIFY(f.main.isEnabled());
    QVERIFY(!f.about.isLoaded());
    // Checked before the deferred deletion, while the object still exists: a closed window must
    // not go on scrolling.
    QVERIFY(!first->TimerDefil()->isActive());
    Fixture::runDeferredDeletes();
    QVERIFY(first.isNull());

    // A new object, so neither the position nor the running timer of the first window carries
    // over.
    FormAbout &second = f.open();
    QVERIFY(!f.main.isEnabled());
    QVERIFY(second.Text1()->isHidden());
    QVERIFY(!second.TimerDefil()->isActive());
    QCOMPARE(second.releaseNotesScroll().top(), 0.0);
    QCOMPARE(second.Text1()->geometry(), QRect(0, 0, 185, 176));
}

// openerSucceeds is what the fake opener answers, and handedOver whether it is called at all. The
// last row never reaches it, because an address starting with two slashes gives no valid link.
void TestFormAbout::mailLinkOnlyHandsOverAMailtoUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("openerSucceeds");
    QTest::addColumn<bool>("handedOver");
    QTest::newRow("setting") << FormAbout::supportAddress() << true << true;
    QTest::newRow("no mail program") << FormAbout::supportAddress() << false << true;
    QTest::newRow("command") << u"a@b.c; touch /tmp/x"_s << true << true;
    QTest::newRow("quotes") << u"\"a\"@b.c' && rm -rf ~ '"_s << true << true;
    QTest::newRow("blanks") << u"  a b@c d  "_s << true << true;
    QTest::newRow("file prefix") << u"file:///etc/passwd"_s << true << true;
    QTest::newRow("markup") << u"<a href='file:///etc'>x</a>"_s << true << true;
    QTest::newRow("host part") << u"//evil.example/x"_s << true << false;
}

void TestFormAbout::mailLinkOnlyHandsOverAMailtoUrl()
{
    QFETCH(QString, address);
    QFETCH(bool, openerSucceeds);
    QFETCH(bool, handedOver);
    Fixture f;
    // Must come before open(), which passes the address to the new window.
    f.address = address;
    f.openerSucceeds = openerSucceeds;
    FormAbout &about = f.open();
    QCOMPARE(about.Label3()->text(), address);
    // Plain text makes the markup row show its tags literally and not as a link of its own.
    QCOMPARE(about.Label3()->textFormat(), Qt::PlainText);

    QStringList messages;
    setMessageBoxHandlerForTesting([&messages](const QString &text) { messages << text; });
    // After a successful hand-over this closes the window, so the reference about is not used
    // below this line.
    click(about.Label3());
    // The handler refers to the local list, so it is taken away before a failing check can leave
    // the function.
    setMessageBoxHandlerForTesting(nullptr);
    if (handedOver) {
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0].scheme(), u"mailto"_s);
        QCOMPARE(f.opened[0].path(), address);
        QVERIFY(!f.opened[0].hasQuery());
    } else {
        QVERIFY(f.opened.isEmpty());
    }
    // Success takes both a valid link and an opener that accepts it. The two failures, an invalid
    // link and a refusing opener, must look the same to the user.
    if (handedOver && openerSucceeds) {
        // Whatever the mail program does next: main window minimised and enabled, no About.
        QVERIFY(messages.isEmpty());
        QVERIFY(f.main.isMinimized());
        QVERIFY(!f.about.isLoaded());
    } else {
        // Nothing started: the user is told where to write, and every window stays.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith(u"Aucun programme de messagerie"), qPrintable(messages[0]));
        QVERIFY2(messages[0].endsWith(u"écrivez à : "_s + address), qPrintable(messages[0]));
        QVERIFY(!f.main.isMinimized());
        QVERIFY(f.about.isLoaded());
    }
    // Holds in every row: the main window is enabled exactly when no About window is loaded.
    QVERIFY(f.main.isEnabled() == !f.about.isLoaded());
}

// Uses the real openWithDesktop in place of the fixture's fake, so the whole way from the click to
// the registered handler is covered.
void TestFormAbout::mailLinkGoesToTheDesktopHandler()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString marker = dir.filePath(u"x"_s);
    // If a shell ever ran the address, touch would create the marker file, whose absence is
    // checked at the end.
    const QString address = u"a@b.c; touch "_s + marker;

    MailHandler handler;
    QDesktopServices::setUrlHandler(u"mailto"_s, &handler, "open");
    QWidget main;
    LazyWindow<FormAbout> about([&] { return new FormAbout(&main, openWithDesktop, address); });
    click(about.show().Label3());
    QDesktopServices::unsetUrlHandler(u"mailto"_s);

    QCOMPARE(handler.opened.size(), 1);
    QCOMPARE(handler.opened[0].scheme(), u"mailto"_s);
    QCOMPARE(handler.opened[0].path(), address);
    QVERIFY(!QFile::exists(marker));
    QVERIFY(!about.isLoaded());
}

QTEST_MAIN(TestFormAbout)
#include "tst_formabout.moc"
