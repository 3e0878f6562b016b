// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DefaultSource.h"
#include "MonitorRecorder.h"
#include "OutputCorrections.h"
#include "ToneOutput.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace ubrin {

/// The beeps of one calibration disagree beyond this, highest less lowest: noise taken for the
/// tone, or a microphone that moved. A wired or Bluetooth output keeps its delay to a
/// millisecond or two from one beep to the next.
inline constexpr double calibrationSpreadBoundMs = 3.0;
/// How early the recording may hear a beep and still be a microphone in front of the output:
/// what the two servers' reports may be off by. Earlier than this, the input hears the sound
/// before it leaves, so it is not listening to this output.
inline constexpr double acousticMarginMs = 2.0;

/// What a calibration found: the delay the output's report leaves out, or why nothing is kept.
struct CalibrationOutcome
{
    /// The device calibrated; nothing when no output could be found.
    std::optional<OutputUse> device;
    /// The input that listened.
    std::optional<listening::SourceInfo> input;
    /// The median of heard − predicted onset over the beeps heard, in milliseconds.
    double delayMs = 0.0;
    /// Highest less lowest of those, in milliseconds.
    double spreadMs = 0.0;
    /// The beeps heard, and played.
    int heard = 0;
    int played = 0;
    /// Why nothing may be kept, in French; empty when the result may be.
    QString refusal;

    bool accepted() const { return refusal.isEmpty(); }
    /// What the user is shown: the result with its spread and n, or the refusal.
    QString text() const;
    /// The correction to keep for the device.
    OutputCorrection correction() const;
};

/// How a calibration runs; the defaults are the program's.
struct CalibrationPlan
{
    int beeps = 7;
    /// The tone file the output has loaded.
    QString tonePath;
    /// The input the desktop records from; the server's default source unless replaced.
    std::function<std::optional<listening::SourceInfo>()> input = &listening::defaultSource;
    /// Whose clock dates the recording: PipeWire's own graph clock on a PipeWire desktop.
    listening::MonitorRecorder::Clocking clocking =
        listening::MonitorRecorder::Clocking::PulseLatency;
};

/// The program's plan for output, whose tone is loaded from tonePath: the recording dated by
/// PipeWire's own clock on a PipeWire desktop, by the PulseAudio reports elsewhere.
CalibrationPlan calibrationPlanFor(const ToneOutput &output, const QString &tonePath);

/// Plays the beep several times on the output in use while recording the default input, each
/// heard onset dated by the recording's own clock (its capture delay included), and measures
/// heard − predicted onset. Blocks for about ten seconds; never stores anything itself. The
/// output is left at rest.
CalibrationOutcome calibrateOutput(ToneOutput &output, const CalibrationPlan &plan);

} // namespace ubrin
