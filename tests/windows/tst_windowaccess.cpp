// SPDX-License-Identifier: GPL-3.0-or-later
// The secondary windows by keyboard and as a screen reader reads them: dialogs, closed by
// Escape through their own close steps, the records rank by rank, About's reveal and mail link
// reached with Tab.

#include "FormAbout.h"
#include "FormAffRecor.h"
#include "LazyWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace ubrin;

namespace {

// Drives the secondary windows with synthetic keys and through their accessible interfaces, then
// judges the outcome from what a user would notice. A test builds its own Windows, a main widget
// plus two lazily created forms, so no state passes from one test or data row to the next. open()
// brings up one form by name, and loaded() tells afterwards whether its holder still has it.
// Closing is proved by the holder being empty, and in the Escape test also by the main widget
// being enabled again.
struct Windows
{
    // Declared first and so destroyed last: the factories below pass its address to the forms as
    // they are created.
    QWidget main;
    QList<QUrl> opened;
    LazyWindow<FormAffRecor> records{[this] { return new FormAffRecor(&main); }};
    LazyWindow<FormAbout> about{[this] {
        return new FormAbout(
            &main,
            [this](const QUrl &url) {
                // The URL is only recorded, so activating the mail link starts no mail program and
                // a test can count the requests.
                opened.append(url);
                return true;
            },
            QStringLiteral("aide@example.org"));
    }};

    Windows()
    {
        main.resize(199, 120);
        main.show();
    }
    /// The window as the main window shows it in the given way.
    FormWindow &open(const QString &how)
    {
        // An unmatched name falls through to About here but to the records holder in loaded(), so
        // how must be exactly "records", "help" or "about".
        if (how == u"records") {
            records.get().showRecords();
            LazyWindow<FormAffRecor>::activate(records.get());
            return records.get();
        }
        if (how == u"help") {
            // Help is another state of the same form as the records, which is why loaded() looks
            // at one holder for both.
            records.get().aff_aide();
            return records.get();
        }
        return about.show();
    }
    bool loaded(const QString &how) const
    {
        return how == u"about" ? about.isLoaded() : records.isLoaded();
    }
};

} // namespace

class TestWindowAccess : public QObject
{
    Q_OBJECT
private slots:
    void escapeClosesAsTheCloseButtonDoes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("records") << QStringLiteral("records");
        QTest::newRow("help") << QStringLiteral("help");
        QTest::newRow("about") << QStringLiteral("about");
    }
    void escapeClosesAsTheCloseButtonDoes()
    {
        QFETCH(QString, how);
        Windows w;
        FormWindow &window = w.open(how);
        // Checked before the key is sent; otherwise the final isEnabled() would also pass for a
        // window that never disabled the main one.
        QVERIFY(!w.main.isEnabled());
        QCOMPARE(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Dialog);
        // Escape goes where a real keystroke would land, so it has to work from the focused child
        // too; the window itself is the fallback when no child has focus.
        QWidget *target = window.focusWidget() ? window.focusWidget() : &window;
        // The form may be gone after this, so the remaining checks go through w and leave window
        // and target alone.
        QTest::keyClick(target, Qt::Key_Escape);
        // Unloaded through its close steps: the main window is enabled again.
        QVERIFY(!w.loaded(how));
        QVERIFY(w.main.isEnabled());
    }

    void escapeWithAModifierDoesNotClose()
    {
        Windows w;
        FormWindow &window = w.open(QStringLiteral("records"));
        QTest::keyClick(&window, Qt::Key_Escape, Qt::ShiftModifier);
        QVERIFY(w.records.isLoaded());
    }

    void recordsAreReadRankByRank()
    {
        Windows w;
        FormAffRecor &records = w.records.get();
        // Arguments run time, name, date, mode, whereas the description reads name, time, mode,
        // date: "0,253", "Zoé" becomes "Zoé, 0,253, Rapide, 24/12/2026".
        records.setRow(1, QStringLiteral("0,253"), QStringLiteral("Zoé"),
                       QStringLiteral("24/12/2026"), QStringLiteral("Rapide"));
        for (int rank = 2; rank <= FormAffRecor::rankCount; ++rank) {
            // The empty date and mode are what should be read as "vide", giving "..., 5,000, vide,
            // vide" for ranks 2 to 5.
            records.setRow(rank, QStringLiteral("5,000"), QStringLiteral("..."), {}, {});
        }
        w.open(QStringLiteral("records"));
        const QString rows = records.accessibleDescription();
        QVERIFY2(rows.startsWith(u"Rang 1 : Zoé, 0,253, Rapide, 24/12/2026. Rang 2 : ..., 5,000, "
                                 u"vide, vide."),
                 qPrintable(rows));
        QVERIFY(rows.endsWith(u"Rang 5 : ..., 5,000, vide, vide."));
        // An empty cell says so, not the column headers of its frame.
        QCOMPARE(QAccessible::queryAccessibleInterface(records.date(2))->text(QAccessible::Name),
                 QStringLiteral("vide"));
        QCOMPARE(QAccessible::queryAccessibleInterface(records.nom(1))->text(QAccessible::Name),
                 QStringLiteral("Zoé"));
        // In the screen reader's tree a rank's cells come together, in the columns' order.
        QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(records.record());
        QStringList order;
        for (int i = 0; i < 4; ++i) {
            order << frame->child(i)->object()->objectName();
        }
        QCOMPARE(order, (QStringList{QStringLiteral("nom_1"), QStringLiteral("temps_1"),
                                     QStringLiteral("Labelmod_1"), QStringLiteral("date_1")}));
    }

    void helpIsNamedAndTakesTheKeyboard()
    {
        Windows w;
        FormAffRecor &help = static_cast<FormAffRecor &>(w.open(QStringLiteral("help")));
        QCOMPARE(QAccessible::queryAccessibleInterface(help.TextAide())->text(QAccessible::Name),
                 QStringLiteral("Aide"));
        // focusWidget() names the window's focus child even while the window is inactive, so no
        // wait for activation is needed, unlike with hasFocus().
        QCOMPARE(help.focusWidget(), help.TextAide());
        QVERIFY(help.accessibleDescription().isEmpty());
    }

    void aboutRevealAndMailLinkByKeyboard()
    {
        Windows w;
        auto &about = static_cast<FormAbout &>(w.open(QStringLiteral("about")));
        // Activation can arrive late from the window system, and hasFocus() stays false until
        // then, so this waits before the Tab sequence starts.
        QTRY_VERIFY(about.Command2()->hasFocus());
        // OK, then the reveal, then the mail link, then OK again.
        QTest::keyClick(about.Command2(), Qt::Key_Tab);
        QVERIFY(about.Label2()->hasFocus());
        QTest::keyClick(about.Label2(), Qt::Key_Tab);
        QVERIFY(about.Label3()->hasFocus());
        QTest::keyClick(about.Label3(), Qt::Key_Tab);
        QVERIFY(about.Command2()->hasFocus());
        // keyClick delivers to the widget it is given, so Label2 gets the Space although Tab has
        // just returned the focus to Command2.
        QTest::keyClick(about.Label2(), Qt::Key_Space);
        QVERIFY(about.Text1()->isVisible());
        QVERIFY(about.TimerDefil()->isActive());
        QCOMPARE(QAccessible::queryAccessibleInterface(about.Image1())->text(QAccessible::Name),
                 QStringLiteral("Verre de vin rouge"));
        QTest::keyClick(about.Label3(), Qt::Key_Return);
        QCOMPARE(w.opened.size(), 1);
        QVERIFY(!w.about.isLoaded());
    }

    void aboutsLinksSayWhatTheyDo_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::newRow("version, which shows the history")
            << u"Label2"_qs << QAccessible::PushButton;
        QTest::newRow("mail link") << u"Label3"_qs << QAccessible::Link;
    }
    void aboutsLinksSayWhatTheyDo()
    {
        QFETCH(QString, which);
        QFETCH(QAccessible::Role, role);
        Windows w;
        auto &about = static_cast<FormAbout &>(w.open(QStringLiteral("about")));
        QLabel *label = which == u"Label2" ? about.Label2() : about.Label3();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
        QCOMPARE(iface->role(), role);
        // The expected name is the label's accessible name if it has one, otherwise its visible
        // text.
        QCOMPARE(iface->text(QAccessible::Name),
                 label->accessibleName().isEmpty() ? label->text() : label->accessibleName());
        QVERIFY(!iface->text(QAccessible::Description).isEmpty());
        QAccessibleActionInterface *actions = iface->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // The screen reader's press does what a click does.
        actions->doAction(QAccessibleActionInterface::pressAction());
        if (which == u"Label2") {
            QVERIFY(about.Text1()->isVisible());
        } else {
            // Pressing the mail link unloads About, so this branch asks the holder and no longer
            // touches about or label.
            QCOMPARE(w.opened.size(), 1);
            QVERIFY(!w.about.isLoaded());
        }
    }
};

// Creates the QApplication that widgets need before any test runs.
QTEST_MAIN(TestWindowAccess)
#include "tst_windowaccess.moc"
