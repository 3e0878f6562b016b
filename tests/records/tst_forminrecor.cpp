// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormInRecor.h"
#include "KeyTyping.h"
#include "MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace ubrin;
using namespace ubrin::testing;

// Drives the name dialog alone, with no records file behind it: confirmed names and message texts
// land in two lists instead of being stored or shown. init builds a main window, gives it to a new
// dialog together with the callback, and runs Form_Load; the tests then type, paste, press keys or
// try to close, and compare the lists and the window state. The characters accepted here are those
// that the records file can hold, so a change on either side must be matched on the other.
class TestFormInRecor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hasItsDesignLayout();
    void loadMakesItTopmostBesideTheMainWindow();
    void nameBoxHasTheFocusWhenShown();
    void nameBoxRefusesWhatTheFileCannotHold_data();
    void nameBoxRefusesWhatTheFileCannotHold();
    void pastedTextIsTakenWholeOrNotAtAll_data();
    void pastedTextIsTakenWholeOrNotAtAll();
    void okConfirmsTheName_data();
    void okConfirmsTheName();
    void emptyNameGetsItsMessage();
    void windowManagerCloseIsRefused();

private:
    // The children are found by object name, so renaming one in the dialog makes this return null;
    // the layout test checks both for that.
    QLineEdit *text1() const { return m_dialog->findChild<QLineEdit *>(QStringLiteral("Text1")); }
    QPushButton *command1() const
    {
        return m_dialog->findChild<QPushButton *>(QStringLiteral("Command1"));
    }

    // Declared before the dialog so that it is destroyed after it, since the dialog was built with
    // a pointer to this window.
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<FormInRecor> m_dialog;
    QStringList m_confirmed;
    QStringList m_messages;
};

void TestFormInRecor::init()
{
    m_confirmed.clear();
    m_messages.clear();
    // Replaces the real box, which would wait for a user and hang the test.
    setMessageBoxHandlerForTesting([this](const QString &text) { m_messages << text; });
    m_main = std::make_unique<QWidget>();
    m_main->setGeometry(300, 200, 400, 300);
    // Shown before the dialog is loaded, because Form_Load works out its position from this
    // window's frame.
    m_main->show();
    m_dialog = std::make_unique<FormInRecor>(m_main.get(),
                                             [this](const QString &name) { m_confirmed << name; });
    m_dialog->Form_Load();
}

void TestFormInRecor::cleanup()
{
    // The dialog is no child of the main window, so nothing else deletes it, and it has to go
    // first.
    m_dialog.reset();
    m_main.reset();
    // The handler captures this test object and must not stay installed beyond the test.
    setMessageBoxHandlerForTesting({});
}

void TestFormInRecor::hasItsDesignLayout()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("   Ubrin Test   RECORD!"));
    const Qt::WindowFlags flags = m_dialog->windowFlags();
    // The window type is a value within the flags, not a single bit, so it is masked out and
    // compared as a whole.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes are what makes the window fixed; at 15 twips to the pixel,
    // 1950 / 15 = 130 and 1230 / 15 = 82.
    QCOMPARE(m_dialog->minimumSize(), QSize(130, 82)); // 1950 x 1230 twips, fixed
    QCOMPARE(m_dialog->maximumSize(), QSize(130, 82));
    QVERIFY(m_dialog->parentWidget() == nullptr); // not disabled along with the main window

    const auto *label1 = m_dialog->findChild<QLabel *>(QStringLiteral("Label1"));
    QVERIFY(label1);
    QCOMPARE(label1->text(), QStringLiteral("Entrée votre Nom :"));
    QCOMPARE(label1->geometry(), QRect(16, 8, 89, 17));

    QVERIFY(text1());
    QCOMPARE(text1()->geometry(), QRect(8, 24, 113, 19));
    QCOMPARE(text1()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(text1()->maxLength(), 12);
    QVERIFY(text1()->text().isEmpty());

    QVERIFY(command1());
    QCOMPARE(command1()->text(), QStringLiteral("OK"));
    QCOMPARE(command1()->geometry(), QRect(40, 56, 57, 17));
    QVERIFY(command1()->isDefault());
    // Tab leads from the name box straight to OK.
    QCOMPARE(text1()->nextInFocusChain(), command1());
}

void TestFormInRecor::loadMakesItTopmostBesideTheMainWindow()
{
    QVERIFY(m_dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // 1200 twips right and 400 twips down from the main window's outer corner.
    QCOMPARE(m_dialog->pos(), m_main->frameGeometry().topLeft() + QPoint(80, 27));
}

void TestFormInRecor::nameBoxHasTheFocusWhenShown()
{
    m_dialog->show();
    m_dialog->activateWindow();
    // focusWidget() is null until one of the application's windows is active, and activation comes
    // later from the window system.
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
    QCOMPARE(QApplication::focusWidget(), text1());
}

void TestFormInRecor::nameBoxRefusesWhatTheFileCannotHold_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("a 13th character")
        << QStringLiteral("abcdefghijklm") << QStringLiteral("abcdefghijkl");
    // Typing goes key by key, so only the refused character is lost and those after it still
    // arrive. The quote is refused because names stand between double quotes in the file.
    QTest::newRow("a double quote") << QStringLiteral("Jo\"e") << QStringLiteral("Joe");
    QTest::newRow("the euro sign is in the code page")
        << QStringLiteral("5€ Zoé") << QStringLiteral("5€ Zoé");
    QTest::newRow("L with stroke is not") << QStringLiteral("Łukasz") << QStringLiteral("ukasz");
    // This character is a surrogate pair, two QChars in the string; neither half may stay behind
    // in the box.
    QTest::newRow("nor is anything outside the BMP")
        << QStringLiteral("a😀b") << QStringLiteral("ab");
    QTest::newRow("one blank") << QStringLiteral(" ") << QStringLiteral(" ");
    QTest::newRow("commas are fine") << QStringLiteral("a,b") << QStringLiteral("a,b");
}

void TestFormInRecor::nameBoxRefusesWhatTheFileCannotHold()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    typeText(text1(), typed);
    QCOMPARE(text1()->text(), kept);
}

void TestFormInRecor::pastedTextIsTakenWholeOrNotAtAll_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    // With the x already there this makes 8 characters, below the limit of 12, so length plays no
    // part in the result.
    QTest::newRow("storable") << QStringLiteral("Œuvre ñ") << QStringLiteral("xŒuvre ñ");
    QTest::newRow("with a quote") << QStringLiteral("a\"b") << QStringLiteral("x");
    QTest::newRow("with a line end") << QStringLiteral("a\nb") << QStringLiteral("x");
    QTest::newRow("with a character off the code page")
        << QStringLiteral("Ła") << QStringLiteral("x");
}

void TestFormInRecor::pastedTextIsTakenWholeOrNotAtAll()
{
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    // The x shows that a refused paste leaves the earlier text alone instead of emptying the box.
    typeText(text1(), QStringLiteral("x"));
    // insert() validates the resulting text as a whole, as a paste does, so one bad character
    // rejects all of it.
    text1()->insert(pasted);
    QCOMPARE(text1()->text(), kept);
}

void TestFormInRecor::okConfirmsTheName_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Enter in the name box") << QStringLiteral("return");
    QTest::newRow("keypad Enter in the name box") << QStringLiteral("enter");
    QTest::newRow("Enter on OK") << QStringLiteral("return on OK");
    QTest::newRow("click on OK") << QStringLiteral("click");
}

void TestFormInRecor::okConfirmsTheName()
{
    QFETCH(QString, how);
    m_dialog->show();
    // Exactly 12 characters, with an accent and a blank: the longest name allowed must come
    // through unchanged.
    typeText(text1(), QStringLiteral("Zoé Dupont12"));
    if (how == u"return") {
        QTest::keyClick(text1(), Qt::Key_Return);
    } else if (how == u"enter") {
        QTest::keyClick(text1(), Qt::Key_Enter, Qt::KeypadModifier);
    } else if (how == u"return on OK") {
        command1()->setFocus();
        QTest::keyClick(command1(), Qt::Key_Return);
    } else {
        QTest::mouseClick(command1(), Qt::LeftButton);
    }
    // Comparing the whole list also catches a double confirmation, which could happen if both the
    // box and the default button acted on one Enter.
    QCOMPARE(m_confirmed, QStringList{QStringLiteral("Zoé Dupont12")});
    QVERIFY(m_messages.isEmpty());
}

void TestFormInRecor::emptyNameGetsItsMessage()
{
    m_dialog->show();
    QTest::keyClick(text1(), Qt::Key_Return);
    // The empty name is stopped in the dialog itself: the callback does not run and the window
    // stays up for another try.
    QCOMPARE(m_messages, QStringList{QStringLiteral("Un charactere minimum SVP")});
    QVERIFY(m_confirmed.isEmpty());
    QVERIFY(m_dialog->isVisible());
}

void TestFormInRecor::windowManagerCloseIsRefused()
{
    m_dialog->show();
    QSignalSpy unloaded(m_dialog.get(), &FormWindow::unloaded);
    // close() returns false when the window ignores the close event.
    QVERIFY(!m_dialog->close());
    QVERIFY(m_dialog->isVisible());
    // Escape closes an ordinary QDialog without passing through a refused close, so it is tried on
    // its own.
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(unloaded.count(), 0);
    QVERIFY(m_confirmed.isEmpty());

    // A window manager that offers to minimise it gets it back at once.
    m_dialog->showMinimized();
    // The window state changes through events, so the test waits for the restore instead of
    // checking at once.
    QTRY_VERIFY(!m_dialog->isMinimized());
    QVERIFY(m_dialog->isVisible());
}

QTEST_MAIN(TestFormInRecor)
#include "tst_forminrecor.moc"
