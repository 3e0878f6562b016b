// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

namespace ubrin {

/// Ends the program through endProgramNow, whatever window is open, when the session ends:
/// SIGTERM (the session's processes are ended), SIGHUP (its terminal closes), SIGINT (Ctrl+C)
/// and the application's quit (the session manager's request). For the toolkit's own exit()
/// when the display connection is lost, see endStepsAlsoAtExit. Signals become the end on the
/// user-interface thread, between two events, through a pipe that the handler writes one byte to.
/// One instance at a time.
class SessionEnd final : public QObject
{
    Q_OBJECT
public:
    explicit SessionEnd(QObject *parent = nullptr);
    ~SessionEnd() override;
    Q_DISABLE_COPY_MOVE(SessionEnd)

    /// The exit status after a signal: what a shell reports for a death by that signal.
    static constexpr int statusAfterSignal(int signalNumber) { return 128 + signalNumber; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readSignal();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};

/// Makes a call of exit() (the toolkit's, when the display connection breaks) run the program's
/// end steps, then leave at once. Exit handlers and the destructors of function-local statics
/// run in the reverse order of their registration: call it once the steps and everything they
/// use exist, so that they run before any of it is destroyed. Calls after the first do nothing.
void endStepsAlsoAtExit();

} // namespace ubrin
