#pragma once

#include "FormWindow.h"
#include "StatsReport.h"

#include <QPointer>

#include <functional>

class QChartView;
class QLabel;
class QPushButton;

namespace ubrin {

/// The statistics window: the figures of this session and of every attempt kept, the histogram
/// of reaction times and the daily medians, and the export of the history. The main window stays
/// disabled while it is loaded.
class FormStatistiques : public FormWindow
{
    Q_OBJECT
public:
    /// Asks where to save the export, suggesting a name; an empty answer cancels.
    using ExportTarget = std::function<QString(QWidget *parent, const QString &suggested)>;

    struct Setup
    {
        /// The history file.
        QString path;
        /// When the program started, in UTC milliseconds: the session's attempts end later.
        qint64 sessionStartMs = 0;
        /// Today, as days since 1970-01-01, where the program runs.
        std::function<qint64()> today = history::localToday;
        ExportTarget exportTarget = askWhereToExport;
    };

    /// mainWindow is disabled while this window is loaded and the window it is centred on.
    FormStatistiques(QWidget *mainWindow, Setup setup);

    void Form_Load() override;
    void Form_Unload() override;

    /// Reads the history again and shows what it says.
    void refresh();
    /// "Exporter…": asks for a file, then copies the history there, atomically.
    void exportClick();

    const history::StatsReport &report() const { return m_report; }

    /// The save dialog of the toolkit.
    static QString askWhereToExport(QWidget *parent, const QString &suggested);

protected:
    /// Escape closes the window, as OK does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildFigures();
    void buildCharts();
    void buildButtons();
    void showReport();

    QPointer<QWidget> m_mainWindow;
    Setup m_setup;
    history::StatsReport m_report;
    QList<QLabel *> m_sessionValues;
    QList<QLabel *> m_allValues;
    QLabel *m_note = nullptr;
    QChartView *m_histogram = nullptr;
    QChartView *m_daily = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_ok = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace ubrin
