// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseQuery.h"

#include <chrono>

namespace ubrin {

// Runs a private main loop by hand on the calling thread, so the callbacks ask sets up fire inside
// this call. Every failure simply returns: the caller learns the outcome only from what those
// callbacks stored.
void askPulseServer(const std::function<bool(pa_context *)> &ask, const std::function<bool()> &done)
{
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop) {
        return;
    }
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Ubrin Test");
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        // Covers connecting as well as the answer: a connection ready after 700 ms leaves about
        // 300 ms for the reply.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        bool asked = false;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            const pa_context_state_t state = pa_context_get_state(context);
            // The states still on the way to ready count as good, so only a failed or ended
            // connection stops the wait early.
            if (!PA_CONTEXT_IS_GOOD(state)) {
                break;
            }
            if (state == PA_CONTEXT_READY && !asked) {
                asked = true;
                if (!ask(context)) {
                    break;
                }
            }
            // Never blocks longer than 10 ms, so that the deadline holds.
            pa_mainloop_prepare(loop, 10'000);
            pa_mainloop_poll(loop);
            pa_mainloop_dispatch(loop);
        }
        // Cancels whatever is still asked.
        pa_context_disconnect(context);
    }
    // Also reached when connecting failed; the context goes before the loop whose API it uses.
    if (context) {
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
}

void askPulseServerInfo(pa_server_info_cb_t onInfo, void *userdata,
                        const std::function<bool()> &done)
{
    askPulseServer(
        [onInfo, userdata](pa_context *context) {
            pa_operation *info = pa_context_get_server_info(context, onInfo, userdata);
            // Gives up only our reference: the request stays pending in the context until answered
            // or disconnected.
            if (info) {
                pa_operation_unref(info);
            }
            return info != nullptr;
        },
        done);
}

} // namespace ubrin
