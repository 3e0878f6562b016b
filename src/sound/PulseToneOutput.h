#pragma once

#include "ToneOutput.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace ubrin {

/// The beep through the PulseAudio client library, which PulseAudio and PipeWire desktops both
/// serve. Everything that talks to the server runs on a main loop thread of its own, so no call
/// here waits on the server: the warm-up, about a second before the beep is due, opens a
/// low-latency stream that runs on silence, the beep splices the tone into it and returns at once
/// with the moment the tone's first sample will be heard, and the return to idle closes the
/// stream once the tone has played out. Without a server, or when it fails or goes away, the beep
/// is silent and its moment is that of the call. All members may be called from any thread.
class PulseToneOutput final : public ToneOutput
{
public:
    /// Where the playback stream stands, for tests and measurements.
    enum class StreamState
    {
        Closed,  ///< no stream: no audio device is held
        Opening, ///< connecting, or waiting for the server's first timing report
        Running, ///< playing silence; a beep now gets a predicted onset
        Closing, ///< playing out what was written before it closes
    };

    /// server: a server address such as "unix:/run/user/1000/pulse/native"; empty for the
    /// user's own server, found as every PulseAudio client finds it.
    explicit PulseToneOutput(const QByteArray &server = {});
    ~PulseToneOutput() override;
    Q_DISABLE_COPY_MOVE(PulseToneOutput)

    /// Reads the tone's samples, once, from the built tone file at path. sndPlaySoundA plays them
    /// when it is given that file's name. False when the file holds no playable tone: the beep
    /// is then silent.
    bool loadTone(const QString &path);

    void toneFileBuilt(const QString &path) override { loadTone(path); }
    void warmUp() override;
    /// Always plays in the background, whatever the flags: the program asks for nothing else.
    TimePoint sndPlaySoundA(const QString &name, unsigned flags) override;
    void rest() override;

    StreamState streamState() const;

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
};

} // namespace ubrin
