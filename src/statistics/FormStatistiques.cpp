// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormStatistiques.h"

#include "Announcer.h"
#include "CellNavigator.h"
#include "DesignFonts.h"
#include "HistoryExport.h"
#include "HistoryReader.h"
#include "HistoryRecorder.h"
#include "MessageBox.h"
#include "ProgramIcon.h"
#include "SetWindowPos.h"
#include "StatisticsCharts.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>

namespace ubrin {

namespace {

// Shows the reaction figures, charts and table by moment of a chosen period, with an optional
// comparison, and offers export and the setting aside of an attempt. The constructor makes the
// widgets once; refresh reads the file into m_history, choosePeriod turns that and the recorder's
// attempts into m_report, and showReport writes the report into the widgets. A new choice in a
// list starts at choosePeriod, while a mark on an attempt starts at refresh. A session number in a
// period choice is an index into the lists of m_history, so the two belong together.
const QString caption = QStringLiteral("Statistiques : Ubrin Test");
constexpr int dayCount = 90;
// The days of sessions the period list offers, the latest first.
constexpr int sessionDaysListed = 10;
constexpr int chartHeight = 220;
// The charts' axes need this much to show their last labels whole.
constexpr int narrowest = 600;
// What the window manager adds around the client, before it has said: a title bar and borders.
constexpr QSize frameAllowance(16, 48);

QFont layoutFont(bool bold = false)
{
    QFont font = windowFont();
    font.setBold(bold);
    return font;
}

/// The prefix of each group's widgets' names: all modes, the period compared (all modes), then
/// each range.
const QStringList groupKeys{QStringLiteral("all"),        QStringLiteral("compare"),
                            QStringLiteral("rapide12"),   QStringLiteral("reelle300"),
                            QStringLiteral("reelle3600"), QStringLiteral("reelle21600")};
// Position of the comparison in groupKeys, m_headings, m_values and m_counts. The ranges come
// after it, so group 2 is history::ranges[0], while its figures are in m_report.byRange[1], since
// byRange[0] holds all modes together.
constexpr std::size_t comparedGroup = 1;

// The heading a group starts with. From group 2 on it reads history::ranges[group - 2], so
// groupKeys must have two entries more than the ranges shown: its last index, 5, reads ranges[3].
// The comparison's word is only a first text, which showReport replaces by the name of the period
// compared.
QString groupName(std::size_t group)
{
    if (group == 0) {
        return QStringLiteral("Tous les modes");
    }
    return group == comparedGroup ? QStringLiteral("Comparaison")
                                  : history::rangeName(history::ranges[group - 2]);
}

} // namespace

// Builds the window without any figures; Form_Load fills it. The order of the build calls is the
// order on screen: the choices, the scrolled part with the figures above the charts, then the
// buttons.
FormStatistiques::FormStatistiques(QWidget *mainWindow, Setup setup)
    : FormWindow(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_mainWindow(mainWindow), m_setup(std::move(setup)), m_outputsWindow([this] {
          // Reads m_report and m_history when the window is made, not when this lambda is stored,
          // so outputsClick must fill byOutput before it shows the window.
          return new FormSortiesStatistiques(
              this, history::periodName(m_report.period, m_history, history::statisticsLocale()),
              m_report.byOutput);
      })
{
    setObjectName(QStringLiteral("FormStatistiques"));
    // Owned by the main window, as a dialog, so that a click on the disabled main window cannot
    // bury it (X11 names the owner of dialogs and tool windows only).
    setOwner(mainWindow);
    centreOnFirstShow(mainWindow);
    setWindowTitle(caption);
    setWindowIcon(programIcon());
    setFont(layoutFont());
    setAccessibleName(caption);

    // Installed before the build calls: buildChoices and buildButtons fetch it again through
    // layout() and cast it to QVBoxLayout, so its type must stay the same.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    buildChoices();
    // Everything but the choice and the buttons scrolls when the screen is too small for it, so
    // that the title bar, OK and Exporter… always stay in view.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("defilement"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("contenu"));
    // The functions that fill the content add their boxes through content->layout(), so this must
    // exist before they run.
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(6);
    buildFigures(content);
    buildCharts(content);
    m_scroll->setWidget(content);
    // Not a Tab stop of its own: what it holds is (a silent stop said nothing to a screen reader).
    m_scroll->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_scroll, 1);
    // A cell reached with the arrow keys is scrolled into view, as one reached with Tab is.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // The signal comes for the whole application, and with a null widget when the focus leaves
        // it; only a widget inside the scrolled content is brought into view, with a margin of 8
        // pixels.
        if (now && m_scroll->widget()->isAncestorOf(now)) {
            m_scroll->ensureWidgetVisible(now, 8, 8);
        }
    });
    // The value of a cell in focus shows it, as a selected item would.
    content->setStyleSheet(QStringLiteral(
        "QLabel:focus { background: palette(highlight); color: palette(highlighted-text); }"));
    buildButtons();
}

// Builds the two lists empty; fillPeriods gives them their items. Each choice travels as a list of
// numbers in the item's data, {period, session} here and {kind, period, session} for the
// comparison, and the handlers read them in that order. They listen to activated, which Qt sends
// only for a user's choice, so refilling the lists does not start a new calculation.
void FormStatistiques::buildChoices()
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("&Période :"), this);
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("periode"));
    m_period->setAccessibleName(QStringLiteral("Période"));
    m_period->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    label->setBuddy(m_period);
    // Orca says a Qt combo box's label and role, not its value: the value is its description
    // (said on focus), and a change is announced.
    m_announcer = new Announcer(this);
    // currentTextChanged also follows changes made by the code, so the description stays right
    // after fillPeriods has selected an item.
    connect(m_period, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { m_period->setAccessibleDescription(text); });
    connect(m_period, &QComboBox::activated, this, [this](int index) {
        m_announcer->announce(QStringLiteral("Période : ") + m_period->itemText(index));
        const QVariant data = m_period->itemData(index);
        const QList<QVariant> pair = data.toList();
        choosePeriod({static_cast<history::Period>(pair.value(0).toInt()),
                      static_cast<quint32>(pair.value(1).toUInt())});
    });
    auto *compareLabel = new QLabel(QStringLiteral("Co&mparer avec :"), this);
    m_compare = new QComboBox(this);
    m_compare->setObjectName(QStringLiteral("comparer"));
    m_compare->setAccessibleName(QStringLiteral("Comparer avec"));
    m_compare->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    compareLabel->setBuddy(m_compare);
    connect(m_compare, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { m_compare->setAccessibleDescription(text); });
    connect(m_compare, &QComboBox::activated, this, [this](int index) {
        m_announcer->announce(QStringLiteral("Comparer avec : ") + m_compare->itemText(index));
        const QList<QVariant> data = m_compare->itemData(index).toList();
        compareWith({static_cast<history::Comparison::Kind>(data.value(0).toInt()),
                     {static_cast<history::Period>(data.value(1).toInt()),
                      static_cast<quint32>(data.value(2).toUInt())}});
    });
    row->addWidget(label);
    row->addWidget(m_period);
    row->addSpacing(12);
    row->addWidget(compareLabel);
    row->addWidget(m_compare);
    row->addStretch(1);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

// Lays out the grid: captions in column 0, headings in row 0, and two columns for each group,
// value then count. Group 2, for instance, takes columns 5 and 6. Lines and keys come from empty
// figures, so figureLines must give the same lines in the same order whatever the figures:
// showReport finds the labels by position.
void FormStatistiques::buildFigures(QWidget *content)
{
    auto *box = new QGroupBox(QStringLiteral("Chiffres"), content);
    box->setObjectName(QStringLiteral("figures"));
    m_grid = new QGridLayout(box);
    m_grid->setContentsMargins(8, 4, 8, 4);
    m_grid->setHorizontalSpacing(4);
    m_grid->setVerticalSpacing(1);
    const QList<history::FigureLine> lines = history::figureLines({}, history::statisticsLocale());
    for (int row = 0; row < lines.size(); ++row) {
        auto *label = new QLabel(lines[row].label, box);
        m_grid->addWidget(label, row + 1, 0);
    }
    for (std::size_t group = 0; group < std::size_t(groupKeys.size()); ++group) {
        const int column = 1 + 2 * static_cast<int>(group);
        auto *heading = new QLabel(groupName(group), box);
        heading->setObjectName(groupKeys[qsizetype(group)] + QStringLiteral("_titre"));
        heading->setFont(layoutFont(true));
        heading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->addWidget(heading, 0, column, 1, 2);
        m_headings.append(heading);
        QList<QLabel *> values;
        QList<QLabel *> counts;
        for (int row = 0; row < lines.size(); ++row) {
            const QString name = groupKeys[qsizetype(group)] + u'_' + lines[row].key;
            auto *value = new QLabel(box);
            value->setObjectName(name);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            auto *count = new QLabel(box);
            count->setObjectName(name + QStringLiteral("_n"));
            count->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // Keeps room for a count of four digits, so that a column does not narrow when a
            // period has few attempts.
            count->setMinimumWidth(
                count->fontMetrics().horizontalAdvance(QStringLiteral("(0000)")));
            m_grid->addWidget(value, row + 1, column);
            m_grid->addWidget(count, row + 1, column + 1);
            values.append(value);
            counts.append(count);
        }
        m_values.append(values);
        m_counts.append(counts);
    }
    m_grid->setColumnStretch(0, 1);
    // m_values is ordered by group, then line, whereas CellNavigator wants rows first, so the
    // lists are turned round here. The counts are left out because showReport puts n into the
    // accessible name of the value beside them.
    QList<QList<QLabel *>> cells;
    for (int row = 0; row < lines.size(); ++row) {
        QList<QLabel *> cellsOfRow;
        for (const QList<QLabel *> &group : m_values) {
            cellsOfRow.append(group[row]);
        }
        cells.append(cellsOfRow);
    }
    // Has this window as parent, which deletes it; the cells belong to the same window.
    new CellNavigator(cells, this);
    m_difference = new QLabel(box);
    m_difference->setObjectName(QStringLiteral("difference"));
    m_difference->setWordWrap(true);
    m_difference->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The last figure is on row lines.size(), so the row after it stays empty and the two texts
    // follow. columnCount is read once all groups are in the grid, so each text spans the full
    // width: 13 columns for the six groups.
    m_grid->addWidget(m_difference, static_cast<int>(lines.size()) + 2, 0, 1,
                      m_grid->columnCount());
    // Below the rows, never over them: the note takes as many lines as it needs.
    m_note = new QLabel(box);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_grid->addWidget(m_note, static_cast<int>(lines.size()) + 3, 0, 1, m_grid->columnCount());
    content->layout()->addWidget(box);
}

// Builds the table by band of hours and by weekday, one line of three cells each. As in
// buildFigures, empty data gives the labels and keys, and showReport later relies on whenLines
// giving no more lines than were made here.
void FormStatistiques::buildWhen(QWidget *content)
{
    auto *box = new QGroupBox(QStringLiteral("Quand"), content);
    box->setObjectName(QStringLiteral("quand"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(1);
    const QStringList headings{QStringLiteral("Médiane"), QStringLiteral("Inattentions"),
                               QStringLiteral("n")};
    for (int c = 0; c < headings.size(); ++c) {
        auto *heading = new QLabel(headings[c], box);
        heading->setFont(layoutFont(true));
        heading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(heading, 0, c + 1);
    }
    const QList<history::WhenLine> lines = history::whenLines({}, history::statisticsLocale());
    for (int row = 0; row < lines.size(); ++row) {
        // A line between the bands of hours and the weekdays.
        const int at = row + 1 + (row >= int(history::hourBandCount) ? 1 : 0);
        grid->addWidget(new QLabel(lines[row].label, box), at, 0);
        QList<QLabel *> cells;
        for (const QString &part :
             {QStringLiteral("median"), QStringLiteral("lapseRate"), QStringLiteral("n")}) {
            auto *cell = new QLabel(box);
            cell->setObjectName(QStringLiteral("quand_") + lines[row].key + u'_' + part);
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cell->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // The column follows from the cells already made: median in 1, lapse rate in 2, n in
            // 3. showReport writes its texts in the same order.
            grid->addWidget(cell, at, int(cells.size()) + 1);
            cells.append(cell);
        }
        m_when.append(cells);
    }
    // The row left free between the two kinds of line. With 4 bands, say, they would take rows 1
    // to 4, this gap row 5, and the weekdays would start on row 6.
    grid->setRowMinimumHeight(int(history::hourBandCount) + 1, 6);
    // m_when is already ordered by row, then column, so it goes to the navigator as it is.
    new CellNavigator(m_when, this);
    grid->setColumnStretch(0, 1);
    content->layout()->addWidget(box);
}

// Adds the two charts, the table by moment and the explanation of the methods, in the order they
// appear. The chart views get their real charts from showReport, each time a report is shown.
void FormStatistiques::buildCharts(QWidget *content)
{
    const auto view = [content](const QString &name, const QString &spoken) {
        auto *chartView = new QChartView(content);
        chartView->setObjectName(name);
        chartView->setAccessibleName(spoken);
        // Its viewport takes the focus with it: a screen reader names it the same.
        chartView->viewport()->setAccessibleName(spoken);
        chartView->setRenderHint(QPainter::Antialiasing);
        // Its full height even on a small screen: the scroll area takes what does not fit.
        chartView->setMinimumHeight(chartHeight);
        chartView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Reached with Tab, so that a screen reader says the figures it draws.
        chartView->setFocusPolicy(Qt::StrongFocus);
        content->layout()->addWidget(chartView);
        return chartView;
    };
    m_histogram =
        view(QStringLiteral("histogramme"), QStringLiteral("Répartition des temps de réaction"));
    m_daily = view(QStringLiteral("medianeParJour"), QStringLiteral("Médiane par jour"));
    // By moment, below the pictures of the whole period, above how it is all worked out.
    buildWhen(content);
    auto *methods = new QGroupBox(QStringLiteral("Comment les chiffres sont calculés"), content);
    methods->setObjectName(QStringLiteral("aide"));
    auto *methodsLayout = new QVBoxLayout(methods);
    m_methods = new QLabel(history::methodText(), methods);
    m_methods->setObjectName(QStringLiteral("methodes"));
    m_methods->setWordWrap(true);
    m_methods->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_methods->setFocusPolicy(Qt::StrongFocus);
    methodsLayout->addWidget(m_methods);
    content->layout()->addWidget(methods);
}

void FormStatistiques::buildButtons()
{
    auto *row = new QHBoxLayout;
    m_export = new QPushButton(QStringLiteral("Exporter…"), this);
    m_export->setObjectName(QStringLiteral("exporter"));
    // Auto-default is off on the other buttons so that none of them takes the default role from OK
    // when it has the focus.
    m_export->setAutoDefault(false);
    connect(m_export, &QPushButton::clicked, this, &FormStatistiques::exportClick);
    m_outputs = new QPushButton(QStringLiteral("Par &sortie son…"), this);
    m_outputs->setObjectName(QStringLiteral("sorties"));
    m_outputs->setAutoDefault(false);
    m_outputs->setToolTip(QStringLiteral(
        "Les chiffres de la période pour chaque sortie son par laquelle le bip est passé, avec le "
        "délai annoncé par le serveur et la correction."));
    connect(m_outputs, &QPushButton::clicked, this, &FormStatistiques::outputsClick);
    m_setAside = new QPushButton(QStringLiteral("É&carter le dernier essai"), this);
    m_setAside->setObjectName(QStringLiteral("ecarter"));
    m_setAside->setAutoDefault(false);
    m_setAside->setToolTip(QStringLiteral(
        "Laisse le dernier essai de cette session hors des chiffres (un coup sur la table…). "
        "L'historique le garde, avec une ligne qui le met à l'écart."));
    connect(m_setAside, &QPushButton::clicked, this, &FormStatistiques::setAsideClick);
    m_restore = new QPushButton(QStringLiteral("&Rétablir"), this);
    m_restore->setObjectName(QStringLiteral("retablir"));
    m_restore->setAutoDefault(false);
    m_restore->setToolTip(QStringLiteral(
        "Remet dans les chiffres le dernier essai écarté, avec une ligne ajoutée à l'historique."));
    connect(m_restore, &QPushButton::clicked, this, &FormStatistiques::restoreClick);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QWidget::close);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setMinimumWidth(0);
    // With the Ignored policy the label's text has no say in the width of the row: a long export
    // path is cut rather than widening the window. The tool tip repeats the whole text.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_export);
    row->addWidget(m_outputs);
    row->addWidget(m_setAside);
    row->addWidget(m_restore);
    row->addWidget(m_status, 1);
    row->addWidget(m_ok);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    m_ok->setFocus();
}

// Resizes the window so that the content shows without scrolling, as far as the screen allows. The
// labels must hold their texts first, which is why Form_Load calls it after refresh and
// choosePeriod after showReport.
void FormStatistiques::fitToScreen()
{
    QWidget *content = m_scroll->widget();
    // Before the first show the layouts still hold the hints of the empty labels.
    m_grid->invalidate();
    for (QWidget *child : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        child->updateGeometry();
    }
    // Cached hints are dropped from the inside out, so that the outer layout's next sizeHint is
    // worked out from the new inner ones.
    content->layout()->invalidate();
    layout()->invalidate();
    const QSize inner = content->sizeHint();
    const QMargins margins = layout()->contentsMargins();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The choice above and the buttons below the scrolled part, as the layout asks for them.
    const int around = layout()->sizeHint().height() - m_scroll->sizeHint().height();
    // The width is the largest of three needs: the content with margins and scroll bar, the whole
    // layout with its rows of choices and buttons, and the charts. Content of 700 with margins of
    // 8 on each side and a bar of 16 gives 732; content of 500 would give at least 600.
    QSize wanted(std::max({inner.width() + margins.left() + margins.right() + scrollBar,
                           layout()->sizeHint().width(), narrowest}),
                 inner.height() + around);
    // The main window's screen comes first, since this window is centred on it when first shown.
    const QScreen *screen = m_mainWindow ? m_mainWindow->screen() : this->screen();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        // Never larger than the screen's free area with the window manager's frame around it.
        wanted = wanted.boundedTo(screen->availableGeometry().size() - frameAllowance);
    }
    // Qt does not let a window be smaller than its minimum, so the minimum is held within the
    // wanted size. With 240 free pixels in height, the wanted height is at most 192 and the
    // minimum follows it, where a fixed 240 would overflow the screen.
    setMinimumSize(QSize(320, 240).boundedTo(wanted));
    resize(wanted);
    if (screen && isVisible()) {
        // Grown on a change of period: kept whole within the free area, the frame included.
        const QRect free = screen->availableGeometry();
        const QRect frame = frameGeometry();
        const int frameWidth = frame.width() - width();
        const int frameHeight = frame.height() - height();
        // Only the thickness of the borders is taken from the current frame; the size comes from
        // wanted, as the window manager may not have applied the resize yet.
        const QRect wantedFrame(frame.topLeft(), wanted + QSize(frameWidth, frameHeight));
        QPoint shift;
        if (wantedFrame.right() > free.right()) {
            // Moves left just enough, but not past the free area's left edge. With free pixels 0
            // to 1919, a frame at 1400 and a width of 700, the right edge falls on 2099 and the
            // shift is max(-1400, -180) = -180.
            shift.rx() = std::max(free.left() - frame.left(), free.right() - wantedFrame.right());
        }
        if (wantedFrame.bottom() > free.bottom()) {
            // The same for the height: the upper limit keeps the title bar from leaving the top of
            // the free area.
            shift.ry() = std::max(free.top() - frame.top(), free.bottom() - wantedFrame.bottom());
        }
        if (!shift.isNull()) {
            move(pos() + shift);
        }
    }
}

// The order matters: the first period is put into m_report before refresh, which reads it from
// there, and the size is worked out last, once the labels have their texts.
void FormStatistiques::Form_Load()
{
    if (m_mainWindow) {
        m_mainWindow->setEnabled(false);
    }
    makeTopmost(this);
    const bool sessionHasAttempts = !sessionAttempts().empty();
    // Without an attempt in this run, or without a recorder, the session would be empty, so the
    // whole history is shown instead.
    m_report.period.period = sessionHasAttempts ? history::Period::Session : history::Period::All;
    refresh();
    fitToScreen();
}

// The window of outputs lies over this one, so it goes before the main window takes input again.
void FormStatistiques::Form_Unload()
{
    m_outputsWindow.unload();
    if (m_mainWindow) {
        m_mainWindow->setEnabled(true);
    }
}

// A span is a view of the recorder's own list, not a copy, so callers ask for it again each time
// instead of keeping it across a change. Without a recorder it is empty.
std::span<const history::Attempt> FormStatistiques::sessionAttempts() const
{
    return m_setup.recorder ? m_setup.recorder->sessionAttempts()
                            : std::span<const history::Attempt>();
}

// Reads the file again, then rebuilds everything that depends on it. fillPeriods comes last
// because it selects the items that match the period held by the new report.
void FormStatistiques::refresh()
{
    m_history = history::readHistory(m_setup.path);
    choosePeriod(m_report.period);
    fillPeriods();
}

// Replaces the whole report without reading the file again. The period is taken by value on
// purpose: refresh and compareWith pass m_report.period, which is part of the object assigned to
// here.
void FormStatistiques::choosePeriod(history::PeriodChoice period)
{
    const QByteArray own = m_setup.recorder ? m_setup.recorder->session() : QByteArray();
    m_report =
        history::reportOf(m_history, sessionAttempts(), period, m_setup.today(), m_comparison, own);
    showReport();
    // A period with more ranges, or a comparison, takes more columns: no column is cut while
    // the screen has room for it.
    if (isVisible()) {
        fitToScreen();
    }
}

// The comparison is kept in its own member, so it holds when the user goes on to another period;
// choosePeriod hands it to each new report.
void FormStatistiques::compareWith(history::Comparison comparison)
{
    m_comparison = comparison;
    choosePeriod(m_report.period);
}

// Refills both lists and selects the current choices again. The comparison's list is copied from
// the finished list of periods, so that one has to be complete first.
void FormStatistiques::fillPeriods()
{
    using history::Period;
    // In an empty combo box the first item added becomes the current one; add then moves the
    // selection if a later item matches the report's period.
    m_period->clear();
    const QLocale locale = history::statisticsLocale();
    const auto add = [&](history::PeriodChoice choice) {
        m_period->addItem(history::periodName(choice, m_history, locale),
                          QVariantList{int(choice.period), choice.session});
        if (choice.period == m_report.period.period && choice.session == m_report.period.session) {
            m_period->setCurrentIndex(m_period->count() - 1);
        }
    };
    for (const Period p :
         {Period::Session, Period::Today, Period::Week, Period::Month, Period::All}) {
        add({p, 0});
    }
    // Earlier sessions, the latest first, under the day each started on, for the last days
    // that had some: a bounded list, the older ones being in the periods of days. This run's
    // own is "Cette session".
    const QByteArray own = m_setup.recorder ? m_setup.recorder->session() : QByteArray();
    qint64 shownDay = history::noDay;
    int days = 0;
    for (const quint32 session : history::sessionsNewestFirst(m_history, own)) {
        // A session is a number that indexes sessionDays. One beyond the end is treated as having
        // no day and comes under the plain heading "Sessions".
        const qint64 day = session < m_history.sessionDays.size() ? m_history.sessionDays[session]
                                                                  : history::noDay;
        // The count is tested as well because shownDay starts as noDay: if the first session had
        // no day, it would look like a continuation and get no heading.
        if (day != shownDay || days == 0) {
            // The limit counts runs of sessions with the same day, not sessions. The eleventh
            // makes days 11, more than 10, and ends the loop before its heading is added; the ten
            // before it are listed whole.
            if (++days > sessionDaysListed) {
                break;
            }
            shownDay = day;
            m_period->addItem(day == history::noDay
                                  ? QStringLiteral("Sessions")
                                  : QStringLiteral("Sessions du %1")
                                        .arg(locale.toString(history::dateOfDay(day),
                                                             QStringLiteral("dddd d MMMM yyyy"))));
            // A heading, not a choice.
            if (auto *model = qobject_cast<QStandardItemModel *>(m_period->model())) {
                model->item(m_period->count() - 1)->setEnabled(false);
            }
        }
        add({Period::EarlierSession, session});
    }
    // The same periods to compare with, after nothing and the previous period.
    using Kind = history::Comparison::Kind;
    m_compare->clear();
    const auto offer = [&](const QString &name, history::Comparison choice) {
        m_compare->addItem(
            name, QVariantList{int(choice.kind), int(choice.other.period), choice.other.session});
        // The other period is compared only for Kind::Other. For nothing or the previous period
        // the kind alone identifies the choice.
        if (choice.kind == m_comparison.kind &&
            (choice.kind != Kind::Other || (choice.other.period == m_comparison.other.period &&
                                            choice.other.session == m_comparison.other.session))) {
            m_compare->setCurrentIndex(m_compare->count() - 1);
        }
    };
    offer(QStringLiteral("Rien"), {});
    offer(QStringLiteral("La période précédente de même durée"), {Kind::Previous, {}});
    for (int i = 0; i < m_period->count(); ++i) {
        // Headings were added without data, which is how they are told from choices here. They are
        // copied as disabled items too, so both lists have the same sections.
        if (!m_period->itemData(i).isValid()) {
            m_compare->addItem(m_period->itemText(i));
            if (auto *model = qobject_cast<QStandardItemModel *>(m_compare->model())) {
                model->item(m_compare->count() - 1)->setEnabled(false);
            }
            continue;
        }
        const QList<QVariant> pair = m_period->itemData(i).toList();
        offer(m_period->itemText(i),
              {Kind::Other, {static_cast<Period>(pair.value(0).toInt()), pair.value(1).toUInt()}});
    }
}

// Writes m_report into the existing labels and charts; it makes no labels, so the lines must match
// those made by buildFigures and buildWhen. Everything is set again on each call, hidden columns
// included.
void FormStatistiques::showReport()
{
    const QLocale locale = history::statisticsLocale();
    const bool comparing = m_report.comparison.kind != history::Comparison::Kind::None;
    // Every attempt, or the first session, has no period before it: no column of nothing.
    const bool compared = comparing && m_report.compared.has_value();
    const QString otherName = history::comparedName(m_report, m_history, locale);
    for (std::size_t group = 0; group < std::size_t(groupKeys.size()); ++group) {
        // Group numbers run one ahead of byRange after the comparison: group 2 reads byRange[1]
        // and group 5 reads byRange[4].
        const history::Figures &f = group == comparedGroup ? m_report.comparedFigures
                                    : group == 0           ? m_report.byRange[0]
                                                           : m_report.byRange[group - 1];
        const QList<history::FigureLine> lines = history::figureLines(f, locale);
        // A range without attempts in the period takes no room; the comparison only when asked.
        const bool shown = group == 0 || (group == comparedGroup ? compared : f.attempts() > 0);
        const auto g = static_cast<qsizetype>(group);
        // Set before the loop below, which takes the heading's text into each cell's accessible
        // name.
        m_headings[g]->setText(group == comparedGroup ? otherName : groupName(group));
        m_headings[g]->setVisible(shown);
        for (int i = 0; i < lines.size(); ++i) {
            QLabel *value = m_values[g][i];
            QLabel *count = m_counts[g][i];
            value->setText(lines[i].value);
            count->setText(lines[i].n.isEmpty() ? QString() : u'(' + lines[i].n + u')');
            // Caption, value and n in one, as a screen reader says a cell it reaches.
            value->setAccessibleName(
                lines[i].label.trimmed() + QStringLiteral(", ") + m_headings[g]->text() +
                QStringLiteral(" : ") + lines[i].value +
                (lines[i].n.isEmpty() ? QString() : QStringLiteral(", n = ") + lines[i].n));
            // Hiding a column also takes it out of the arrow keys' path, since CellNavigator::next
            // passes over hidden cells.
            value->setVisible(shown);
            count->setVisible(shown);
        }
    }
    QString note = QStringLiteral("%1. Temps calculés sur les réactions de 100 ms et plus ; "
                                  "entre parenthèses, n. Historique : %2")
                       .arg(history::periodName(m_report.period, m_history, locale),
                            QDir::toNativeSeparators(m_setup.path));
    if (m_report.truncated) {
        note += u'\n' + history::truncatedNote();
    }
    if (m_report.skippedLines > 0) {
        note += QStringLiteral("\nLignes illisibles ignorées, dans tout le fichier : %1")
                    .arg(m_report.skippedLines);
    }
    if (m_report.setAside > 0) {
        note +=
            QStringLiteral("\nEssais écartés, dans tout le fichier : %1").arg(m_report.setAside);
    }
    // Told in the note rather than in a message box, because the report can still show this run's
    // attempts, which come from the recorder.
    if (m_history.error) {
        note += QStringLiteral("\nL'historique %1 ne peut pas être lu : %2")
                    .arg(QDir::toNativeSeparators(m_setup.path), *m_history.error);
    }
    m_note->setText(note);
    const QList<history::WhenLine> when = history::whenLines(m_report.when, locale);
    for (qsizetype row = 0; row < when.size(); ++row) {
        const history::WhenLine &line = when[row];
        const QStringList texts{line.median, line.lapseRate, line.n};
        const QStringList captions{QStringLiteral("Médiane"), QStringLiteral("Inattentions"),
                                   QStringLiteral("Réactions chronométrées")};
        for (qsizetype c = 0; c < texts.size(); ++c) {
            QLabel *cell = m_when[row][c];
            cell->setText(texts[c]);
            // The third cell is n itself, so only the first two have it added: a median is said
            // with its caption, its line and then the number of reactions behind it.
            cell->setAccessibleName(captions[c] + QStringLiteral(", ") + line.label +
                                    QStringLiteral(" : ") + texts[c] +
                                    (c < 2 ? QStringLiteral(", n = ") + line.n : QString()));
        }
    }
    // Depends on the comparison being asked for, not on its being found: when no period comes
    // before this one the column is hidden, yet this line stays to give what differenceWords says.
    m_difference->setVisible(comparing);
    m_difference->setText(QStringLiteral("Différence des médianes, %1 / %2 : %3")
                              .arg(history::periodName(m_report.period, m_history, locale),
                                   otherName, history::differenceWords(m_report.difference)) +
                          (m_report.overlapping
                               ? QStringLiteral(" (les deux périodes ont des essais en commun)")
                               : QString()));
    showSetAsideButtons();

    const QFont font = layoutFont();
    // A view releases its chart when given a new one without deleting it: ours to delete.
    QChart *oldHistogram = m_histogram->chart();
    m_histogram->setChart(histogramChart(m_report.histogram, font));
    delete oldHistogram;
    m_histogram->setAccessibleDescription(histogramSummary(m_report.histogram));
    m_histogram->setToolTip(m_histogram->accessibleDescription());
    m_histogram->viewport()->setAccessibleDescription(m_histogram->accessibleDescription());
    QChart *oldDaily = m_daily->chart();
    m_daily->setChart(dailyMedianChart(m_report.days, m_setup.today(), dayCount, font));
    delete oldDaily;
    m_daily->setAccessibleDescription(dailyMedianSummary(m_report.days, locale));
    m_daily->setToolTip(m_daily->accessibleDescription());
    m_daily->viewport()->setAccessibleDescription(m_daily->accessibleDescription());
}

// Called at the end of each change of report, so the texts follow the recorder after a mark.
// Without an attempt to act on, the first button stays visible but disabled, whereas the second
// disappears.
void FormStatistiques::showSetAsideButtons()
{
    // Each button names the attempt it acts on, so that a second click cannot take another
    // one unawares.
    const QLocale locale = history::statisticsLocale();
    const history::Attempt *last = m_setup.recorder ? m_setup.recorder->lastAttempt() : nullptr;
    m_setAside->setEnabled(last != nullptr);
    m_setAside->setText(
        last ? QStringLiteral("É&carter l'essai de %1").arg(history::attemptLabel(*last, locale))
             : QStringLiteral("É&carter le dernier essai"));
    const history::Attempt *back = m_setup.recorder ? m_setup.recorder->lastSetAside() : nullptr;
    m_restore->setVisible(back != nullptr);
    m_restore->setText(
        back ? QStringLiteral("&Rétablir l'essai de %1").arg(history::attemptLabel(*back, locale))
             : QStringLiteral("&Rétablir"));
}

void FormStatistiques::setAsideClick()
{
    markAttempt(&history::HistoryRecorder::lastAttempt, &history::HistoryRecorder::setAsideLast,
                QStringLiteral("écarté"));
}

void FormStatistiques::restoreClick()
{
    markAttempt(&history::HistoryRecorder::lastSetAside, &history::HistoryRecorder::restoreLast,
                QStringLiteral("rétabli"));
}

// The common part of setting aside and restoring. The two member pointers must go together: which
// has to return the attempt that mark is about to change, because the status line names the one
// and the recorder acts on the other.
void FormStatistiques::markAttempt(const history::Attempt *(history::HistoryRecorder::*which)()
                                       const,
                                   std::optional<QString> (history::HistoryRecorder::*mark)(),
                                   const QString &done)
{
    const history::Attempt *attempt = m_setup.recorder ? (m_setup.recorder->*which)() : nullptr;
    if (!attempt) {
        return;
    }
    // Named before the mark, which takes it out of (or back into) the list.
    const QString name = history::attemptLabel(*attempt, history::statisticsLocale());
    if (const std::optional<QString> failure = (m_setup.recorder->*mark)()) {
        MsgBox(*failure, this);
    }
    // Reads the history again with the mark in it, and through showReport also renames the two
    // buttons for the attempts that are now next.
    refresh();
    m_status->setText(QStringLiteral("Essai de %1 %2").arg(name, done));
    m_status->setToolTip(m_status->text());
}

void FormStatistiques::outputsClick()
{
    // Worked out when asked for, so that opening Statistiques costs nothing more. This run's
    // attempts are the recorder's, written or not: their devices too.
    if (m_report.period.period == history::Period::Session) {
        // For this run the figures come from the recorder's attempts and outputs, not from the
        // file, with the totals of all modes in byRange[0] passed along. Without a recorder the
        // list is empty.
        m_report.byOutput =
            m_setup.recorder
                ? history::figuresByOutput(sessionAttempts(), m_setup.recorder->sessionOutputs(),
                                           {}, &m_report.byRange[0])
                : std::vector<history::OutputFigures>();
    } else {
        m_report.byOutput = history::outputFiguresOf(m_history, m_report, m_setup.today());
    }
    // The figures of the period shown now: a window made earlier for another one goes.
    m_outputsWindow.unload();
    m_outputsWindow.show();
}

// Gives the test that says whether an attempt belongs to the period shown. Sessions are recognised
// by their identifier, other periods by a selection over days. Both lambdas capture copies and not
// this window, so a later change of report does not alter a filter already given out.
history::ExportFilter FormStatistiques::periodFilter() const
{
    using history::Period;
    const history::PeriodChoice period = m_report.period;
    if (period.period == Period::Session || period.period == Period::EarlierSession) {
        const QByteArray session =
            period.period == Period::Session
                ? (m_setup.recorder ? m_setup.recorder->session() : QByteArray())
                : (period.session < m_history.sessions.size() ? m_history.sessions[period.session]
                                                              : QByteArray());
        return [session](const history::Attempt &, QByteArrayView own) {
            // Without the first test, an empty identifier would match attempts that have none
            // themselves.
            return !session.isEmpty() && own == session;
        };
    }
    const history::Selection selection =
        history::selectionOf(period, m_setup.today(), m_history.sessionDays);
    return [selection](const history::Attempt &attempt, QByteArrayView) {
        return selection.takes(attempt);
    };
}

// Asks for a target, then exports from the history file itself rather than from m_history. For the
// whole history the period's name is left empty, so that askWhereToExport does not offer the same
// content twice.
void FormStatistiques::exportClick()
{
    const QString suggested = QDir::home().filePath(QStringLiteral("ubrin-test-essais.csv"));
    const bool everything = m_report.period.period == history::Period::All;
    const QString periodName =
        everything ? QString()
                   : history::periodName(m_report.period, m_history, history::statisticsLocale());
    const ExportRequest request = m_setup.exportTarget(this, suggested, periodName);
    // An empty path means that the user cancelled: nothing is written and the status line keeps
    // its text.
    if (request.path.isEmpty()) {
        return;
    }
    // exportTarget is supplied from outside through the setup, so a request for the period alone
    // counts only when the period is narrower than the whole history. In the other cases a
    // default-made filter is passed.
    const history::ExportFilter keep =
        request.periodOnly && !everything ? periodFilter() : history::ExportFilter();
    if (const auto failure =
            history::exportHistory(m_setup.path, request.path, request.form, keep)) {
        MsgBox(*failure, this);
        return;
    }
    m_status->setText(
        QStringLiteral("Exporté dans %1").arg(QDir::toNativeSeparators(request.path)));
    m_status->setToolTip(m_status->text());
}

// Uses the file dialog's list of types to ask two things at once: which attempts and in what form.
// There are two choices for the whole history, and two more when a period is named. The path comes
// back empty if the dialog is cancelled, which the caller must test.
FormStatistiques::ExportRequest FormStatistiques::askWhereToExport(QWidget *parent,
                                                                   const QString &suggested,
                                                                   const QString &periodName)
{
    struct Choice
    {
        QString filter;
        history::ExportForm form;
        bool periodOnly;
    };
    // Qt reads the pattern in brackets as the filter for file names, so it must stay at the end of
    // the text.
    const QString asIs = QStringLiteral(", tel quel (*.csv)");
    const QString french = QStringLiteral(", pour un tableur en français (*.csv)");
    // The whole file as it is first, as the export always was.
    QList<Choice> choices{
        {QStringLiteral("Tout l'historique") + asIs, history::ExportForm::AsIs, false},
        {QStringLiteral("Tout l'historique") + french, history::ExportForm::FrenchSpreadsheet,
         false}};
    if (!periodName.isEmpty()) {
        choices.append(
            {periodName + QStringLiteral(" seulement") + asIs, history::ExportForm::AsIs, true});
        choices.append({periodName + QStringLiteral(" seulement") + french,
                        history::ExportForm::FrenchSpreadsheet, true});
    }
    QStringList filters;
    for (const Choice &choice : choices) {
        filters.append(choice.filter);
    }
    // Goes in as the type selected at first and comes out as the one the user left selected.
    QString selected = filters.first();
    const QString path =
        QFileDialog::getSaveFileName(parent, QStringLiteral("Exporter l'historique"), suggested,
                                     filters.join(QStringLiteral(";;")), &selected);
    // The choice is found again by its text, so no two filters may read the same. A text that
    // matches none falls back to the first choice, the whole history as it is.
    const auto chosen = std::find_if(choices.begin(), choices.end(),
                                     [&](const Choice &c) { return c.filter == selected; });
    const Choice &choice = chosen != choices.end() ? *chosen : choices.first();
    return {path, choice.form, choice.periodOnly};
}

} // namespace ubrin
