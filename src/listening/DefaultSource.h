// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace ubrin::listening {

/// The input the desktop records from, as its PulseAudio layer (PulseAudio itself, or
/// PipeWire's) names it.
struct SourceInfo
{
    /// The server's name of it ("alsa_input…", "ubrin_null.monitor").
    QString name;
    QString description;
    /// For a sink's monitor, the sink it repeats; empty for a real input.
    QString monitorOf;
};

/// The default source of the server; nothing when no server answers within a second or it has
/// no input at all.
std::optional<SourceInfo> defaultSource();

} // namespace ubrin::listening
