// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <cmath>
#include <limits>
#include <vector>

namespace ubrin::history {

/// The setting index of a line written before the device columns: nothing is known of its device.
inline constexpr quint32 unrecordedOutput = std::numeric_limits<quint32>::max();

/// A device as the lines name it, with the correction applied on it. A correction changes
/// seldom: the attempts point to these rather than each holding its own.
struct OutputSetting
{
    /// The output column; empty for a line that has the columns but no device (a press before
    /// the beep).
    QString name;
    /// In milliseconds; NaN when the line's field is empty or no number.
    float correctionMs = std::numeric_limits<float>::quiet_NaN();

    bool operator==(const OutputSetting &other) const
    {
        return name == other.name && (correctionMs == other.correctionMs ||
                                      (std::isnan(correctionMs) && std::isnan(other.correctionMs)));
    }
};

/// The device columns of one attempt, kept beside it rather than in it (an Attempt stays small
/// enough for a million of them).
struct AttemptOutput
{
    /// What the server reported for the device at that beep, in milliseconds; NaN when the line
    /// does not say.
    float reportedDelayMs = std::numeric_limits<float>::quiet_NaN();
    /// The index of its device and correction in the settings; unrecordedOutput for an older
    /// line.
    quint32 setting = unrecordedOutput;
};
static_assert(sizeof(AttemptOutput) == 8);

/// The devices of a run of attempts, attempt by attempt, and the settings their indices name.
struct AttemptOutputs
{
    std::vector<AttemptOutput> of;
    std::vector<OutputSetting> settings;
};

} // namespace ubrin::history
