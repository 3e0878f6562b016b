// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ToneOutput.h"

#include <QString>

#include <memory>
#include <optional>

namespace ubrin {

class OutputCorrections;

/// The sound outputs the program can play its beep through.
enum class SoundBackend
{
    Pulse,    ///< the PulseAudio client library: PulseAudio, or PipeWire's PulseAudio layer
    PipeWire, ///< PipeWire's own client library
};

/// The environment variable that forces an output: "pulse" or "pipewire".
inline constexpr char soundBackendVariable[] = "UBRIN_SOUND";

/// The output that `forced` (the variable's value) names; nothing when it names none.
std::optional<SoundBackend> forcedSoundBackend(const QString &forced);

/// The output to use: the forced one when `forced` names one, else PipeWire's own when the
/// server says it is PipeWire (`pulseServerName`, as the PulseAudio layer names the server), or
/// when no PulseAudio server answers but PipeWire might; the PulseAudio library otherwise.
SoundBackend chooseSoundBackend(const QString &forced,
                                const std::optional<QString> &pulseServerName);

/// The server's own name as a PulseAudio client reads it, "PulseAudio (on PipeWire 0.3.65)" for
/// instance; nothing when no server answers within a second.
std::optional<QString> pulseServerName();

/// The output the program plays its beep through, chosen once at start-up from the environment
/// and the server. A PipeWire output that cannot reach its server gives way to the PulseAudio
/// one, unless forced. corrections: the calibrated delays of the devices (null for none); it must
/// outlive the output.
std::unique_ptr<ToneOutput> makeSystemToneOutput(const OutputCorrections *corrections = nullptr);

} // namespace ubrin
