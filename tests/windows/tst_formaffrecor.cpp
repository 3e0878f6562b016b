// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormAffRecor.h"
#include "LazyWindow.h"
#include "texts/HelpText.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QWindow>

#include <functional>

using namespace ubrin;
using namespace Qt::StringLiterals;

namespace {

// Names the four label columns so that a data row can choose one. The label() function turns the
// choice into the matching accessor.
enum class Column
{
    Nom,
    Temps,
    Labelmod,
    Date
};

// The rank is passed on unchecked, which lets a test ask for ranks 0 and 6 and see what the window
// itself answers.
QLabel *label(const FormAffRecor &window, Column column, int rank)
{
    switch (column) {
    case Column::Nom:
        return window.nom(rank);
    case Column::Temps:
        return window.temps(rank);
    case Column::Labelmod:
        return window.Labelmod(rank);
    case Column::Date:
        return window.date(rank);
    }
    return nullptr;
}

/// The main window and the records window as the main window holds it.
struct Fixture
{
    // Declared before the holder so that it outlives the records window, which is built with a
    // pointer to it.
    QWidget main;
    LazyWindow<FormAffRecor> window{[this] { return new FormAffRecor(&main); }};

    Fixture()
    {
        main.resize(199, 120);
        main.show();
    }
    /// The rows that record_Valeur would write for a table.
    void writeRows(const QString &prefix)
    {
        // Every cell gets a text of its own: with prefix "a", rank 3 holds at3, an3, ad3 and am3.
        // A swapped column or row therefore shows up. The arguments go in as time, name, date,
        // mode, which is not the order on screen.
        for (int rank = 1; rank <= FormAffRecor::rankCount; ++rank) {
            const QString n = QString::number(rank);
            // get() builds the window if none is loaded but does not show it, so rows can be
            // written beforehand.
            window.get().setRow(rank, prefix + u"t" + n, prefix + u"n" + n, prefix + u"d" + n,
                                prefix + u"m" + n);
        }
    }
    // Closes the window and then runs its deferred deletion, so references and pointers to it are
    // dead afterwards. The next get() builds a new one.
    void closeWindow()
    {
        window.get().close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

// Checks the records window in its two modes: the table of the best times, opened by
// showRecords(), and the help text laid over it, opened by aff_aide(). Rows are written while the
// window is still hidden and must survive either mode. The window is loaded on first use and
// thrown away on closing, and the main window is disabled only while it is shown.
class TestFormAffRecor : public QObject
{
    Q_OBJECT
private slots:
    void loadsWithDesignValues_data();
    void loadsWithDesignValues();
    void layoutInPixels();
    void recordsShowTheRowsAsWritten();
    void helpCoversTheTable();
    void helpIsReadLineByLine();
    void mainWindowDisabledWhileShown_data();
    void mainWindowDisabledWhileShown();
    void helpThenCloseThenRecordsShowsTheTable();
    void namesFitTheirColumn_data();
    void namesFitTheirColumn();
    void ownedAndIconless();
    void headersOverTheirColumns();
};

// designFont tells whether the name fits as designed or needs a smaller font. Twelve narrow
// letters still fit, so it is the width that decides and not the number of letters.
void TestFormAffRecor::namesFitTheirColumn_data()
{
    QTest::addColumn<int>("rank");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("designFont");
    QTest::newRow("short name, design font") << 2 << u"Zoé"_s << true;
    QTest::newRow("12 wide letters") << 2 << u"WWWWWWWWWWWW"_s << false;
    QTest::newRow("12 wide letters, bold rank 1") << 1 << u"WWWWWWWWWWWW"_s << false;
    QTest::newRow("12 capitals with accents") << 3 << u"ÉMMANUÈLLEÔM"_s << false;
    QTest::newRow("12 narrow letters") << 4 << u"iiiiiiiiiiii"_s << true;
}

void TestFormAffRecor::namesFitTheirColumn()
{
    QFETCH(int, rank);
    QFETCH(QString, name);
    QFETCH(bool, designFont);
    Fixture f;
    FormAffRecor &window = f.window.get();
    window.setRow(rank, u"1.234"_s, name, u"01/02/03"_s, u"Rapide"_s);
    QLabel *nom = window.nom(rank);
    // The column keeps its width whatever the name, so a long name has to give way by its font.
    QCOMPARE(nom->width(), 73);
    // The whole name, every character, within the column.
    QCOMPARE(nom->text(), name);
    const QFont font = nom->font();
    QVERIFY2(QFontMetrics(font).horizontalAdvance(name) <= nom->width(),
             qPrintable(u"%1 px wide"_s.arg(QFontMetrics(font).horizontalAdvance(name))));
    // Shrinking has a lower bound, below which names would no longer be readable.
    QVERIFY(font.pointSizeF() >= FormAffRecor::minimumNamePoints);
    QCOMPARE(font.bold(), rank == 1);
    // The time beside it keeps the design font.
    QCOMPARE(font == window.temps(rank)->font(), designFont);

    // A short name after a long one has the design font again.
    window.setRow(rank, u"1.234"_s, u"Al"_s, u"01/02/03"_s, u"Rapide"_s);
    QCOMPARE(nom->font(), window.temps(rank)->font());
}

void TestFormAffRecor::ownedAndIconless()
{
    Fixture f;
    FormAffRecor &window = f.window.get();
    QCOMPARE(window.owner(), &f.main);
    window.showRecords();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowHandle()->transientParent(), f.main.windowHandle());
    // No icon: a blank one, so that no window manager shows the program's in its stead.
    const QImage icon = window.windowIcon().pixmap(16, 16).toImage();
    // A null image has no pixels, so the loops below would pass without checking anything.
    QVERIFY(!icon.isNull());
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            QCOMPARE(qAlpha(icon.pixel(x, y)), 0);
        }
    }
}

// Finds the header words in a rendered picture of the frame, because the four headings are one
// title string spaced with blanks. Whether they stand over their columns depends on the font and
// shows only in the pixels.
void TestFormAffRecor::headersOverTheirColumns()
{
    Fixture f;
    FormAffRecor &window = f.window.get();
    ColumnsFrame *frame = window.record();
    const QImage image = frame->grab().toImage();
    const int headerHeight = frame->fontMetrics().height();

    // The ink of the headers, in runs of columns; gaps wider than a blank part the words.
    const auto inked = [&](int x) {
        // A pixel column counts as inked when any pixel within the header's height is darker than
        // grey level 100.
        for (int y = 0; y < headerHeight; ++y) {
            if (qGray(image.pixel(x, y)) < 100) {
                return true;
            }
        }
        return false;
    };
    QList<QPair<int, int>> words;
    // Starts above the limit of 4 so that the first inked column opens a word. The list is
    // therefore never empty when its last word is extended.
    int gap = 100;
    for (int x = 0; x < image.width(); ++x) {
        if (!inked(x)) {
            ++gap;
            continue;
        }
        // Up to 4 blank columns are the space between letters of one word. With ink at 10 to 12
        // and 15 to 18 the gap is 2, giving one word from 10 to 18.
        if (gap > 4) {
            words.append({x, x});
        }
        words.last().second = x;
        gap = 0;
    }
    QCOMPARE(words.size(), 4);
    // Listed from left to right as on screen, to pair each with the header word of the same index.
    const QLabel *columns[] = {window.nom(1), window.temps(1), window.Labelmod(1), window.date(1)};
    for (int i = 0; i < 4; ++i) {
        const int wordCentre = (words[i].first + words[i].second) / 2;
        // Label positions are relative to their parent, so this comparison holds as long as the
        // labels are children of the frame that was grabbed.
        const int columnCentre = columns[i]->geometry().center().x();
        QVERIFY2(qAbs(wordCentre - columnCentre) <= 2,
                 qPrintable(u"header %1 centred at %2, its column at %3"_s.arg(i + 1)
                                .arg(wordCentre)
                                .arg(columnCentre)));
    }
    // The top border runs through the headers, above the first row, not below the headers.
    QVERIFY(frame->borderTop() < headerHeight);
    // Looks near the left edge, clear of the words: the border line must be darker than the
    // background three pixels below it.
    QVERIFY(qGray(image.pixel(1, frame->borderTop())) <
            qGray(image.pixel(1, frame->borderTop() + 3)));
}

// Each row gives a column with its object names, its caption before any record is written, and
// whether its first rank is bold. Only the name and the time stress the best score.
void TestFormAffRecor::loadsWithDesignValues_data()
{
    QTest::addColumn<Column>("column");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("rankOneBold");
    QTest::newRow("nom") << Column::Nom << u"nom"_s << u"..."_s << true;
    QTest::newRow("temps") << Column::Temps << u"temps"_s << u"0.000"_s << true;
    QTest::newRow("Labelmod") << Column::Labelmod << u"Labelmod"_s << u"....."_s << false;
    QTest::newRow("date") << Column::Date << u"date"_s << u"00/00/00"_s << false;
}

void TestFormAffRecor::loadsWithDesignValues()
{
    QFETCH(Column, column);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, rankOneBold);

    Fixture f;
    FormAffRecor &window = f.window.get();
    QVERIFY(!window.isVisible());
    QCOMPARE(window.windowTitle(), u"Records : Ubrin Test"_s);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.TextAide()->isHidden());
    QCOMPARE(window.record()->title(), u"       Nom            Delais      Mode        Date"_s);
    QVERIFY(f.main.isEnabled()); // loading alone does not disable it

    for (int rank = 1; rank <= FormAffRecor::rankCount; ++rank) {
        QLabel *element = label(window, column, rank);
        QVERIFY(element);
        // The object names carry the rank, as in nom_1, and the lookup by name must lead to the
        // same label as the accessor.
        QCOMPARE(element->objectName(), name + u'_' + QString::number(rank));
        QCOMPARE(window.findChild<QLabel *>(element->objectName()), element);
        QCOMPARE(element->text(), caption);
        QCOMPARE(element->font().bold(), rankOneBold && rank == 1);
        QVERIFY(element->alignment().testFlag(Qt::AlignHCenter));
    }
    // Ranks start at 1, so 0 is outside the table just as 6 is, and both must give null.
    QVERIFY(!label(window, column, 0));
    QVERIFY(!label(window, column, 6));
}

void TestFormAffRecor::layoutInPixels()
{
    Fixture f;
    FormAffRecor &window = f.window.get();
    QCOMPARE(window.size(), QSize(249, 131));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.record()->geometry(), QRect(8, 8, 233, 113));
    // Over the frame, in the window.
    QCOMPARE(window.TextAide()->geometry(), QRect(8, 8, 233, 113));
    for (int rank = 1; rank <= FormAffRecor::rankCount; ++rank) {
        // Rows start every 16 px but are 17 px high, so neighbours share one pixel line. Rank 1
        // covers 24 to 40 and rank 2 starts at 40.
        const int top = 24 + 16 * (rank - 1);
        QCOMPARE(window.nom(rank)->geometry(), QRect(8, top, 73, 17));
        QCOMPARE(window.temps(rank)->geometry(), QRect(88, top, 33, 17));
        QCOMPARE(window.Labelmod(rank)->geometry(), QRect(130, top, 33, 17));
        QCOMPARE(window.date(rank)->geometry(), QRect(168, top, 57, 17));
    }
}

void TestFormAffRecor::recordsShowTheRowsAsWritten()
{
    Fixture f;
    f.writeRows(u"a"_s);
    // A name from the records file is text, never markup.
    f.window.get().setRow(2, u"0,187"_s, u"<b>Zoé</b>"_s, u"02/02/24"_s, u"Réelle"_s);
    // There is no sixth row, so this call must change nothing. The checks of the five real rows
    // below would reveal a text that landed in one of them.
    f.window.get().setRow(6, u"x"_s, u"x"_s, u"x"_s, u"x"_s);
    f.window.get().showRecords();

    FormAffRecor &window = f.window.get();
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), u"Records : Ubrin Test"_s);
    QVERIFY(!window.TextAide()->isVisible());
    // Rank 2 is left out because its row was overwritten above, and it is checked separately.
    for (int rank : {1, 3, 4, 5}) {
        const QString n = QString::number(rank);
        QCOMPARE(window.temps(rank)->text(), u"at"_s + n);
        QCOMPARE(window.nom(rank)->text(), u"an"_s + n);
        QCOMPARE(window.date(rank)->text(), u"ad"_s + n);
        QCOMPARE(window.Labelmod(rank)->text(), u"am"_s + n);
        QVERIFY(window.nom(rank)->isVisible());
    }
    QCOMPARE(window.nom(2)->text(), u"<b>Zoé</b>"_s);
    QCOMPARE(window.nom(2)->textFormat(), Qt::PlainText);
    QCOMPARE(window.temps(2)->text(), u"0,187"_s);
    QCOMPARE(window.date(2)->text(), u"02/02/24"_s);
    QCOMPARE(window.Labelmod(2)->text(), u"Réelle"_s);
    QVERIFY(window.nom(1)->font().bold());
    QVERIFY(window.temps(1)->font().bold());
    QVERIFY(!window.nom(2)->font().bold());
}

// Opens the help on a window whose rows are already filled, then checks that the text covers the
// table without erasing it, that it scrolls and that typing leaves it unchanged.
void TestFormAffRecor::helpCoversTheTable()
{
    Fixture f;
    f.writeRows(u"h"_s); // loaded hidden, as at start-up
    f.window.get().aff_aide();

    FormAffRecor &window = f.window.get();
    QTextEdit *help = window.TextAide();
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), u"Aide : UbrinTest"_s);
    QVERIFY(help->isVisible());
    QCOMPARE(help->toPlainText(), helpTextLines().join(u'\n'));
    // Labels keep their texts under the help.
    QCOMPARE(window.nom(3)->text(), u"hn3"_s);

    QCOMPARE(help->palette().color(QPalette::Text), QColor(0, 0, 192));
    // The background follows the desktop's tooltip colour and is not a fixed value, so the
    // expected one is read from the application palette.
    QCOMPARE(help->palette().color(QPalette::Base),
             QGuiApplication::palette().color(QPalette::ToolTipBase));
    QCOMPARE(help->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(help->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Lines wrap at the box's width, which is needed because there is no horizontal scroll bar to
    // reach longer ones.
    QCOMPARE(help->lineWrapMode(), QTextEdit::WidgetWidth);
    for (QTextBlock block = help->document()->begin(); block.isValid(); block = block.next()) {
        QVERIFY2(block.blockFormat().alignment().testFlag(Qt::AlignHCenter),
                 qPrintable(block.text()));
    }

    // Scrolls, but cannot be edited.
    QVERIFY(help->verticalScrollBar()->maximum() > 0);
    // Moving to the end and reading the value back shows that the bar can be moved even though the
    // text is read-only.
    help->verticalScrollBar()->setValue(help->verticalScrollBar()->maximum());
    QCOMPARE(help->verticalScrollBar()->value(), help->verticalScrollBar()->maximum());
    QVERIFY(help->isReadOnly());
    QTest::keyClicks(help->viewport(), u"xyz"_s);
    QTest::keyClick(help->viewport(), Qt::Key_Backspace);
    QTest::keyClick(help->viewport(), Qt::Key_Delete);
    QCOMPARE(help->toPlainText(), helpTextLines().join(u'\n'));
}

// Follows the help as a screen reader would: first the caret, which must move by line and be
// reported to the accessibility interface, then the tree of visible elements, where nothing of the
// table may remain.
void TestFormAffRecor::helpIsReadLineByLine()
{
    Fixture f;
    f.writeRows(u"h"_s);
    f.window.get().aff_aide();
    FormAffRecor &window = f.window.get();
    QTextEdit *help = window.TextAide();
    QAccessibleInterface *text = QAccessible::queryAccessibleInterface(help);
    QVERIFY(text && text->textInterface());
    QCOMPARE(text->textInterface()->cursorPosition(), 0);

    // Each Down moves the caret to the next line, where a screen reader reads from it.
    int line = help->textCursor().blockNumber();
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(help, Qt::Key_Down);
        // Down moves by displayed line while blockNumber() counts paragraphs, so the two agree
        // only as long as these first lines fit the box without wrapping.
        QCOMPARE(help->textCursor().blockNumber(), ++line);
        QCOMPARE(text->textInterface()->cursorPosition(), help->textCursor().position());
    }
    QTest::keyClick(help, Qt::Key_Up);
    QCOMPARE(help->textCursor().blockNumber(), line - 1);
    QTest::keyClick(help, Qt::Key_End, Qt::ControlModifier);
    // characterCount() includes the closing paragraph mark, so the last caret position is one
    // less.
    QCOMPARE(help->textCursor().position(), help->document()->characterCount() - 1);
    QCOMPARE(help->toPlainText(), helpTextLines().join(u'\n'));

    // Nothing of the records is left for a screen reader to meet before the help: the column
    // headings and the rows are not shown in help mode.
    QStringList shown;
    // A std::function because the lambda calls itself through the captured name, which a variable
    // declared with auto would not allow.
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        // Returning here drops the whole branch: children of an invisible element are not reached
        // either.
        if (node->state().invisible) {
            return;
        }
        shown << node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i) {
            walk(node->child(i));
        }
    };
    walk(QAccessible::queryAccessibleInterface(&window));
    // The headings are one long title, so "Delais" is searched for inside the joined names. A
    // row's text is an element of its own and is matched whole.
    QVERIFY2(!shown.join(u'|').contains(u"Delais") && !shown.contains(u"hn1"_s),
             qPrintable(shown.join(u'|')));
}

void TestFormAffRecor::mainWindowDisabledWhileShown_data()
{
    QTest::addColumn<bool>("help");
    QTest::newRow("records") << false;
    QTest::newRow("help") << true;
}

// Both ways of showing the window must disable the main window, and closing must enable it again
// and release the window.
void TestFormAffRecor::mainWindowDisabledWhileShown()
{
    QFETCH(bool, help);
    Fixture f;
    if (help) {
        f.window.get().aff_aide();
    } else {
        f.writeRows(u"r"_s);
        f.window.get().showRecords();
    }
    QVERIFY(!f.main.isEnabled());
    QVERIFY(f.window.get().isEnabled());

    // Taken before closing, because a later get() would load a new window and hide that the old
    // one is gone.
    QPointer<FormAffRecor> shown = &f.window.get();
    f.closeWindow();
    QVERIFY(f.main.isEnabled());
    QVERIFY(!f.window.isLoaded());
    QVERIFY(shown.isNull());
}

// Help mode belongs to one window object. After closing, the next one must open with the table,
// with its own title and the newly written rows.
void TestFormAffRecor::helpThenCloseThenRecordsShowsTheTable()
{
    Fixture f;
    f.window.get().aff_aide();
    f.closeWindow();

    // Record_Click: record_Valeur loads the window afresh, then it is shown.
    f.writeRows(u"n"_s);
    f.window.get().showRecords();
    // Fetched only now, since the window that showed the help has been deleted.
    FormAffRecor &window = f.window.get();
    QCOMPARE(window.windowTitle(), u"Records : Ubrin Test"_s);
    QVERIFY(!window.TextAide()->isVisible());
    QVERIFY(window.nom(1)->isVisible());
    QCOMPARE(window.nom(1)->text(), u"nn1"_s);
    QCOMPARE(window.date(5)->text(), u"nd5"_s);
    QVERIFY(!f.main.isEnabled());
}

QTEST_MAIN(TestFormAffRecor)
#include "tst_formaffrecor.moc"
