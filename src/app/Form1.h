// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FormAbout.h"
#include "FormAffRecor.h"
#include "FormSortieSon.h"
#include "FormStatistiques.h"
#include "LazyWindow.h"
#include "MainView.h"
#include "ReactionController.h"
#include "ReactionObserver.h"
#include "RecordsFile.h"
#include "WaitRangeOptions.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QGroupBox;
class QInputEvent;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace ubrin {

class Announcer;
class SpokenOutcomes;
class RandomSource;
struct ShownTexts;
class RecordEntry;
class Clock;
class ToneOutput;

/// The main window: time display, Start button, menus, the reaction test's timers (time-out,
/// debounce, and the wake-up of the wait), start-up and shutdown.
class Form1 final : public QMainWindow, public MainView
{
    Q_OBJECT
public:
    /// What the window works with, built before it (see ProgramParts) and outliving it.
    struct Parts
    {
        const Clock &clock;
        RandomSource &random;
        ToneOutput &tone;
        /// Builds the records for this window from what they need of it: the widget that the
        /// name dialog disables and places itself from, the mode text stored with a new record,
        /// and the sink of the shown texts. Called once, while the window is built; the records
        /// outlive the window.
        std::function<RecordEntry &(QWidget &window, std::function<QString()> modeTest,
                                    RecordsFile::ShownTextsSink showTexts)>
            records;
        /// Told of each step of a reaction and of each attempt's end; by default nobody is.
        ReactionObserver &observer = noReactionObserver();
        /// The history the statistics window reads.
        QString historyPath;
        /// Keeps this run's attempts for the statistics window; null for no session.
        history::HistoryRecorder *history = nullptr;
        /// Whether input events are stamped on the monotonic clock, as X11 stamps them; empty
        /// for what the window system says.
        std::optional<bool> inputStampsMonotonic = {};
        /// Each output device's correction, for the "Sortie son" window; null leaves the window
        /// and its items out of the Option menu.
        OutputCorrections *corrections = nullptr;
        /// Whether what the window's first paint does not need waits for the event loop's first
        /// turn, as the program's own start does: the icon its frame shows, and the records'
        /// load (on a first start: the default entries written), which must come before any
        /// input reaches the window, as that turn does.
        bool restAtFirstTurn = false;
    };

    explicit Form1(const Parts &parts);
    ~Form1() override;

    ReactionController &controller() { return *m_controller; }
    RecordEntry &records() { return m_records; }
    LazyWindow<FormAffRecor> &recordsWindow() { return m_affRecor; }
    LazyWindow<FormAbout> &aboutWindow() { return m_about; }
    LazyWindow<FormStatistiques> &statisticsWindow() { return m_statistiques; }
    LazyWindow<FormSortieSon> &outputWindow() { return m_sortieSon; }
    const WaitRangeOptions &options() const { return m_options; }

    // MainView
    void setStartCaption(const QString &caption) override;
    void setStartEnabled(bool enabled) override;
    bool isStartEnabled() const override;
    void setTimeCaption(const QString &caption) override;
    void setTimeFontSize(int points) override;
    void setTopMenusEnabled(bool enabled) override;
    bool isRecordsMenuEnabled() const override;
    bool isReduceItemEnabled() const override;
    bool isReduceItemChecked() const override;
    void minimizeWindow() override;
    void restoreWindow() override;
    void setHourglass(bool hourglass) override;
    void showMessage(const QString &text) override;
    void startTimeoutTimer() override;
    void stopTimeoutTimer() override;
    void startDebounceTimer() override;
    void stopDebounceTimer() override;
    void letEventsRun(std::optional<TimePoint> wakeAt) override;
    void aff_aide() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void syncOptionMenu();
    /// The Option menu's items of the "Sortie son" window.
    void addOutputItems();
    void Form_Load();
    void Form_Unload();
    /// Key preview: every key reaches the window before the Start button.
    bool handleKey(QKeyEvent *event);
    /// When a key or button press happened: see eventMoment.
    TimePoint momentOf(const QInputEvent *event) const;

    /// record_Valeur's texts for one rank, into the records window's labels.
    void showRecordRow(int rank, const ShownTexts &texts);
    void Record_Click();
    void aide_Click();
    void a_propos_Click();
    void statistiques_Click();

    Parts m_parts;
    RecordEntry &m_records;

    /// The records window, the About window and the statistics window keep no Qt parent:
    /// disabling the main window would disable them too.
    LazyWindow<FormAffRecor> m_affRecor{[this] { return new FormAffRecor(this); }};
    LazyWindow<FormAbout> m_about{[this] { return new FormAbout(this); }};
    LazyWindow<FormStatistiques> m_statistiques{[this] {
        return new FormStatistiques(this,
                                    {.path = m_parts.historyPath, .recorder = m_parts.history});
    }};
    LazyWindow<FormSortieSon> m_sortieSon{[this] {
        return new FormSortieSon(
            this, m_parts.tone, *m_parts.corrections,
            calibrationPlanFor(m_parts.tone, QString::fromUtf16(toneFileName)));
    }};
    WaitRangeOptions m_options;
    /// Has the screen reader say a short text, through a notification of no size.
    Announcer *m_announcer = nullptr;
    /// Says each outcome through the announcer; the controller's observer, ahead of the parts'.
    std::unique_ptr<SpokenOutcomes> m_spokenOutcomes;
    std::unique_ptr<ReactionController> m_controller;

    QGroupBox *m_frame1 = nullptr;
    QLabel *m_label1 = nullptr;
    QLabel *m_label2 = nullptr;
    QPushButton *m_command1 = nullptr;
    QTimer *m_timerTempMax = nullptr;
    QTimer *m_timerAntirebon = nullptr;
    QTimer *m_wakeTimer = nullptr;

    QMenu *m_menuoption = nullptr;
    QMenu *m_optionexpliq = nullptr;
    /// The four wait ranges, one checked at a time.
    QActionGroup *m_rangeItems = nullptr;
    QAction *m_optionredui = nullptr;
    QAction *m_record = nullptr;
    QAction *m_statistiquesAction = nullptr;
    QMenu *m_intero = nullptr;
    QAction *m_aide = nullptr;
    QAction *m_aPropos = nullptr;
};

} // namespace ubrin
