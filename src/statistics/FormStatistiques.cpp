#include "FormStatistiques.h"

#include "DesignFonts.h"
#include "HistoryExport.h"
#include "HistoryReader.h"
#include "MessageBox.h"
#include "ProgramIcon.h"
#include "SetWindowPos.h"
#include "StatisticsCharts.h"

#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace ubrin {

namespace {

const QString caption = QStringLiteral("Statistiques : Ubrin Test");
constexpr int dayCount = 90;
constexpr int windowWidth = 600;
constexpr int windowHeight = 700;
constexpr int chartHeight = 220;

QFont layoutFont(bool bold = false)
{
    QFont font = msSansSerif(8.25);
    font.setBold(bold);
    return font;
}

} // namespace

FormStatistiques::FormStatistiques(QWidget *mainWindow, Setup setup)
    : FormWindow(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_mainWindow(mainWindow), m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("FormStatistiques"));
    // Owned by the main window, as a dialog, so that a click on the disabled main window cannot
    // bury it (X11 names the owner of dialogs and tool windows only).
    setOwner(mainWindow);
    centreOnFirstShow(mainWindow);
    setWindowTitle(caption);
    setWindowIcon(programIcon());
    setFont(layoutFont());
    setFixedSize(windowWidth, windowHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    buildFigures();
    buildCharts();
    buildButtons();
}

void FormStatistiques::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    FormWindow::keyPressEvent(event);
}

void FormStatistiques::buildFigures()
{
    auto *box = new QGroupBox(QStringLiteral("Chiffres"), this);
    box->setObjectName(QStringLiteral("figures"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(1);
    const auto header = [box](const QString &text) {
        auto *label = new QLabel(text, box);
        label->setFont(layoutFont(true));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    grid->addWidget(header(QStringLiteral("Cette session")), 0, 1);
    grid->addWidget(header(QStringLiteral("Tous les essais")), 0, 2);
    const QList<history::FigureLine> lines = history::figureLines({}, QLocale());
    for (int row = 0; row < lines.size(); ++row) {
        const history::FigureLine &line = lines[row];
        grid->addWidget(new QLabel(line.label, box), row + 1, 0);
        const auto value = [&](const QString &prefix) {
            auto *label = new QLabel(box);
            label->setObjectName(prefix + line.key);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            return label;
        };
        QLabel *session = value(QStringLiteral("session_"));
        QLabel *all = value(QStringLiteral("all_"));
        grid->addWidget(session, row + 1, 1);
        grid->addWidget(all, row + 1, 2);
        m_sessionValues.append(session);
        m_allValues.append(all);
    }
    grid->setColumnStretch(0, 1);
    m_note = new QLabel(box);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setWordWrap(true);
    grid->addWidget(m_note, static_cast<int>(lines.size()) + 1, 0, 1, 3);
    layout()->addWidget(box);
}

void FormStatistiques::buildCharts()
{
    const auto view = [this](const QString &name) {
        auto *chartView = new QChartView(this);
        chartView->setObjectName(name);
        chartView->setRenderHint(QPainter::Antialiasing);
        chartView->setFixedHeight(chartHeight);
        layout()->addWidget(chartView);
        return chartView;
    };
    m_histogram = view(QStringLiteral("histogramme"));
    m_daily = view(QStringLiteral("medianeParJour"));
}

void FormStatistiques::buildButtons()
{
    auto *row = new QHBoxLayout;
    m_export = new QPushButton(QStringLiteral("Exporter…"), this);
    m_export->setObjectName(QStringLiteral("exporter"));
    m_export->setAutoDefault(false);
    connect(m_export, &QPushButton::clicked, this, &FormStatistiques::exportClick);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QWidget::close);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    row->addWidget(m_export);
    row->addWidget(m_status, 1);
    row->addWidget(m_ok);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    m_ok->setFocus();
}

void FormStatistiques::Form_Load()
{
    if (m_mainWindow) {
        m_mainWindow->setEnabled(false);
    }
    makeTopmost(this);
    refresh();
}

void FormStatistiques::Form_Unload()
{
    if (m_mainWindow) {
        m_mainWindow->setEnabled(true);
    }
}

void FormStatistiques::refresh()
{
    const history::History read = history::readHistory(m_setup.path);
    m_report = history::reportOf(read, m_setup.sessionStartMs, m_setup.today());
    showReport();
    if (read.error) {
        m_note->setText(QStringLiteral("L'historique %1 ne peut pas être lu : %2")
                            .arg(QDir::toNativeSeparators(m_setup.path), *read.error));
    }
}

void FormStatistiques::showReport()
{
    const QLocale locale;
    const QList<history::FigureLine> session = history::figureLines(m_report.session, locale);
    const QList<history::FigureLine> all = history::figureLines(m_report.all, locale);
    for (int i = 0; i < session.size(); ++i) {
        m_sessionValues[i]->setText(session[i].value);
        m_allValues[i]->setText(all[i].value);
    }
    QString note = QStringLiteral("Temps calculés sur les réactions de 100 ms et plus. "
                                  "Historique : %1")
                       .arg(QDir::toNativeSeparators(m_setup.path));
    if (m_report.skippedLines > 0) {
        note += QStringLiteral("\nLignes illisibles ignorées : %1").arg(m_report.skippedLines);
    }
    m_note->setText(note);

    const QFont font = layoutFont();
    // The views own their charts: setting a new one deletes the one before.
    QChart *oldHistogram = m_histogram->chart();
    m_histogram->setChart(histogramChart(m_report.histogram, font));
    delete oldHistogram;
    QChart *oldDaily = m_daily->chart();
    m_daily->setChart(dailyMedianChart(m_report.days, m_setup.today(), dayCount, font));
    delete oldDaily;
}

void FormStatistiques::exportClick()
{
    const QString suggested = QDir::home().filePath(QStringLiteral("ubrin-test-essais.csv"));
    const QString target = m_setup.exportTarget(this, suggested);
    if (target.isEmpty()) {
        return;
    }
    if (const auto failure = history::exportHistory(m_setup.path, target)) {
        MsgBox(*failure, this);
        return;
    }
    m_status->setText(QStringLiteral("Exporté dans %1").arg(QDir::toNativeSeparators(target)));
}

QString FormStatistiques::askWhereToExport(QWidget *parent, const QString &suggested)
{
    return QFileDialog::getSaveFileName(
        parent, QStringLiteral("Exporter l'historique"), suggested,
        QStringLiteral("Fichiers CSV (*.csv);;Tous les fichiers (*)"));
}

} // namespace ubrin
