// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <pulse/thread-mainloop.h>

namespace ubrin {

/// Holds a threaded main loop's lock for a scope: every call into the sound server's objects
/// made outside the loop's own thread goes through one.
class PulseLoopLock
{
public:
    explicit PulseLoopLock(pa_threaded_mainloop *loop) : m_loop(loop)
    {
        pa_threaded_mainloop_lock(loop);
    }
    ~PulseLoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    Q_DISABLE_COPY_MOVE(PulseLoopLock)

private:
    pa_threaded_mainloop *m_loop;
};

} // namespace ubrin
