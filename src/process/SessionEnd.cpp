// SPDX-License-Identifier: GPL-3.0-or-later
#include "SessionEnd.h"

#include "ProgramEnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace ubrin {

namespace {

constexpr std::array handledSignals{SIGTERM, SIGHUP, SIGINT};

// The handler may only do async-signal-safe things: it writes the signal's number to the pipe.
volatile std::sig_atomic_t signalPipeWriteEnd = -1;

extern "C" void onSessionSignal(int signalNumber)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    if (signalPipeWriteEnd >= 0) {
        // A full pipe already holds a signal that ends the program.
        [[maybe_unused]] const auto written = ::write(signalPipeWriteEnd, &byte, 1);
    }
    errno = saved;
}

// The toolkit calls exit() from inside its event handling when the display connection breaks.
// Leaving from here, once the steps have run, skips the static destructors, which would run
// under a toolkit that is still alive (and crashed doing so).
extern "C" void endAtExit(int status, void * /*unused*/)
{
    runProgramEndSteps();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace

SessionEnd::SessionEnd(QObject *parent) : QObject(parent)
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
    } else {
        signalPipeWriteEnd = m_pipe[1];
        m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &SessionEnd::readSignal);
        struct sigaction action = {};
        action.sa_handler = onSessionSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signalNumber : handledSignals) {
            sigaction(signalNumber, &action, nullptr);
        }
    }
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

void endStepsAlsoAtExit()
{
    static const bool registered = ::on_exit(endAtExit, nullptr) == 0;
    Q_UNUSED(registered);
}

SessionEnd::~SessionEnd()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : handledSignals) {
        sigaction(signalNumber, &action, nullptr);
    }
    signalPipeWriteEnd = -1;
    for (int &end : m_pipe) {
        if (end >= 0) {
            ::close(end);
            end = -1;
        }
    }
}

bool SessionEnd::eventFilter(QObject *watched, QEvent *event)
{
    // The session manager's end and quit() arrive as this event. Left to the toolkit, it would
    // ask every window to close, and a window that refuses (the disabled main window) would
    // keep the program running after the session.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        endProgramNow(0);
    }
    return QObject::eventFilter(watched, event);
}

void SessionEnd::readSignal()
{
    unsigned char byte = 0;
    if (::read(m_pipe[0], &byte, 1) == 1) {
        endProgramNow(statusAfterSignal(byte));
    }
}

} // namespace ubrin
