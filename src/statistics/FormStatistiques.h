// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FormSortiesStatistiques.h"
#include "FormWindow.h"
#include "HistoryExport.h"
#include "LazyWindow.h"
#include "StatsReport.h"

#include <QPointer>

#include <functional>

class QChartView;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace ubrin {

class Announcer;

namespace history {
class HistoryRecorder;
}

/// The statistics window: the figures of a period (this session, today, the last days, every
/// attempt, an earlier session), for all modes and for each wait range, the histogram of
/// reaction times and the daily medians, the figures by moment (and, in a window of its own, by
/// output device), setting aside the last attempt, and the export of the history. The main window
/// stays disabled while it is loaded.
class FormStatistiques : public FormWindow
{
    Q_OBJECT
public:
    /// Where and how to export: the whole file or the period shown, as it is or for a French
    /// spreadsheet. An empty path cancels.
    struct ExportRequest
    {
        QString path;
        history::ExportForm form = history::ExportForm::AsIs;
        bool periodOnly = false;
    };
    /// Asks where to save the export and in which form, suggesting a name; periodName is the
    /// period shown, empty when it is every attempt.
    using ExportTarget = std::function<ExportRequest(QWidget *parent, const QString &suggested,
                                                     const QString &periodName)>;

    struct Setup
    {
        /// The history file.
        QString path;
        /// This run's attempts and the way to set one aside; null for none (no session).
        history::HistoryRecorder *recorder = nullptr;
        /// Today, as days since 1970-01-01, where the program runs.
        std::function<qint64()> today = history::localToday;
        ExportTarget exportTarget = askWhereToExport;
    };

    /// mainWindow is disabled while this window is loaded and the window it is centred on.
    FormStatistiques(QWidget *mainWindow, Setup setup);

    void Form_Load() override;
    void Form_Unload() override;

    /// Reads the history again and shows what it says for the period chosen.
    void refresh();
    /// Shows the figures of another period, without reading the file again.
    void choosePeriod(history::PeriodChoice period);
    /// Sets the period beside another (or nothing), without reading the file again.
    void compareWith(history::Comparison comparison);
    /// "Exporter…": asks for a file and a form, then copies the history (or the lines of the
    /// period shown) there, atomically.
    void exportClick();
    /// "Écarter l'essai de …": sets aside this session's last attempt, the one it names.
    void setAsideClick();
    /// "Rétablir l'essai de …": brings back the last attempt set aside.
    void restoreClick();
    /// "Par sortie son…": the figures of the period shown for each output device, in a window
    /// over this one.
    void outputsClick();
    /// That window, when it is loaded; null otherwise.
    FormSortiesStatistiques *outputsWindow()
    {
        return m_outputsWindow.isLoaded() ? &m_outputsWindow.get() : nullptr;
    }

    const history::StatsReport &report() const { return m_report; }

    /// The save dialog of the toolkit.
    static ExportRequest askWhereToExport(QWidget *parent, const QString &suggested,
                                          const QString &periodName);

private:
    void buildChoices();
    void buildFigures(QWidget *content);
    void buildWhen(QWidget *content);
    void buildCharts(QWidget *content);
    void buildButtons();
    void fitToScreen();
    void fillPeriods();
    void showReport();
    void showSetAsideButtons();
    /// Sets aside or restores the attempt which names, with mark, and says so as done.
    void markAttempt(const history::Attempt *(history::HistoryRecorder::*which)() const,
                     std::optional<QString> (history::HistoryRecorder::*mark)(),
                     const QString &done);
    std::span<const history::Attempt> sessionAttempts() const;
    /// The lines of the period shown, for its export.
    history::ExportFilter periodFilter() const;

    QPointer<QWidget> m_mainWindow;
    Setup m_setup;
    history::History m_history;
    history::StatsReport m_report;
    history::Comparison m_comparison;
    QComboBox *m_period = nullptr;
    QComboBox *m_compare = nullptr;
    Announcer *m_announcer = nullptr;
    QLabel *m_difference = nullptr;
    QScrollArea *m_scroll = nullptr;
    QGridLayout *m_grid = nullptr;
    /// Per group (all modes, then each range): its heading, its values and their n.
    QList<QLabel *> m_headings;
    QList<QList<QLabel *>> m_values;
    QList<QList<QLabel *>> m_counts;
    /// Per band of hours, then per weekday: its median, lapse rate and n.
    QList<QList<QLabel *>> m_when;
    QLabel *m_note = nullptr;
    QLabel *m_methods = nullptr;
    QChartView *m_histogram = nullptr;
    QChartView *m_daily = nullptr;
    QPushButton *m_setAside = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_outputs = nullptr;
    /// Made when opened, with the figures of the period then shown.
    LazyWindow<FormSortiesStatistiques> m_outputsWindow;
    QPushButton *m_ok = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace ubrin
