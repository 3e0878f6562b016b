// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyPress.h"

#include <QTest>

using namespace ubrin;

// Checks, row by row, the two functions that interpret a key press: virtualKeyOf turns a Qt key
// into a numeric code, with 0 for a key that has none, and typesCharacter decides from key,
// modifiers and text together whether the press counts as a typed character. The tables carry Qt's
// enums as plain int, and typesCharacter's modifiers are turned back just before the call.
class KeyPressTest : public QObject
{
    Q_OBJECT
private slots:
    void virtualKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        // 112 is 0x70, the Windows code VK_F1. The F2 row shows that the neighbouring function
        // keys are not mapped by an offset.
        QTest::newRow("F1") << int(Qt::Key_F1) << 112;
        QTest::newRow("F2") << int(Qt::Key_F2) << 0;
        // The letter and digit rows take both ends of each range, where the Qt key and the
        // expected code are the same number as the character.
        QTest::newRow("A") << int(Qt::Key_A) << int('A');
        QTest::newRow("Z") << int(Qt::Key_Z) << int('Z');
        QTest::newRow("0") << int(Qt::Key_0) << int('0');
        QTest::newRow("9") << int(Qt::Key_9) << int('9');
        QTest::newRow("space") << int(Qt::Key_Space) << 0;
        // A letter, but outside A to Z, so it has no code here although it does type a character
        // in the table below.
        QTest::newRow("e acute") << int(Qt::Key_Eacute) << 0;
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0;
    }
    void virtualKey()
    {
        QFETCH(int, key);
        QFETCH(int, expected);
        QCOMPARE(virtualKeyOf(key), expected);
    }

    // Keys as X11 types them: a control character counts where the classic desktop types one.
    void typesCharacter_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("types");
        const int ctrl = int(Qt::ControlModifier);
        const QString del(QChar(0x7f));
        QTest::newRow("letter") << int(Qt::Key_X) << 0 << QStringLiteral("x") << true;
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << QStringLiteral(" ") << true;
        QTest::newRow("accented letter") << int(Qt::Key_Eacute) << 0 << QStringLiteral("é") << true;
        QTest::newRow("no text") << int(Qt::Key_Shift) << 0 << QString() << false;
        QTest::newRow("enter") << int(Qt::Key_Return) << 0 << QStringLiteral("\r") << false;
        QTest::newRow("keypad enter")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QStringLiteral("\r") << false;
        QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << del << false;
        QTest::newRow("ctrl+delete") << int(Qt::Key_Delete) << ctrl << del << false;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << QStringLiteral("\b") << true;
        QTest::newRow("tab") << int(Qt::Key_Tab) << 0 << QStringLiteral("\t") << true;
        QTest::newRow("backtab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
                                 << QStringLiteral("\t") << true;
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << QStringLiteral("\x1b") << true;
        // Ctrl keeps the low five bits of the character: 'A' is 0x41 and gives 0x01, 'Z' is 0x5a
        // and gives 0x1a, '[' is 0x5b and gives 0x1b.
        QTest::newRow("ctrl+a") << int(Qt::Key_A) << ctrl << QStringLiteral("\x01") << true;
        QTest::newRow("ctrl+z") << int(Qt::Key_Z) << ctrl << QStringLiteral("\x1a") << true;
        QTest::newRow("ctrl+[") << int(Qt::Key_BracketLeft) << ctrl << QStringLiteral("\x1b")
                                << true;
        QTest::newRow("ctrl+\\") << int(Qt::Key_Backslash) << ctrl << QStringLiteral("\x1c")
                                 << true;
        QTest::newRow("ctrl+]") << int(Qt::Key_BracketRight) << ctrl << QStringLiteral("\x1d")
                                << true;
        // The same text as the escape and ctrl+[ rows with the opposite answer: the text alone
        // cannot decide, the key and modifiers count too.
        QTest::newRow("[ control character without ctrl")
            << int(Qt::Key_BracketLeft) << 0 << QStringLiteral("\x1b") << false;
        // This string holds one null character, so it is not empty, unlike the "no text" row: a
        // test for emptiness would let it through.
        QTest::newRow("ctrl+2") << int(Qt::Key_2) << ctrl << QString(QChar(0)) << false;
    }
    void typesCharacter()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, types);
        // Qualified because the test slot has the same name and would hide the function.
        QCOMPARE(ubrin::typesCharacter(key, Qt::KeyboardModifiers(modifiers), text), types);
    }
};

QTEST_GUILESS_MAIN(KeyPressTest)
#include "tst_keypress.moc"
