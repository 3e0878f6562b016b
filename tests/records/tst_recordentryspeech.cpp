// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen-reader user meets in the name dialog: what it is for, the box named by its
// label, and the keyboard back in the box after the empty-name message.

#include "MessageBox.h"
#include "RecordEntry.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace ubrin;

// Reads the dialog through the properties and interfaces that Qt hands to assistive technology, on
// a real RecordEntry with a fresh default table. The default locale is French, which gives the
// spoken time its comma. init loads the table, and each test then starts a record with
// App_FormInRecor, the call that loads the dialog. The message handler takes the focus away, so
// the last test can tell whether the dialog gives it back.
class TestRecordEntrySpeech : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        m_messages.clear();
        setMessageBoxHandlerForTesting([this](const QString &text) {
            m_messages << text;
            // The message takes the keyboard, as a real box does.
            if (QWidget *focus = QApplication::focusWidget()) {
                // Without this the box would keep the focus throughout and the focus test would
                // pass even if nothing restored it.
                focus->clearFocus();
            }
        });
        m_dir.emplace();
        m_main = std::make_unique<QWidget>();
        m_main->show();
        RecordEntry::Setup setup;
        setup.mainWindow = m_main.get();
        setup.modeTest = [] { return QStringLiteral("Rapide"); };
        setup.filePath = m_dir->filePath(QStringLiteral("UbrinDta"));
        m_entry = std::make_unique<RecordEntry>(std::move(setup));
        // The rank is worked out from the table, so it must be loaded before a record starts.
        m_entry->load_Record();
    }
    void cleanup()
    {
        m_entry.reset();
        m_main.reset();
        setMessageBoxHandlerForTesting({});
        QLocale::setDefault(QLocale::c());
    }

    void theDialogSaysTheTimeAndTheRank()
    {
        // The five default records are 5 s each: a first time takes rank 1.
        m_entry->App_FormInRecor(0.2534);
        FormInRecor *dialog = m_entry->loadedDialog();
        QVERIFY(dialog);
        // The time is rounded as on screen, 0.2534 to 0,253, and being below 2 it takes the
        // singular.
        QCOMPARE(dialog->accessibleDescription(),
                 QStringLiteral("Record : 0,253 seconde, rang 1 sur 5."));
        // Qt owns the interface it returns, so it is not deleted here.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(dialog);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Dialog);
    }

    void theNameBoxIsNamedByItsLabel()
    {
        m_entry->App_FormInRecor(0.3);
        FormInRecor *dialog = m_entry->loadedDialog();
        auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("Text1"));
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("Label1"));
        // The buddy link is where the box gets its accessible name; without it a screen reader
        // would announce an edit field with no name.
        QCOMPARE(label->buddy(), box);
        QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name),
                 QStringLiteral("Entrée votre Nom :"));
    }

    void theKeyboardIsBackInTheBoxAfterTheEmptyNameMessage()
    {
        m_entry->App_FormInRecor(0.3);
        FormInRecor *dialog = m_entry->loadedDialog();
        auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("Text1"));
        // Focus arrives only once the window is active. Waiting for it makes sure that the handler
        // has a focus to take away.
        QTRY_VERIFY(box->hasFocus());
        dialog->Command1_Click();
        QCOMPARE(m_messages, QStringList{QStringLiteral("Un charactere minimum SVP")});
        // Checked without waiting: the handler cleared the focus during the call above, so the
        // dialog must have set it again before Command1_Click returned.
        QVERIFY(box->hasFocus());
    }

private:
    std::optional<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<RecordEntry> m_entry;
    QStringList m_messages;
};

QTEST_MAIN(TestRecordEntrySpeech)
#include "tst_recordentryspeech.moc"
