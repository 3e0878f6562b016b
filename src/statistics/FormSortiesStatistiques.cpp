// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormSortiesStatistiques.h"

#include "DesignFonts.h"
#include "OutputTable.h"
#include "ProgramIcon.h"
#include "SetWindowPos.h"
#include "StatsReport.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace ubrin {

namespace {

// Shows a table of figures for each sound output in a dialog over the statistics window. The
// constructor does all the building: the period's name, the scrolling table, the close button,
// then a size that fits the table within the screen. Form_Load disables the statistics window and
// Form_Unload enables it again, so one must follow the other; each tests the QPointer first, which
// turns null if that window is deleted.
const QString caption = QStringLiteral("Statistiques par sortie son : Ubrin Test");

} // namespace

FormSortiesStatistiques::FormSortiesStatistiques(QWidget *statistics, const QString &periodName,
                                                 const std::vector<history::OutputFigures> &outputs)
    : FormWindow(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_statistics(statistics)
{
    setObjectName(QStringLiteral("FormSortiesStatistiques"));
    setOwner(statistics);
    centreOnFirstShow(statistics);
    setWindowTitle(caption);
    setWindowIcon(programIcon());
    setFont(windowFont());
    setAccessibleName(caption);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *period = new QLabel(QStringLiteral("Période : ") + periodName, this);
    period->setObjectName(QStringLiteral("periode"));
    period->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(period);
    // Twenty devices do not fit a small screen: the table scrolls, the button stays in view.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("defilement"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    m_table = new OutputTable(scroll);
    // Filled before the size is worked out below, because the table's size hint depends on what it
    // shows.
    m_table->showOutputs(outputs, history::statisticsLocale());
    // The value of a cell in focus shows it, as a selected item would.
    m_table->setStyleSheet(QStringLiteral(
        "QLabel:focus { background: palette(highlight); color: palette(highlighted-text); }"));
    scroll->setWidget(m_table);
    layout->addWidget(scroll, 1);
    auto *close = new QPushButton(QStringLiteral("&Fermer"), this);
    close->setObjectName(QStringLiteral("fermer"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // As tall as the table, within the screen's free area.
    const QScreen *screen = statistics ? statistics->screen() : QGuiApplication::primaryScreen();
    // Replaces the scroll area's own hint by the table's. With a layout hint of 400x300, a scroll
    // area of 380x200 and a table of 700x500, this gives 720x600, plus the width of a vertical
    // scroll bar.
    QSize wanted = layout->sizeHint() - scroll->sizeHint() + m_table->sizeHint() +
                   QSize(style()->pixelMetric(QStyle::PM_ScrollBarExtent), 0);
    wanted.setWidth(std::max(wanted.width(), 520));
    if (screen) {
        // Applied after the minimum of 520, so the screen wins: 500 free pixels give a width of
        // 484. The 16x48 leaves room for the window's frame.
        wanted = wanted.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
    }
    resize(wanted);
}

void FormSortiesStatistiques::Form_Load()
{
    if (m_statistics) {
        m_statistics->setEnabled(false);
    }
    makeTopmost(this);
}

void FormSortiesStatistiques::showEvent(QShowEvent *event)
{
    FormWindow::showEvent(event);
    // The keyboard starts on the figures: a screen reader says the first device's attempts.
    if (QWidget *first = m_table->firstCell()) {
        first->setFocus();
    }
}

void FormSortiesStatistiques::Form_Unload()
{
    if (m_statistics) {
        m_statistics->setEnabled(true);
    }
}

} // namespace ubrin
