// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundBackend.h"

#include "PipeWireToneOutput.h"
#include "PulseToneOutput.h"

#include <QtGlobal>

#include <pulse/pulseaudio.h>

#include <chrono>

namespace ubrin {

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
    query->done = true;
}

} // namespace

std::optional<QString> pulseServerName()
{
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop) {
        return std::nullopt;
    }
    ServerQuery query;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Ubrin Test");
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        pa_operation *info = nullptr;
        while (!query.done && std::chrono::steady_clock::now() < deadline) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) {
                break;
            }
            if (state == PA_CONTEXT_READY && !info) {
                info = pa_context_get_server_info(context, &onServerInfo, &query);
                if (!info) {
                    break;
                }
            }
            // Never blocks longer than 10 ms, so that the deadline holds.
            pa_mainloop_prepare(loop, 10'000);
            pa_mainloop_poll(loop);
            pa_mainloop_dispatch(loop);
        }
        if (info) {
            pa_operation_cancel(info);
            pa_operation_unref(info);
        }
        pa_context_disconnect(context);
    }
    if (context) {
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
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
    const SoundBackend backend =
        forcedBackend ? *forcedBackend : chooseSoundBackend({}, pulseServerName());
    if (backend == SoundBackend::PipeWire) {
        auto pipeWire = std::make_unique<PipeWireToneOutput>(QByteArray(), corrections);
        if (forcedBackend || pipeWire->connect()) {
            return pipeWire;
        }
    }
    return std::make_unique<PulseToneOutput>(QByteArray(), corrections);
}

} // namespace ubrin
