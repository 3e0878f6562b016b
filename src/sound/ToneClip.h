// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace ubrin {

/// A tone ready to be played: 16-bit little-endian mono samples and their rate.
struct ToneClip
{
    int sampleRate = 0;
    QByteArray pcm;

    /// How long the samples play.
    std::chrono::microseconds length() const
    {
        return sampleRate == 0
                   ? std::chrono::microseconds(0)
                   : std::chrono::microseconds(qint64(pcm.size()) / qint64(sizeof(qint16)) *
                                               1'000'000 / sampleRate);
    }
};

/// The samples of a 16-bit mono PCM WAV file as the tone builder writes it; nothing when the
/// bytes are not such a file. Bytes past the data chunk are no part of the tone.
std::optional<ToneClip> parseToneClip(const QByteArray &wave);

/// parseToneClip over the file at path; nothing when it cannot be read.
std::optional<ToneClip> readToneClip(const QString &path);

} // namespace ubrin
