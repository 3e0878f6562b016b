// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputCalibration.h"

#include "BeepTone.h"
#include "OnsetComparison.h"
#include "SoundBackend.h"

#include <QLocale>

#include <algorithm>
#include <thread>

namespace ubrin {

namespace {

using namespace std::chrono_literals;

// The tone as written, in milliseconds.
constexpr double toneMs = toneSamples * 1000.0 / toneSampleRate;
// A beep is looked for this far either side of its predicted onset: the longest unreported
// delay of real devices (televisions, Bluetooth) is well under it, and beeps lie further apart.
constexpr double searchWindowMs = 700.0;
// The stream warms up before each beep as before a test, and the beeps lie this far apart.
constexpr auto warmUpLead = 300ms;
constexpr auto betweenBeeps = 1000ms;
// After the last beep, time for it to come through the longest delay looked for.
constexpr auto lastBeepTail = 900ms;
// Fewer beeps heard than this, of those played, and the input is not hearing the output.
constexpr double leastHeardShare = 0.7;

QString ms(double value)
{
    return QLocale().toString(value, 'f', 1);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

/// The predicted onset, without the correction the output added for the device.
TimePoint predictedOnset(const ToneStart &start)
{
    const double correctionMs = start.output() ? start.output()->correctionMs : 0.0;
    return start.onset() - std::chrono::round<SteadyClock::duration>(
                               std::chrono::duration<double, std::milli>(correctionMs));
}

} // namespace

QString CalibrationOutcome::text() const
{
    if (!accepted()) {
        return refusal;
    }
    return QStringLiteral("Sortie « %1 » : délai non annoncé de %2 ms (écart %3 ms sur %4 bips "
                          "entendus ; le serveur annonce %5 ms).")
        .arg(device->description, ms(delayMs), ms(spreadMs), QString::number(heard),
             ms(device->reportedDelayMs));
}

OutputCorrection CalibrationOutcome::correction() const
{
    return OutputCorrection{.correctionMs = delayMs,
                            .spreadMs = spreadMs,
                            .beeps = heard,
                            .description = device ? device->description : QString(),
                            .measuredAt = QDateTime::currentDateTime()};
}

CalibrationPlan calibrationPlanFor(const ToneOutput &output, const QString &tonePath)
{
    // PipeWire's PulseAudio layer does not pass its graph's timing on faithfully.
    const std::optional<QString> server = pulseServerName();
    const bool pipeWire = output.name() == QLatin1String("pipewire") ||
                          (server && server->contains(QLatin1String("PipeWire")));
    using Clocking = listening::MonitorRecorder::Clocking;
    return CalibrationPlan{.tonePath = tonePath,
                           .clocking = pipeWire ? Clocking::PipeWireGraph : Clocking::PulseLatency};
}

CalibrationOutcome calibrateOutput(ToneOutput &output, const CalibrationPlan &plan)
{
    CalibrationOutcome outcome;
    outcome.device = output.currentOutput();
    if (!outcome.device) {
        outcome.refusal = QStringLiteral(
            "Pas de sortie son à calibrer : aucun serveur de son ne répond. Rien n'est gardé.");
        return outcome;
    }
    const OutputUse &device = *outcome.device;
    outcome.input = plan.input();
    if (!outcome.input) {
        outcome.refusal = QStringLiteral("Aucune entrée son : branchez un micro (ou choisissez "
                                         "l'entrée par défaut) et placez-le "
                                         "près de la sortie « %1 ». Rien n'est gardé.")
                              .arg(device.description);
        return outcome;
    }
    // The output's own repeat hears the sound before the device delays it: it measures nothing.
    if (outcome.input->monitorOf == device.key) {
        outcome.refusal =
            QStringLiteral("Aucune entrée son : l'entrée par défaut « %1 » n'est que le retour de "
                           "la sortie elle-même. Branchez un micro près de la sortie « %2 ». Rien "
                           "n'est gardé.")
                .arg(outcome.input->description, device.description);
        return outcome;
    }
    listening::MonitorRecorder recorder(plan.clocking);
    if (const std::optional<QString> failure =
            recorder.start(QByteArray(), outcome.input->name.toUtf8())) {
        outcome.refusal =
            QStringLiteral("L'entrée « %1 » ne s'enregistre pas (%2). Rien n'est gardé.")
                .arg(outcome.input->description, *failure);
        return outcome;
    }
    std::vector<TimePoint> predicted;
    for (int beep = 0; beep < plan.beeps; ++beep) {
        output.warmUp();
        std::this_thread::sleep_for(warmUpLead);
        const ToneStart start = output.sndPlaySoundA(plan.tonePath, SND_ASYNC);
        if (!start.played()) {
            output.rest();
            outcome.refusal = QStringLiteral("Le bip n'a pas pu être joué sur la sortie « %1 ». "
                                             "Rien n'est gardé.")
                                  .arg(device.description);
            return outcome;
        }
        if (!start.output() || start.output()->key != device.key) {
            output.rest();
            outcome.refusal =
                QStringLiteral("La sortie son a changé pendant la calibration (« %1 », puis "
                               "« %2 ») : rien n'est gardé. Recommencez sur la sortie voulue.")
                    .arg(device.description,
                         start.output() ? start.output()->description : QStringLiteral("?"));
            return outcome;
        }
        outcome.device->reportedDelayMs = start.output()->reportedDelayMs;
        predicted.push_back(predictedOnset(start));
        std::this_thread::sleep_for(betweenBeeps);
    }
    std::this_thread::sleep_for(lastBeepTail);
    output.rest();
    recorder.stop();
    outcome.played = int(predicted.size());
    const listening::OnsetComparison heard =
        listening::compareOnsets(recorder, predicted, toneMs, searchWindowMs);
    // The comparison gives predicted − heard: the delay is its opposite.
    std::vector<double> delays;
    for (const double error : heard.errorsMs) {
        delays.push_back(-error);
    }
    outcome.heard = int(delays.size());
    if (outcome.heard < std::max(3, int(leastHeardShare * outcome.played + 0.5))) {
        outcome.refusal =
            QStringLiteral("Le bip n'est pas entendu par l'entrée « %1 » (%2 bips sur %3) : micro "
                           "coupé, trop bas, ou trop loin de la sortie « %4 » ? Rien n'est gardé.")
                .arg(outcome.input->description, QString::number(outcome.heard),
                     QString::number(outcome.played), device.description);
        return outcome;
    }
    const auto [low, high] = std::minmax_element(delays.begin(), delays.end());
    outcome.spreadMs = *high - *low;
    outcome.delayMs = median(delays);
    if (outcome.spreadMs > calibrationSpreadBoundMs) {
        outcome.refusal =
            QStringLiteral("Les bips ne concordent pas : %1 ms d'écart entre eux (au plus %2 ms). "
                           "Du bruit, ou un micro qui bouge ? Rien n'est gardé.")
                .arg(ms(outcome.spreadMs), ms(calibrationSpreadBoundMs));
        return outcome;
    }
    if (outcome.delayMs < -acousticMarginMs) {
        outcome.refusal =
            QStringLiteral(
                "L'entrée « %1 » entend le bip %2 ms avant qu'il ne sorte : elle n'écoute pas la "
                "sortie « %3 ». Rien n'est gardé.")
                .arg(outcome.input->description, ms(-outcome.delayMs), device.description);
        return outcome;
    }
    // The same device to the end: a change after the last beep would make the next test's
    // correction another device's.
    const std::optional<OutputUse> after = output.currentOutput();
    if (!after || after->key != device.key) {
        outcome.refusal =
            QStringLiteral("La sortie son a changé pendant la calibration : rien n'est gardé.");
    }
    return outcome;
}

} // namespace ubrin
