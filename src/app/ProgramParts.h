// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"
#include "Form1.h"

#include <QString>

#include <functional>
#include <memory>

namespace ubrin {

class DeferredToneOutput;
class OutputCorrections;
class RandomSource;
class ReactionObserver;
class RecordEntry;
class ToneOutput;

namespace history {
class HistoryRecorder;
}

/// What a build of the program replaces in its parts; nothing, for the program itself.
struct ProgramChoices
{
    /// Builds the tone output; by default the beep goes to the desktop's sound server.
    std::function<std::unique_ptr<ToneOutput>(const Clock &)> tone = {};
    /// Replaces the random source; it must outlive the parts.
    RandomSource *random = nullptr;
    /// Watches each reaction; it must outlive the parts. Null watches nothing.
    ReactionObserver *observer = nullptr;
    /// Where every attempt is kept; empty for attempts.csv in the user's data folder.
    QString historyPath = {};
    /// Where each output device's correction is kept; empty for the user's configuration.
    QString correctionsPath = {};
};

/// The main window's real collaborators, built once before it and lent to it: the clock, the
/// random source, the tone output, the records and the history. The program and the benchmarks'
/// builds of it come from here, so they differ only in what they choose to replace.
class ProgramParts
{
public:
    explicit ProgramParts(ProgramChoices choices = {});
    ~ProgramParts();
    ProgramParts(const ProgramParts &) = delete;
    ProgramParts &operator=(const ProgramParts &) = delete;

    /// What the main window is built from. The records are built by the window's constructor and
    /// kept here until the parts end.
    Form1::Parts forWindow();

    /// Builds the tone output now, which asks the sound server (the desktop's, or the chosen
    /// one); until then it is built at its first use.
    void connectSound();

private:
    SystemClock m_clock;
    std::unique_ptr<RandomSource> m_ownRandom;
    RandomSource *m_random = nullptr;
    /// Outlives the tone output, which reads it at every beep.
    std::unique_ptr<OutputCorrections> m_corrections;
    /// Built once the main window is shown, or at its first use (see connectSound).
    std::unique_ptr<DeferredToneOutput> m_tone;
    /// Built with the main window (see forWindow), kept after it.
    std::unique_ptr<RecordEntry> m_records;
    QString m_historyPath;
    /// Writes each attempt to the history, then tells the chosen watcher.
    std::unique_ptr<history::HistoryRecorder> m_history;
    qint64 m_sessionStartMs = 0;
};

/// Runs the program as a user starts it: the command line (--help, --version and --stats answer
/// without a display), no display (one line, status 1), a Wayland session through XWayland
/// unless the user chose a platform, the application's names and font, one copy at a time (the
/// lock taken before the parts are built, so that a second copy never asks the sound server),
/// the main window centred on the screen, the sound server asked once the window is shown, the
/// event loop, then the immediate end, also at the end of the session (signals, session manager,
/// lost display). Never returns.
[[noreturn]] void runProgram(int argc, char *argv[], ProgramChoices choices = {});

} // namespace ubrin
