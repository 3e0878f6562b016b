// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "OutputCorrections.h"
#include "ToneClip.h"
#include "ToneOutput.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace ubrin {

/// The beep through a desktop sound server's client library, whichever it is: the public calls,
/// the same for every server, forwarded to the server's engine, which does the work on a loop
/// thread of its own. All members may be called from any thread.
class ServerToneOutput : public ToneOutput
{
public:
    /// Where the playback stream stands, for tests and measurements.
    enum class StreamState
    {
        Closed,  ///< no stream: no audio device is held
        Opening, ///< connecting, or waiting for the server's first timing
        Running, ///< playing silence, timing known: a beep now plays at once
        Closing, ///< playing out what was written; the stream closes after it
    };

    /// One server's stream machine. A beep's steps, the same on every server, are here; each
    /// engine does what its server asks of them. Every call takes the loop's lock for itself.
    class Engine
    {
    public:
        virtual ~Engine() = default;
        /// How long a beep waits for a stream that is still opening, or for the last tone to
        /// play out.
        static constexpr std::chrono::seconds readyWait{2};
        /// The silence played after a tone's last sample before the stream closes, so that
        /// nothing of the tone is cut.
        static constexpr std::chrono::milliseconds playOutMargin{100};
        /// Whether the loop thread started: without it every beep fails for want of a server.
        virtual bool started() const = 0;
        /// The tone to play from now on, read from the file at path; nothing for none.
        virtual void setTone(std::optional<ToneClip> tone, const QString &path) = 0;
        /// Opens the stream for a beep that is due soon, when a tone is loaded.
        void warmUp();
        /// Plays the tone read from path, the absolute path of the file named to the beep,
        /// waiting at most readyWait for the stream. The onset as the server's report predicts
        /// it, with the device it goes through (no correction applied).
        ToneStart play(const QString &path);
        /// The device a beep asked for now would go to, without its correction; waits a moment
        /// for a connection just made to learn it.
        virtual std::optional<OutputUse> current() = 0;
        virtual std::optional<ToneFailure> missing() = 0;
        virtual void rest() = 0;
        virtual StreamState state() const = 0;

        /// The loop's lock, held by every call from outside the loop's thread.
        virtual void lock() const = 0;
        virtual void unlock() const = 0;

    protected:
        using Lock = std::unique_lock<const Engine>;

        /// Keeps tone, read from the file at path, as the one to play; under the lock.
        void keepTone(std::optional<ToneClip> tone, const QString &path);
        /// Wants the stream open, connecting again to a server that came back; under the lock.
        virtual void wantStream() = 0;
        /// Waits until a tone written now plays at once (the stream running, the last tone played
        /// out), letting go of lock while it waits; why not when the stream or the server fails
        /// or the deadline passes.
        virtual std::optional<ToneFailure> waitForStream(Lock &lock, TimePoint deadline) = 0;
        /// Puts the tone into the running stream; waits until deadline at most, as waitForStream.
        virtual ToneStart startTone(Lock &lock, TimePoint deadline) = 0;
        /// Nothing more is due: the stream closes once the tone, whose last sample is heard at
        /// toneEnd, and playOutMargin of silence after it have played.
        virtual void closeAfter(TimePoint toneEnd) = 0;

        ToneClip clip;
        /// The file clip was read from; empty when no tone is loaded.
        QString clipPath;
        /// A beep is due within the warm-up lead: the stream should be open.
        bool wanted = false;
    };

    ~ServerToneOutput() override;
    Q_DISABLE_COPY_MOVE(ServerToneOutput)

    /// Reads the tone's samples, once, from the built tone file at path. sndPlaySoundA plays them
    /// when it is given that file's name. False when the file holds no playable tone: the beep
    /// then fails.
    bool loadTone(const QString &path);

    void toneFileBuilt(const QString &path) override { loadTone(path); }
    void warmUp() override;
    /// Always plays in the background, whatever the flags: the program asks for nothing else.
    ToneStart sndPlaySoundA(const QString &name, unsigned flags) override;
    /// No tone loaded, or no server that takes a connection.
    std::optional<ToneFailure> missing() override;
    std::optional<OutputUse> currentOutput() override;
    void rest() override;

    StreamState streamState() const;

protected:
    /// corrections: the calibrated delays added to the onset on each device; null for none.
    ServerToneOutput(std::unique_ptr<Engine> engine, const OutputCorrections *corrections);
    Engine &engine() const { return *m_engine; }

private:
    /// Adds the device's correction, if it has one, to use and returns it in milliseconds.
    double applyCorrection(OutputUse &use) const;
    /// Reads every device's correction from the file.
    void readCorrections();

    std::unique_ptr<Engine> m_engine;
    const OutputCorrections *m_corrections;
    /// The device of the last beep played, with the delay reported then, and the corrections as
    /// read at the last warm-up: a beep reads no file.
    mutable std::mutex m_lastLock;
    std::optional<OutputUse> m_last;
    std::map<QString, double> m_warmCorrections;
};

} // namespace ubrin
