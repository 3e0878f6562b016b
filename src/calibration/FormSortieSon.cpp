// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormSortieSon.h"

#include "Announcer.h"
#include "SetWindowPos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

namespace ubrin {

namespace {

// Shows the output in use, its reported delay and its kept correction, and lets the user measure,
// keep or forget one. The measurement runs on a worker thread, whose finished signal brings the
// outcome back to the window's thread; an accepted one waits in m_outcome until keep stores it.
// While m_calibrating is set, a second run and closing are refused and refresh leaves the
// calibrate and forget buttons disabled.
QString ms(double value)
{
    return QLocale().toString(value, 'f', 1);
}

QLabel *textLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Set after the interaction flags, because setting those gives a selectable label click focus
    // only, which would take it out of the Tab order.
    label->setFocusPolicy(Qt::StrongFocus);
    return label;
}

} // namespace

QString calibrationLimits()
{
    // The 34 cm per millisecond is sound at about 340 m/s: a microphone 1 m away adds about 3 ms
    // to the measured delay.
    return QStringLiteral(
        "Une calibration mesure ce que le serveur de son n'annonce pas : le délai propre de "
        "l'appareil (téléviseur, ampli HDMI, casque Bluetooth…), plus le trajet du son jusqu'au "
        "micro (environ 1 ms par 34 cm), plus ce que l'entrée elle-même n'annonce pas. Elle ne "
        "peut pas savoir ce qui change après elle (un autre appareil, un autre réglage de "
        "l'appareil) : recalibrez alors. Un appareil qui annonce son délai n'en a pas besoin ; la "
        "calibration n'y trouve que le reste, qui doit être sous une ou deux millisecondes.");
}

// The labels stay empty until Form_Load calls refresh. The plan is moved into a const member, so
// the worker thread can read it without a lock.
FormSortieSon::FormSortieSon(QWidget *mainWindow, ToneOutput &output,
                             OutputCorrections &corrections, CalibrationPlan plan)
    : m_mainWindow(mainWindow), m_output(output), m_corrections(corrections),
      m_plan(std::move(plan))
{
    setObjectName(QStringLiteral("FormSortieSon"));
    setWindowTitle(QStringLiteral("Sortie son"));
    setAccessibleName(QStringLiteral("Sortie son"));
    setOwner(mainWindow);
    centreOnFirstShow(mainWindow);

    // Tab order follows creation order, so the labels and buttons are created in the order the
    // layouts show them.
    m_device = textLabel(this, QStringLiteral("device"));
    m_delay = textLabel(this, QStringLiteral("reportedDelay"));
    m_correction = textLabel(this, QStringLiteral("correction"));
    m_result = textLabel(this, QStringLiteral("result"));
    // Its text never changes, so it needs no member and refresh leaves it alone.
    QLabel *limits = textLabel(this, QStringLiteral("limits"));
    limits->setText(calibrationLimits());
    limits->setAccessibleName(QStringLiteral("Ce que mesure une calibration"));
    m_announcer = new Announcer(this);

    const auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    m_calibrate = button(QStringLiteral("calibrate"), QStringLiteral("&Calibrer…"));
    m_keep = button(QStringLiteral("keep"), QStringLiteral("&Garder la correction"));
    m_forget = button(QStringLiteral("forget"), QStringLiteral("&Oublier la correction"));
    m_close = button(QStringLiteral("close"), QStringLiteral("&Fermer"));
    m_keep->setVisible(false);
    connect(m_calibrate, &QPushButton::clicked, this, &FormSortieSon::calibrate);
    connect(m_keep, &QPushButton::clicked, this, &FormSortieSon::keep);
    connect(m_forget, &QPushButton::clicked, this, &FormSortieSon::forget);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_calibrate, m_keep, m_forget, m_close}) {
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    for (QLabel *label : {m_device, m_delay, m_correction, m_result, limits}) {
        layout->addWidget(label);
    }
    layout->addLayout(buttons);
    setMinimumWidth(520);
}

void FormSortieSon::Form_Load()
{
    if (m_mainWindow) {
        // No test may play while a calibration listens, nor between its result and its keeping.
        m_mainWindow->setEnabled(false);
    }
    makeTopmost(this);
    refresh();
}

void FormSortieSon::Form_Unload()
{
    // The pointer is null if no main window was given or if it was destroyed meanwhile.
    if (m_mainWindow) {
        m_mainWindow->setEnabled(true);
    }
}

void FormSortieSon::refresh()
{
    const std::optional<OutputUse> use = m_output.currentOutput();
    if (!use) {
        m_device->setText(QStringLiteral("Sortie son : aucune (aucun serveur de son ne répond)."));
        m_delay->clear();
        m_correction->clear();
    } else {
        m_device->setText(QStringLiteral("Sortie son : %1 (%2)").arg(use->description, use->key));
        m_delay->setText(use->delayKnown
                             ? QStringLiteral("Délai annoncé par le serveur : %1 ms")
                                   .arg(ms(use->reportedDelayMs))
                             : QStringLiteral("Délai annoncé par le serveur : lu au premier bip "
                                              "sur cette sortie"));
        const std::optional<OutputCorrection> kept = m_corrections.find(use->key);
        m_correction->setText(
            kept
                ? QStringLiteral("Correction en vigueur : %1 ms (écart %2 ms sur %3 bips, le %4)")
                      .arg(ms(kept->correctionMs), ms(kept->spreadMs), QString::number(kept->beeps),
                           QLocale().toString(kept->measuredAt, QLocale::ShortFormat))
                : QStringLiteral("Correction en vigueur : aucune"));
    }
    // Runs after both branches, so that the accessible names follow the new text, cleared labels
    // included.
    for (QLabel *label : {m_device, m_delay, m_correction}) {
        label->setAccessibleName(label->text());
    }
    // Testing m_calibrating here keeps a refresh during a run from enabling the buttons again.
    // Forgetting also needs a correction kept for this very device.
    m_forget->setEnabled(use && m_corrections.find(use->key) && !m_calibrating);
    m_calibrate->setEnabled(use && !m_calibrating);
}

void FormSortieSon::calibrate()
{
    // This method is public, so a call may come without the button, whose disabled state then
    // stops nothing.
    if (m_calibrating) {
        return;
    }
    m_calibrating = true;
    // An earlier result not yet kept is dropped, so that keep cannot store it once a new run has
    // begun.
    m_outcome.reset();
    m_keep->setVisible(false);
    m_calibrate->setEnabled(false);
    m_forget->setEnabled(false);
    m_close->setEnabled(false);
    say(QStringLiteral("Calibration en cours : sept bips, écoutés par l'entrée par défaut. "
                       "Silence, s'il vous plaît…"));
    // Shared by the worker, which writes it, and the finished handler, which reads it only once
    // the worker is over, so it needs no lock.
    auto outcome = std::make_shared<CalibrationOutcome>();
    QThread *worker =
        QThread::create([this, outcome] { *outcome = calibrateOutput(m_output, m_plan); });
    // The window refuses to close until the thread is over, so this is still here then.
    connect(worker, &QThread::finished, this, [this, worker, outcome] {
        // Runs on the window's thread, since the window is the connection's context object, so
        // widgets may be touched here.
        worker->deleteLater();
        // Cleared before showOutcome, whose refresh would otherwise leave the calibrate and forget
        // buttons disabled.
        m_calibrating = false;
        // Calibrate disabled this button and refresh does not handle it.
        m_close->setEnabled(true);
        showOutcome(*outcome);
    });
    worker->start();
}

void FormSortieSon::showOutcome(const CalibrationOutcome &outcome)
{
    // Comes first: it enables the calibrate button again, and a disabled button could not take the
    // focus below.
    refresh();
    say(outcome.accepted()
            ? outcome.text() + QStringLiteral(" Gardez-la pour l'ajouter à chaque test sur cette "
                                              "sortie.")
            : outcome.text());
    if (outcome.accepted()) {
        m_outcome = outcome;
        m_keep->setVisible(true);
        m_keep->setFocus();
    } else {
        m_calibrate->setFocus();
    }
    // Emitted last, so that a listener finds the result text and the keep button in their final
    // state.
    emit calibrated();
}

void FormSortieSon::keep()
{
    // Nothing was accepted, or the result was already dealt with.
    if (!m_outcome) {
        return;
    }
    // The device may have changed since: the result is kept for the one it measured.
    const bool kept = m_corrections.store(m_outcome->device->key, m_outcome->correction());
    say(kept ? QStringLiteral("Correction gardée pour la sortie « %1 ».")
                   .arg(m_outcome->device->description)
             : QStringLiteral("La correction ne peut pas être gardée dans %1.")
                   .arg(m_corrections.path()));
    // Dropped only after the message that reads it. It goes even when storing failed, so another
    // try needs a new calibration.
    m_outcome.reset();
    m_keep->setVisible(false);
    refresh();
    // The keep button that was just hidden can no longer hold the focus.
    m_close->setFocus();
}

void FormSortieSon::forget()
{
    const std::optional<OutputUse> use = m_output.currentOutput();
    // With no output, or nothing forgotten, no message is given and only the display is read
    // again.
    if (use && m_corrections.forget(use->key)) {
        say(QStringLiteral("Correction oubliée pour la sortie « %1 ».").arg(use->description));
    }
    refresh();
}

void FormSortieSon::say(const QString &text)
{
    m_result->setText(text);
    m_result->setAccessibleName(text);
    m_announcer->announce(text);
}

} // namespace ubrin
