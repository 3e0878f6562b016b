// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pulse/pulseaudio.h>

#include <functional>

namespace ubrin {

/// Asks the user's PulseAudio server (or PipeWire's PulseAudio layer) one question, on a loop of
/// its own: once the connection is ready, ask starts the question (false when it cannot), and
/// the loop runs until done() holds or a second has passed. Never starts a server.
void askPulseServer(const std::function<bool(pa_context *)> &ask,
                    const std::function<bool()> &done);

/// askPulseServer for the server's information, handed to onInfo with userdata.
void askPulseServerInfo(pa_server_info_cb_t onInfo, void *userdata,
                        const std::function<bool()> &done);

} // namespace ubrin
