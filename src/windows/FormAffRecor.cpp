// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormAffRecor.h"

#include "ColumnsFrame.h"
#include "DesignFonts.h"
#include "ProgramIcon.h"
#include "SetWindowPos.h"
#include "SystemColors.h"
#include "Twips.h"
#include "texts/CentredText.h"
#include "texts/HelpText.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

namespace ubrin {

namespace {

const QString recordsCaption = QStringLiteral("Records : Ubrin Test");
const QString helpCaption = QStringLiteral("Aide : UbrinTest");
// The column headers over the rows; each word is drawn over its column.
const QString columnHeader = QStringLiteral("       Nom            Delais      Mode        Date");
// What a screen reader says of an empty cell.
const QString emptyCellName = QStringLiteral("vide");

QFont designFont(bool bold = false)
{
    QFont font = windowFont();
    font.setBold(bold);
    return font;
}

/// A name as wide as twelve W's does not fit the 73-pixel column in the design font: the font
/// is narrowed for it, then made smaller, so that every character stays readable.
void fitName(QLabel &label, const QFont &designFont)
{
    const int room = label.width() - 2;
    QFont font = designFont;
    const int needed = QFontMetrics(font).horizontalAdvance(label.text());
    if (needed > room) {
        constexpr int narrowest = 62; // per cent of the normal width
        font.setStretch(std::max(narrowest, 100 * room / needed));
        while (QFontMetrics(font).horizontalAdvance(label.text()) > room &&
               font.pointSizeF() > FormAffRecor::minimumNamePoints) {
            font.setPointSizeF(font.pointSizeF() - 0.25);
        }
    }
    label.setFont(font);
}

constexpr int rowTop(int rank)
{
    return 360 + 240 * (rank - 1);
}

} // namespace

FormAffRecor::FormAffRecor(QWidget *mainWindow)
    : FormWindow(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint),
      m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("FormAffRecor"));
    setOwner(mainWindow);
    centreOnFirstShow(mainWindow);
    setWindowTitle(recordsCaption);
    setWindowIcon(blankIcon());
    setFont(designFont());
    setFixedSize(twips(3735), twips(1965));

    m_record = new ColumnsFrame(columnHeader, this);
    m_record->setObjectName(QStringLiteral("record"));
    m_record->setGeometry(twipsRect(120, 120, 3495, 1695));

    // Row by row, so that a screen reader meets a rank's name, time, mode and date together.
    for (int rank = 1; rank <= rankCount; ++rank) {
        buildCell(m_nom, u"nom", rank, 120, 1095, QStringLiteral("..."));
        buildCell(m_temps, u"temps", rank, 1320, 495, QStringLiteral("0.000"));
        buildCell(m_labelmod, u"Labelmod", rank, 1950, 495, QStringLiteral("....."));
        buildCell(m_date, u"date", rank, 2520, 855, QStringLiteral("00/00/00"));
    }
    m_record->setColumnCentres(
        {m_nom[0]->geometry().center().x(), m_temps[0]->geometry().center().x(),
         m_labelmod[0]->geometry().center().x(), m_date[0]->geometry().center().x()});
    m_nom[0]->setFont(designFont(true));
    m_temps[0]->setFont(designFont(true));

    buildTextAide();
}

void FormAffRecor::buildCell(LabelArray &array, const char16_t *name, int rank, int left, int width,
                             const QString &caption)
{
    auto *label = new QLabel(caption, m_record);
    label->setObjectName(QString::fromUtf16(name) + u'_' + QString::number(rank));
    // Names come from the records file: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(twipsRect(left, rowTop(rank), width, 255));
    array[static_cast<std::size_t>(rank - 1)] = label;
}

void FormAffRecor::buildTextAide()
{
    // Over the records' frame, not inside it: a screen reader would otherwise read the frame's
    // column headings first, which help mode does not show.
    m_textAide = new QTextEdit(this);
    m_textAide->setObjectName(QStringLiteral("TextAide"));
    m_textAide->setGeometry(m_record->geometry());
    m_textAide->setReadOnly(true);
    // A caret that the arrow keys move, as in any text a screen reader reads line by line (and
    // reads on from, for "say all"); the text stays read-only.
    m_textAide->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Without a name of its own it would take the frame's, the column headers.
    m_textAide->setAccessibleName(QStringLiteral("Aide"));
    m_textAide->setAcceptRichText(false);
    m_textAide->setLineWrapMode(QTextEdit::WidgetWidth);
    m_textAide->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_textAide->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = m_textAide->palette();
    palette.setColor(QPalette::Base, colorInfoBk());
    palette.setColor(QPalette::Text, QColor(0, 0, 192));
    m_textAide->setPalette(palette);

    setCentredLines(*m_textAide, helpTextLines());
    m_textAide->moveCursor(QTextCursor::Start);

    m_textAide->hide();
    m_textAide->raise();
}

QLabel *FormAffRecor::label(const LabelArray &array, int rank)
{
    if (rank < 1 || rank > rankCount) {
        return nullptr;
    }
    return array[static_cast<std::size_t>(rank - 1)];
}

void FormAffRecor::Form_Load()
{
    makeTopmost(this);
}

void FormAffRecor::Form_Unload()
{
    if (m_mainWindow) {
        m_mainWindow->setEnabled(true);
    }
}

void FormAffRecor::setRow(int rank, const QString &time, const QString &name, const QString &date,
                          const QString &mode)
{
    if (rank < 1 || rank > rankCount) {
        return;
    }
    temps(rank)->setText(time);
    nom(rank)->setText(name);
    fitName(*nom(rank), designFont(rank == 1));
    this->date(rank)->setText(date);
    Labelmod(rank)->setText(mode);
    for (QLabel *cell : {temps(rank), nom(rank), this->date(rank), Labelmod(rank)}) {
        // An empty label would take the frame's title, the column headers, as its name.
        cell->setAccessibleName(cell->text().isEmpty() ? emptyCellName : QString());
    }
}

QString FormAffRecor::spokenRows() const
{
    QStringList rows;
    for (int rank = 1; rank <= rankCount; ++rank) {
        QStringList cells;
        for (const QLabel *cell : {nom(rank), temps(rank), Labelmod(rank), date(rank)}) {
            cells.append(cell->text().isEmpty() ? emptyCellName : cell->text());
        }
        rows.append(QStringLiteral("Rang %1 : %2.").arg(rank).arg(cells.join(u", ")));
    }
    return rows.join(u' ');
}

void FormAffRecor::showRecords()
{
    // Read when the window opens: the labels are too short for a screen reader to read them.
    setAccessibleDescription(spokenRows());
    m_textAide->hide();
    m_record->show();
    if (m_mainWindow) {
        m_mainWindow->setEnabled(false);
    }
    show();
}

void FormAffRecor::aff_aide()
{
    show();
    setWindowTitle(helpCaption);
    setAccessibleDescription(QString());
    // Covered by the help, and out of the screen reader's way.
    m_record->hide();
    m_textAide->show();
    m_textAide->setFocus();
    if (m_mainWindow) {
        m_mainWindow->setEnabled(false);
    }
}

} // namespace ubrin
