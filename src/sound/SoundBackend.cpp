// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundBackend.h"

#include "PipeWireToneOutput.h"
#include "PulseQuery.h"
#include "PulseToneOutput.h"

#include <QtGlobal>

#include <pulse/pulseaudio.h>

namespace ubrin {

// Picks whether the beep goes out through the PulseAudio client library or PipeWire's own, then
// builds that output. A recognised forced value settles the choice; otherwise the server's name
// does, and having no name counts as PipeWire. When the choice was not forced, a PipeWire output
// that fails to connect is dropped and the PulseAudio one is returned in its place.
std::optional<SoundBackend> forcedSoundBackend(const QString &forced)
{
    const QString wanted = forced.trimmed().toLower();
    if (wanted == QLatin1String("pulse")) {
        return SoundBackend::Pulse;
    }
    if (wanted == QLatin1String("pipewire")) {
        return SoundBackend::PipeWire;
    }
    return std::nullopt;
}

SoundBackend chooseSoundBackend(const QString &forced,
                                const std::optional<QString> &pulseServerName)
{
    if (const std::optional<SoundBackend> backend = forcedSoundBackend(forced)) {
        return *backend;
    }
    if (!pulseServerName || pulseServerName->contains(QLatin1String("PipeWire"))) {
        return SoundBackend::PipeWire;
    }
    return SoundBackend::Pulse;
}

namespace {

struct ServerQuery
{
    bool done = false;
    std::optional<QString> name;
};

void onServerInfo(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *query = static_cast<ServerQuery *>(userdata);
    if (info && info->server_name) {
        query->name = QString::fromUtf8(info->server_name);
    }
    // Set even when there is no info or no name, so that the predicate given to askPulseServerInfo
    // turns true; the name then stays empty.
    query->done = true;
}

} // namespace

std::optional<QString> pulseServerName()
{
    ServerQuery query;
    askPulseServerInfo(&onServerInfo, &query, [&query] { return query.done; });
    return query.name;
}

std::unique_ptr<ToneOutput> makeSystemToneOutput(const OutputCorrections *corrections)
{
    const QString forced = qEnvironmentVariable(soundBackendVariable);
    const std::optional<SoundBackend> forcedBackend = forcedSoundBackend(forced);
    if (!forced.isEmpty() && !forcedBackend) {
        qWarning("%s=%s names no sound output (pulse or pipewire): chosen from the server",
                 soundBackendVariable, qPrintable(forced));
    }
    // The server is queried only when no valid output was forced, hence the empty forced value
    // passed on.
    const SoundBackend backend =
        forcedBackend ? *forcedBackend : chooseSoundBackend({}, pulseServerName());
    if (backend == SoundBackend::PipeWire) {
        auto pipeWire = std::make_unique<PipeWireToneOutput>(QByteArray(), corrections);
        // A forced PipeWire output is returned without trying connect here, so no fallback hides
        // it.
        if (forcedBackend || pipeWire->connect()) {
            return pipeWire;
        }
    }
    return std::make_unique<PulseToneOutput>(QByteArray(), corrections);
}

} // namespace ubrin
