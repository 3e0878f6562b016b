// SPDX-License-Identifier: GPL-3.0-or-later
#include "CalibrationCommand.h"

#include "BeepTone.h"
#include "OutputCalibration.h"
#include "OutputCorrections.h"
#include "SoundBackend.h"
#include "ToneFile.h"

#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>

namespace ubrin {

namespace {

// Runs a calibration, or drops a kept correction, from the command line, with results on stdout,
// reasons for failure on stderr and an exit status of 0 or 1. Both modes work on the same store
// and output, and a correction is filed under its device's key. A calibration builds its tone
// file, hands it to the output, measures, deletes the file, then stores the outcome only if it was
// accepted.
void say(std::FILE *to, const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), to);
}

int forgetCorrection(ToneOutput &output, OutputCorrections &corrections)
{
    const std::optional<OutputUse> device = output.currentOutput();
    if (!device) {
        say(stderr, QStringLiteral("Pas de sortie son : aucun serveur de son ne répond."));
        return 1;
    }
    if (!corrections.forget(device->key)) {
        say(stderr, QStringLiteral("Aucune correction n'est gardée pour la sortie « %1 ».")
                        .arg(device->description));
        return 1;
    }
    say(stdout,
        QStringLiteral("Correction oubliée pour la sortie « %1 ».").arg(device->description));
    return 0;
}

} // namespace

int runCalibrationCommand(bool forget, const QString &correctionsPath)
{
    // Declared before the output, which is given its address, so it is also destroyed after it.
    OutputCorrections corrections(correctionsPath);
    const std::unique_ptr<ToneOutput> output = makeSystemToneOutput(&corrections);
    if (forget) {
        return forgetCorrection(*output, corrections);
    }
    // The beep's file of this calibration alone, beside no running copy's.
    const QTemporaryDir folder;
    // The folder is removed with its contents when this function returns, on the early returns
    // too.
    const QString tonePath = folder.filePath(QString::fromUtf16(toneFileName));
    if (const std::optional<QString> failure =
            Constuction_Sound(toneFrequencyHz, toneSamples, tonePath)) {
        say(stderr, *failure);
        return 1;
    }
    // Must come before the calibration, which plays this path.
    output->toneFileBuilt(tonePath);
    say(stdout, QStringLiteral("Calibration : bips sur la sortie son en cours, écoutés par "
                               "l'entrée par défaut. Silence, s'il vous plaît…"));
    // Blocks: seven beeps of 300 + 1000 ms each and a 900 ms tail make about ten seconds.
    const CalibrationOutcome outcome =
        calibrateOutput(*output, calibrationPlanFor(*output, tonePath));
    deleteToneFile(tonePath);
    if (!outcome.accepted()) {
        say(stderr, outcome.text());
        return 1;
    }
    say(stdout, outcome.text());
    // An accepted outcome has a device, since calibrateOutput sets a refusal whenever it finds
    // none.
    if (!corrections.store(outcome.device->key, outcome.correction())) {
        say(stderr, QStringLiteral("La correction ne peut pas être gardée dans %1 : rien n'est "
                                   "gardé.")
                        .arg(corrections.path()));
        return 1;
    }
    say(stdout, QStringLiteral("Correction gardée : %1 ms ajoutées à chaque test sur la sortie "
                               "« %2 » (dans %3).")
                    .arg(QLocale().toString(outcome.delayMs, 'f', 1), outcome.device->description,
                         corrections.path()));
    return 0;
}

} // namespace ubrin
