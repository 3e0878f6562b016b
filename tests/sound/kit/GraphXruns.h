// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The graph's own account of the cycles it could not finish: PipeWire's profiler reports, for
// every cycle of every driver, its count of xruns and the state each of its nodes was in when
// the cycle began (a node that woke late, the output's stream or the recording, has not
// finished its part), which the output's stream cannot see in its own ticks.

#include "Clock.h"

#include <QtGlobal>

#include <pipewire/extensions/profiler.h>
#include <pipewire/impl-module.h>
#include <pipewire/pipewire.h>
#include <spa/param/profiler.h>
#include <spa/pod/iter.h>
#include <spa/pod/parser.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace ubrin::soundtest {

/// Listens to the profiler of the PipeWire the environment names (PIPEWIRE_REMOTE,
/// PIPEWIRE_RUNTIME_DIR) from construction on.
class GraphXruns
{
public:
    GraphXruns()
    {
        pw_init(nullptr, nullptr);
        m_loop = pw_thread_loop_new("graph-xruns", nullptr);
        if (!m_loop) {
            return;
        }
        m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
        if (!m_context || pw_thread_loop_start(m_loop) < 0) {
            return;
        }
        // The profiler's side of the protocol, without which its object cannot be bound.
        pw_context_load_module(m_context, PW_EXTENSION_MODULE_PROFILER, nullptr, nullptr);
        pw_thread_loop_lock(m_loop);
        m_core = pw_context_connect(m_context, nullptr, 0);
        if (m_core) {
            m_registry = pw_core_get_registry(m_core, PW_VERSION_REGISTRY, 0);
        }
        if (m_registry) {
            pw_registry_add_listener(m_registry, &m_registryHook, &registryEvents, this);
        }
        pw_thread_loop_unlock(m_loop);
    }

    ~GraphXruns()
    {
        if (!m_loop) {
            return;
        }
        pw_thread_loop_stop(m_loop);
        if (m_profiler) {
            spa_hook_remove(&m_profilerHook);
            pw_proxy_destroy(m_profiler);
        }
        if (m_registry) {
            spa_hook_remove(&m_registryHook);
            pw_proxy_destroy(reinterpret_cast<pw_proxy *>(m_registry));
        }
        if (m_core) {
            pw_core_disconnect(m_core);
        }
        if (m_context) {
            pw_context_destroy(m_context);
        }
        pw_thread_loop_destroy(m_loop);
    }
    Q_DISABLE_COPY_MOVE(GraphXruns)

    /// The xruns of cycles from `from` to `until`, once the profiler has reported past `until`
    /// (it sends its reports in batches); waits at most a second for that. Nothing is known of
    /// a graph without a profiler: 0.
    int between(TimePoint from, TimePoint until)
    {
        const auto ns = [](TimePoint at) {
            return std::int64_t(
                std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch())
                    .count());
        };
        const TimePoint deadline = SteadyClock::now() + std::chrono::seconds(1);
        for (;;) {
            {
                const std::lock_guard lock(m_lock);
                // A graph without a profiler (it is a module) reports nothing: nothing to wait for.
                if (!m_reporting && m_askedBefore) {
                    return 0;
                }
                if (m_lastCycleNs >= ns(until) || SteadyClock::now() > deadline) {
                    m_askedBefore = true;
                    m_reporting = m_lastCycleNs != 0;
                    int count = 0;
                    for (const auto &[at, xruns] : m_xruns) {
                        count += at >= ns(from) && at <= ns(until) ? xruns : 0;
                    }
                    return count;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    static void onGlobal(void *data, uint32_t id, uint32_t, const char *type, uint32_t,
                         const spa_dict *)
    {
        auto *self = static_cast<GraphXruns *>(data);
        if (self->m_profiler || std::strcmp(type, PW_TYPE_INTERFACE_Profiler) != 0) {
            return;
        }
        self->m_profiler = static_cast<pw_proxy *>(
            pw_registry_bind(self->m_registry, id, type, PW_VERSION_PROFILER, 0));
        if (self->m_profiler) {
            pw_profiler_add_listener(reinterpret_cast<pw_profiler *>(self->m_profiler),
                                     &self->m_profilerHook, &profilerEvents, self);
        }
    }

    /// One batch of cycles: each an object with the driver's block, its clock and its count of
    /// xruns so far.
    static void onProfile(void *data, const spa_pod *pod)
    {
        auto *self = static_cast<GraphXruns *>(data);
        if (!spa_pod_is_struct(pod)) {
            return;
        }
        const void *body = SPA_POD_BODY_CONST(pod);
        for (auto *cycle = static_cast<const spa_pod *>(body);
             spa_pod_is_inside(body, SPA_POD_BODY_SIZE(pod), cycle);
             cycle = static_cast<const spa_pod *>(spa_pod_next(cycle))) {
            if (!spa_pod_is_object_type(cycle, SPA_TYPE_OBJECT_Profiler)) {
                continue;
            }
            std::int32_t driver = -1;
            std::int32_t xruns = -1;
            std::int64_t cycleNs = 0;
            int unfinished = 0;
            const auto *object = reinterpret_cast<const spa_pod_object *>(cycle);
            for (const spa_pod_prop *prop = spa_pod_prop_first(&object->body);
                 spa_pod_prop_is_inside(&object->body, SPA_POD_BODY_SIZE(object), prop);
                 prop = spa_pod_prop_next(prop)) {
                spa_pod_parser parser;
                spa_pod_parser_pod(&parser, &prop->value);
                if (prop->key == SPA_PROFILER_info) {
                    std::int64_t counter = 0;
                    float fast = 0;
                    float medium = 0;
                    float slow = 0;
                    spa_pod_parser_get_struct(&parser, SPA_POD_Long(&counter), SPA_POD_Float(&fast),
                                              SPA_POD_Float(&medium), SPA_POD_Float(&slow),
                                              SPA_POD_Int(&xruns));
                } else if (prop->key == SPA_PROFILER_clock) {
                    std::int32_t flags = 0;
                    std::int32_t id = 0;
                    const char *name = nullptr;
                    spa_pod_parser_get_struct(&parser, SPA_POD_Int(&flags), SPA_POD_Int(&id),
                                              SPA_POD_String(&name), SPA_POD_Long(&cycleNs));
                } else if (prop->key == SPA_PROFILER_driverBlock) {
                    spa_pod_parser_get_struct(&parser, SPA_POD_Int(&driver));
                } else if (prop->key == SPA_PROFILER_followerBlock) {
                    // A node of the graph (the output's stream, the recording) that had not
                    // finished its part when the driver began the next cycle.
                    std::int32_t id = 0;
                    const char *name = nullptr;
                    std::int64_t previousSignal = 0;
                    std::int64_t signal = 0;
                    std::int64_t awake = 0;
                    std::int64_t finish = 0;
                    std::int32_t status = finishedStatus;
                    if (spa_pod_parser_get_struct(&parser, SPA_POD_Int(&id), SPA_POD_String(&name),
                                                  SPA_POD_Long(&previousSignal),
                                                  SPA_POD_Long(&signal), SPA_POD_Long(&awake),
                                                  SPA_POD_Long(&finish),
                                                  SPA_POD_Int(&status)) >= 0 &&
                        status != finishedStatus) {
                        ++unfinished;
                    }
                }
            }
            if (cycleNs == 0) {
                continue;
            }
            const std::lock_guard lock(self->m_lock);
            int count = unfinished;
            if (xruns >= 0) {
                const auto [last, first] = self->m_counts.try_emplace(driver, xruns);
                count += !first && xruns > last->second ? xruns - last->second : 0;
                last->second = xruns;
            }
            if (count > 0) {
                self->m_xruns.emplace_back(cycleNs, count);
            }
            self->m_lastCycleNs = std::max(self->m_lastCycleNs, cycleNs);
        }
    }

    static constexpr pw_registry_events registryEvents = [] {
        pw_registry_events events{};
        events.version = PW_VERSION_REGISTRY_EVENTS;
        events.global = &GraphXruns::onGlobal;
        return events;
    }();
    static constexpr pw_profiler_events profilerEvents = [] {
        pw_profiler_events events{};
        events.version = PW_VERSION_PROFILER_EVENTS;
        events.profile = &GraphXruns::onProfile;
        return events;
    }();

    /// A node's state at the end of its part of a cycle (PipeWire's activation status).
    static constexpr std::int32_t finishedStatus = 3;

    pw_thread_loop *m_loop = nullptr;
    pw_context *m_context = nullptr;
    pw_core *m_core = nullptr;
    pw_registry *m_registry = nullptr;
    spa_hook m_registryHook{};
    pw_proxy *m_profiler = nullptr;
    spa_hook m_profilerHook{};
    std::mutex m_lock;
    /// Each driver's count of xruns at its last cycle reported.
    std::map<std::int32_t, std::int32_t> m_counts;
    /// When cycles that found the last one unfinished ran, in nanoseconds of the monotonic
    /// clock, with how many more xruns each counted.
    std::vector<std::pair<std::int64_t, std::int32_t>> m_xruns;
    std::int64_t m_lastCycleNs = 0;
    /// The profiler has reported cycles; known once asked.
    bool m_reporting = false;
    bool m_askedBefore = false;
};

} // namespace ubrin::soundtest
