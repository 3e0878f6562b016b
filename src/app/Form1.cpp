// SPDX-License-Identifier: GPL-3.0-or-later
#include "Form1.h"

#include "Announcer.h"
#include "AppPointer.h"
#include "BeepTone.h"
#include "Clock.h"
#include "DesignFonts.h"
#include "EventMoment.h"
#include "FocusReturn.h"
#include "KeyPress.h"
#include "MessageBox.h"
#include "ProgramEnd.h"
#include "ProgramIcon.h"
#include "RecordEntry.h"
#include "SetWindowPos.h"
#include "SpokenOutcomes.h"
#include "SteadyLook.h"
#include "SystemColors.h"
#include "ToneFile.h"
#include "ToneOutput.h"
#include "Twips.h"
#include "WindowActivation.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionMenuItem>
#include <QTimer>

namespace ubrin {

namespace {

// Builds the main window and stands between Qt and the reaction controller. Keys, mouse presses
// and timer ticks go in through handleKey, eventFilter and the timers' connections; the controller
// answers through the MainView methods, which change the label, the button, the menus and the
// timers. The wait range and the reduce option live in m_options, and the menu is only a picture
// of them, redrawn by syncOptionMenu. The constructor makes the controller, then the controls and
// menus, and runs Form_Load last because that starts the first round.
QWidget *makeLine(QWidget *parent, const QString &name, int y, const QColor &colour)
{
    auto *line = new QWidget(parent);
    line->setObjectName(name);
    // The width is a little more than the client area's 2985 twips, so the line is cut at the
    // right edge rather than stopping short of it. y is already in pixels: callers convert it.
    line->setGeometry(0, y, twips(3000), 1);
    // A plain child widget paints no background unless told to, and the background colour is all
    // there is of this line.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    return line;
}

/// Draws a one-pixel box over a widget, once the widget has painted itself.
class BorderPainter final : public QObject
{
public:
    // The watched widget is the parent, so it deletes its painter; callers need not keep the
    // pointer.
    BorderPainter(QWidget *widget, const QColor &colour) : QObject(widget), m_colour(colour)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) {
            return false;
        }
        // The widget's own painting first (its event(), which no filter sees again).
        watched->event(event);
        auto *widget = static_cast<QWidget *>(watched);
        // Opened only after the widget has painted, so the box lies on top, and only during a
        // paint event, when Qt allows painting on a widget.
        QPainter painter(widget);
        painter.setPen(m_colour);
        // A one-pixel outline reaches one pixel past the rectangle's size. For a widget of 100 by
        // 40, a rectangle of 99 by 39 covers columns 0 to 99 and rows 0 to 39; the full size would
        // lose the right and bottom sides.
        painter.drawRect(widget->rect().adjusted(0, 0, -1, -1));
        // True ends the event here. Otherwise the widget would paint a second time, over the box.
        return true;
    }

private:
    QColor m_colour;
};

/// A menu whose exclusive items keep the check mark of the classic menus, not a radio dot.
class CheckMarkMenu final : public QMenu
{
public:
    using QMenu::QMenu;

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override
    {
        QMenu::initStyleOption(option, action);
        if (option->checkType == QStyleOptionMenuItem::Exclusive) {
            option->checkType = QStyleOptionMenuItem::NonExclusive;
        }
    }
};

} // namespace

Form1::Form1(const Parts &parts)
    : m_parts(parts),
      m_records(m_parts.records(
          *this, [this] { return m_options.modeTest(); },
          [this](int rank, const ShownTexts &texts) { showRecordRow(rank, texts); }))
{
    m_announcer = new Announcer(this);
    m_spokenOutcomes = std::make_unique<SpokenOutcomes>(
        m_parts.observer, *m_announcer, [this] { return m_records.isRecordDialogVisible(); });
    m_controller = std::make_unique<ReactionController>(
        ReactionController::Collaborators{*this, m_parts.clock, m_parts.random, m_parts.tone,
                                          m_records, m_options, *m_spokenOutcomes});

    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf16(applicationTitle));
    // Fixed dialog frame: system menu and minimise, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(windowFont());
    if (!m_parts.restAtFirstTurn) {
        setWindowIcon(programIcon());
    }
    buildControls();
    buildMenus();
    // Disabled while a secondary window is open, the window keeps its look.
    keepLookWhenDisabled(*this);
    returnFocusFromDisabled(*this);
    // The client area's width, whatever width the menu bar would like: the engraved lines run
    // to the right edge.
    adjustSize();
    setFixedSize(twips(2985), menuBar()->heightForWidth(twips(2985)) + twips(1800));

    Form_Load();
}

// Defined here, where SpokenOutcomes is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
Form1::~Form1() = default;

void Form1::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(twips(2985), twips(1800));
    setCentralWidget(client);

    m_timerTempMax = new QTimer(this);
    m_timerTempMax->setObjectName(QStringLiteral("TimerTempMax"));
    m_timerTempMax->setInterval(ReactionController::timeoutTick);
    m_timerTempMax->setTimerType(Qt::PreciseTimer);
    connect(m_timerTempMax, &QTimer::timeout, this, [this] { m_controller->TimerTempMax_Timer(); });

    m_timerAntirebon = new QTimer(this);
    m_timerAntirebon->setObjectName(QStringLiteral("TimerAntirebon"));
    m_timerAntirebon->setInterval(ReactionController::debounceLength);
    m_timerAntirebon->setTimerType(Qt::PreciseTimer);
    connect(m_timerAntirebon, &QTimer::timeout, this,
            [this] { m_controller->TimerAntirebon_Timer(); });

    // Wakes the wait loop shortly before its deadline; its tick itself does nothing.
    m_wakeTimer = new QTimer(this);
    m_wakeTimer->setSingleShot(true);
    m_wakeTimer->setTimerType(Qt::PreciseTimer);
    connect(m_wakeTimer, &QTimer::timeout, this, [] {});

    m_frame1 = new QGroupBox(client);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setGeometry(twipsRect(120, 120, 2775, 855));
    m_frame1->setFocusPolicy(Qt::NoFocus);

    m_label2 = new QLabel(QStringLiteral("Seconde(s)"), m_frame1);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setGeometry(twipsRect(1080, 285, 1575, 375));
    m_label2->setAlignment(Qt::AlignCenter);
    m_label2->setFont(msSansSerif(13.5));

    m_label1 = new QLabel(QStringLiteral("Chrono 1/1000"), m_frame1);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(twipsRect(120, 240, 855, 495));
    m_label1->setAlignment(Qt::AlignCenter);
    m_label1->setWordWrap(true);
    m_label1->setAutoFillBackground(true);
    QPalette timePalette = m_label1->palette();
    timePalette.setColor(QPalette::Window, palette().color(QPalette::ButtonText));
    timePalette.setColor(QPalette::WindowText, QColor(0, 192, 0));
    m_label1->setPalette(timePalette);
    // A label draws its own frame in its text colour: the single-line border is drawn over the
    // label, in the system's border colour, by the label's paint filter. Not a child frame: a
    // screen reader would read it as a "frame" inside the time.
    m_label1->setContentsMargins(1, 1, 1, 1);
    new BorderPainter(m_label1, colorWindowFrame());

    m_command1 = new QPushButton(QStringLiteral("Start"), client);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(twipsRect(120, 1080, 2775, 615));
    m_command1->setFocusPolicy(Qt::StrongFocus);
    m_command1->setAutoDefault(false);
    m_command1->installEventFilter(this);
    // Keys and the mouse never reach the button's own press (see eventFilter): only a screen
    // reader's Press action does, and it starts or stops a test as a press on the button.
    connect(m_command1, &QPushButton::pressed, this,
            [this] { m_controller->Command1_MouseDown(m_parts.clock.now()); });
    m_command1->setFocus();

    makeLine(client, QStringLiteral("Line2"), twips(12), colorWindow());
    makeLine(client, QStringLiteral("Line1"), 0, colorInactiveCaption());
}

void Form1::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));

    m_menuoption = bar->addMenu(QStringLiteral("&Option"));
    m_menuoption->setObjectName(QStringLiteral("menuoption"));
    m_optionexpliq = new CheckMarkMenu(QStringLiteral("Temps aléatoire compris entre 1 seconde et"),
                                       m_menuoption);
    m_menuoption->addMenu(m_optionexpliq);
    m_optionexpliq->setObjectName(QStringLiteral("optionexpliq"));

    // One range is chosen at a time: the group moves the check mark, the options say which.
    m_rangeItems = new QActionGroup(this);
    m_rangeItems->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    const auto addRange = [this](const QString &name, const QString &caption,
                                 WaitRangeOptions::Range range, auto handler) {
        QAction *action = m_optionexpliq->addAction(caption);
        action->setObjectName(name);
        action->setCheckable(true);
        action->setData(static_cast<int>(range));
        m_rangeItems->addAction(action);
        connect(action, &QAction::triggered, this, [this, handler] {
            (m_options.*handler)();
            syncOptionMenu();
        });
    };
    using Range = WaitRangeOptions::Range;
    addRange(QStringLiteral("option12s"), QStringLiteral("12 secondes"), Range::Seconds12,
             &WaitRangeOptions::option12s_Click);
    addRange(QStringLiteral("option5mn"), QStringLiteral(" 5 minutes"), Range::Minutes5,
             &WaitRangeOptions::option5mn_Click);
    addRange(QStringLiteral("option1h"), QStringLiteral(" 1 heure"), Range::Hour1,
             &WaitRangeOptions::option1h_Click);
    addRange(QStringLiteral("option6h"), QStringLiteral(" 6 heures"), Range::Hours6,
             &WaitRangeOptions::option6h_Click);
    m_menuoption->addSeparator()->setObjectName(QStringLiteral("optionsepar"));
    m_optionredui = m_menuoption->addAction(QStringLiteral("Réduire fenêtre"));
    m_optionredui->setObjectName(QStringLiteral("optionredui"));
    m_optionredui->setCheckable(true);
    connect(m_optionredui, &QAction::triggered, this, [this] {
        m_options.optionredui_Click();
        syncOptionMenu();
    });
    if (m_parts.corrections) {
        addOutputItems();
    }

    m_record = bar->addAction(QStringLiteral("&Records"));
    m_record->setObjectName(QStringLiteral("Record"));
    connect(m_record, &QAction::triggered, this, [this] { Record_Click(); });

    m_statistiquesAction = bar->addAction(QStringLiteral("&Statistiques"));
    m_statistiquesAction->setObjectName(QStringLiteral("statistiques"));
    connect(m_statistiquesAction, &QAction::triggered, this, [this] { statistiques_Click(); });

    m_intero = bar->addMenu(QStringLiteral("&?"));
    m_intero->setObjectName(QStringLiteral("intero"));
    m_aide = m_intero->addAction(QStringLiteral("&Aide "));
    m_aide->setObjectName(QStringLiteral("aide"));
    connect(m_aide, &QAction::triggered, this, [this] { aide_Click(); });
    m_intero->addSeparator()->setObjectName(QStringLiteral("separ1"));
    m_aPropos = m_intero->addAction(QStringLiteral("à &Propos"));
    m_aPropos->setObjectName(QStringLiteral("a_propos"));
    connect(m_aPropos, &QAction::triggered, this, [this] { a_propos_Click(); });

    syncOptionMenu();
}

void Form1::addOutputItems()
{
    m_menuoption->addSeparator()->setObjectName(QStringLiteral("sortieSepar"));
    QAction *shown = m_menuoption->addAction(QStringLiteral("&Sortie son…"));
    shown->setObjectName(QStringLiteral("sortieSon"));
    connect(shown, &QAction::triggered, this, [this] { m_sortieSon.show(); });
    QAction *calibrate = m_menuoption->addAction(QStringLiteral("&Calibrer la sortie son…"));
    calibrate->setObjectName(QStringLiteral("calibrerSortie"));
    connect(calibrate, &QAction::triggered, this, [this] { m_sortieSon.show().calibrate(); });
    QAction *forget = m_menuoption->addAction(QStringLiteral("O&ublier la correction"));
    forget->setObjectName(QStringLiteral("oublierCorrection"));
    connect(forget, &QAction::triggered, this, [this] { m_sortieSon.show().forget(); });
}

void Form1::syncOptionMenu()
{
    for (QAction *item : m_rangeItems->actions()) {
        if (m_options.isChecked(static_cast<WaitRangeOptions::Range>(item->data().toInt()))) {
            item->setChecked(true);
        }
    }
    m_optionredui->setEnabled(m_options.isReduceEnabled());
    m_optionredui->setChecked(m_options.isReduceChecked());
}

void Form1::Form_Load()
{
    makeTopmost(this);
    if (const auto failure = Constuction_Sound(toneFrequencyHz, toneSamples)) {
        MsgBox(*failure);
        endProgramNow(1);
    }
    m_parts.tone.toneFileBuilt(QString::fromUtf16(toneFileName));
    m_options.setStartValues();
    // The records' load is the restart's last step; the rest leaves the window as it was built.
    if (m_parts.restAtFirstTurn) {
        QTimer::singleShot(0, this, [this] {
            // Decoding the pictures loads the image plugins' list: a frame shown without the
            // icon for a moment is redrawn with it.
            setWindowIcon(programIcon());
            m_controller->restart();
        });
    } else {
        m_controller->restart();
    }
}

void Form1::Form_Unload()
{
    // Must come before endProgramNow(), as the file would otherwise stay on the disk.
    deleteToneFile();
    endProgramNow(0);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // A disabled window takes no input, its close button included: the open secondary window
    // has to be closed first.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
    // Closing this window ends the program itself, rather than leaving that to Qt when the last
    // window closes.
    Form_Unload();
}

TimePoint Form1::momentOf(const QInputEvent *event) const
{
    // Read first, so the work below adds nothing to the time when the stamp is not used.
    const TimePoint handled = m_parts.clock.now();
    // X11 stamps input in milliseconds of the monotonic clock; other platforms' stamps are of
    // clocks we cannot tell.
    static const bool platformStampsOnMonotonic =
        QGuiApplication::platformName() == QLatin1String("xcb");
    // A value given in the parts wins over the platform's name: false yields the handling time
    // even on xcb.
    const bool stampsOnMonotonic = m_parts.inputStampsMonotonic.value_or(platformStampsOnMonotonic);
    // X11 time stamps are 32 bits of milliseconds, which start again from 0 after about 49.7 days.
    // The cast keeps that width, and eventMoment gets the full clock reading beside it.
    return stampsOnMonotonic ? eventMoment(handled, std::uint32_t(event->timestamp())) : handled;
}

// Returns true when the key is dealt with and must go no further. For "a", Form_KeyDown gets 65,
// then Form_KeyPress gets the moment of the press, and the result is true. F1 goes to
// Form_KeyDown, but has no text and returns false. Enter gives Form_KeyDown 0 and returns true
// with no Form_KeyPress.
bool Form1::handleKey(QKeyEvent *event)
{
    // A disabled window takes no keys, whatever widget the toolkit still hands them to.
    if (!isEnabled()) {
        return true;
    }
    // Taken before Form_KeyDown, so the time that call needs is not counted in the moment passed
    // to Form_KeyPress.
    const TimePoint pressedAt = momentOf(event);
    m_controller->Form_KeyDown(virtualKeyOf(event->key()));
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Alt+letter chooses a menu; it types no character.
    const bool alt = event->modifiers().testFlag(Qt::AltModifier);
    if (enter || alt || !typesCharacter(event->key(), event->modifiers(), event->text())) {
        return enter;
    }
    m_controller->Form_KeyPress(pressedAt);
    return true;
}

// Takes the keys that arrive at the window itself, for instance when the button is disabled and
// cannot hold the focus. What handleKey does not want goes on to Qt.
void Form1::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event)) {
        QMainWindow::keyPressEvent(event);
    }
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_command1) {
        switch (event->type()) {
        case QEvent::KeyPress:
            return handleKey(static_cast<QKeyEvent *>(event));
        case QEvent::KeyRelease:
            // The button would click on the release of Space; its click is not ours.
            return !static_cast<QKeyEvent *>(event)->text().isEmpty();
        case QEvent::MouseButtonPress:
        // Qt reports the second press of a quick pair as a double click in place of a press;
        // without this case that press would be lost.
        case QEvent::MouseButtonDblClick:
            // An event filter sees mouse events even for a disabled button, so the test has to be
            // made here.
            if (m_command1->isEnabled()) {
                m_controller->Command1_MouseDown(momentOf(static_cast<QInputEvent *>(event)));
            }
            // Keeping the press from the button also keeps its pressed signal from firing, which
            // would call Command1_MouseDown a second time.
            return true;
        case QEvent::MouseButtonRelease:
            return true;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::setStartCaption(const QString &caption)
{
    m_command1->setText(caption);
}

void Form1::setStartEnabled(bool enabled)
{
    m_command1->setEnabled(enabled);
    // Under the name dialog the whole window is disabled, so the button's own enabling changes
    // nothing Qt would repaint for; it must still stop looking greyed.
    m_command1->update();
    if (enabled) {
        // The only control that takes the focus gets it back.
        m_command1->setFocus();
    }
}

bool Form1::isStartEnabled() const
{
    return m_command1->isEnabled();
}

void Form1::setTimeCaption(const QString &caption)
{
    m_label1->setText(caption);
}

void Form1::setTimeFontSize(int points)
{
    // Starts from the label's present font, so only the size changes.
    QFont font = m_label1->font();
    font.setPointSize(points);
    m_label1->setFont(font);
}

// Records and Statistics are plain actions; the other two are menus, whose entry on the bar is
// their menuAction(). The items inside keep their own enabled state, so isReduceItemEnabled() is
// unaffected.
void Form1::setTopMenusEnabled(bool enabled)
{
    m_record->setEnabled(enabled);
    m_statistiquesAction->setEnabled(enabled);
    m_intero->menuAction()->setEnabled(enabled);
    m_menuoption->menuAction()->setEnabled(enabled);
}

bool Form1::isRecordsMenuEnabled() const
{
    return m_record->isEnabled();
}

bool Form1::isReduceItemEnabled() const
{
    return m_optionredui->isEnabled();
}

bool Form1::isReduceItemChecked() const
{
    return m_optionredui->isChecked();
}

void Form1::minimizeWindow()
{
    showMinimized();
}

void Form1::restoreWindow()
{
    // Called as the beep comes: nothing may be spoken over it, the restore's news included.
    SpokenOutcomes::beepComing();
    // A window that is not minimised is left as it is, without being activated.
    if (isMinimized()) {
        // Asked now, done a round trip later: the beep is not kept waiting for the server.
        restoreAndActivate(*this);
    }
}

void Form1::setHourglass(bool hourglass)
{
    setAppPointer(hourglass ? AppPointer::Hourglass : AppPointer::Default);
}

void Form1::showMessage(const QString &text)
{
    MsgBox(text, this);
}

void Form1::startTimeoutTimer()
{
    // Starting a timer that already runs begins its interval again from zero.
    m_timerTempMax->start();
}

void Form1::stopTimeoutTimer()
{
    m_timerTempMax->stop();
}

void Form1::startDebounceTimer()
{
    m_timerAntirebon->start();
}

void Form1::stopDebounceTimer()
{
    m_timerAntirebon->stop();
}

// Runs pending events and, given a future wakeAt, first sleeps until an event or that moment
// comes. It may return early, on any event, so a caller waiting for a deadline has to check the
// clock and call again. Without wakeAt it does not sleep.
void Form1::letEventsRun(std::optional<TimePoint> wakeAt)
{
    if (wakeAt) {
        // The cast cuts towards zero, so the wake-up is set before the deadline, not after: 2.7 ms
        // left gives 2 ms. With 0.9 ms left the delay is 0, and the call returns without sleeping.
        const auto delay =
            std::chrono::duration_cast<std::chrono::milliseconds>(*wakeAt - m_parts.clock.now());
        if (delay.count() > 0) {
            m_wakeTimer->start(static_cast<int>(delay.count()));
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            // Another event may have ended the wait; the timer is stopped so that it does not wake
            // a later one.
            m_wakeTimer->stop();
        }
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Form1::aff_aide()
{
    FormAffRecor &window = m_affRecor.get();
    // The records window shows the help as well. Its content is chosen before it is activated, so
    // it does not come forward with the previous one.
    window.aff_aide();
    LazyWindow<FormAffRecor>::activate(window);
}

void Form1::showRecordRow(int rank, const ShownTexts &texts)
{
    // Not built for this: the window is given the rows each time it opens (Record_Click), so a
    // start builds no window it does not show.
    if (FormAffRecor *window = m_affRecor.loaded()) {
        window->setRow(rank, texts.time, texts.name, texts.date, texts.mode);
    }
}

void Form1::Record_Click()
{
    FormAffRecor &window = m_affRecor.get();
    m_records.record_Valeur();
    window.showRecords();
    LazyWindow<FormAffRecor>::activate(window);
}

void Form1::aide_Click()
{
    aff_aide();
}

void Form1::a_propos_Click()
{
    m_about.show();
}

void Form1::statistiques_Click()
{
    m_statistiques.show();
}

} // namespace ubrin
