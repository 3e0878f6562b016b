// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerToneOutput.h"

#include <QFileInfo>

namespace ubrin {

// Forwards each public call to the server's engine, but only when the engine's loop thread has
// started. Otherwise a beep fails with NoServer, the stream counts as closed, and warm-up and rest
// do nothing. File names are made absolute both when a tone is loaded and when it is played, so
// the engine compares like with like.
ServerToneOutput::ServerToneOutput(std::unique_ptr<Engine> engine) : m_engine(std::move(engine)) {}

ServerToneOutput::~ServerToneOutput() = default;

bool ServerToneOutput::loadTone(const QString &path)
{
    std::optional<ToneClip> clip = readToneClip(path);
    const bool loaded = clip.has_value();
    if (m_engine->started()) {
        m_engine->setTone(std::move(clip), QFileInfo(path).absoluteFilePath());
    }
    // Tells only whether the file parsed: it can be true with no loop running, when the engine was
    // given no tone.
    return loaded;
}

void ServerToneOutput::warmUp()
{
    if (m_engine->started()) {
        m_engine->warmUp();
    }
}

ToneStart ServerToneOutput::sndPlaySoundA(const QString &name, unsigned)
{
    if (!m_engine->started()) {
        return ToneStart::failed(ToneFailure::NoServer);
    }
    return m_engine->play(QFileInfo(name).absoluteFilePath());
}

std::optional<ToneFailure> ServerToneOutput::missing()
{
    if (!m_engine->started()) {
        return ToneFailure::NoServer;
    }
    return m_engine->missing();
}

void ServerToneOutput::rest()
{
    if (m_engine->started()) {
        m_engine->rest();
    }
}

ServerToneOutput::StreamState ServerToneOutput::streamState() const
{
    return m_engine->started() ? m_engine->state() : StreamState::Closed;
}

} // namespace ubrin
