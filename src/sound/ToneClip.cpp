// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToneClip.h"

#include "ToneWave.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace ubrin {

namespace {

// Turns the bytes of a WAV file into a playable clip, accepting only the fixed 44-byte header
// layout. The size is checked first, because the helpers here read at fixed offsets without any
// bounds check. Files with extra chunks before the data are therefore refused.
template <typename T> T readLittleEndian(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

bool hasText(const QByteArray &bytes, int offset, const char *text)
{
    return std::memcmp(bytes.constData() + offset, text, std::strlen(text)) == 0;
}

} // namespace

std::optional<ToneClip> parseToneClip(const QByteArray &wave)
{
    if (wave.size() < WaveHeader::size || !hasText(wave, 0, "RIFF") ||
        !hasText(wave, 8, "WAVEfmt ") || !hasText(wave, 36, "data")) {
        return std::nullopt;
    }
    const auto formatTag = readLittleEndian<qint16>(wave, 20);
    const auto channels = readLittleEndian<qint16>(wave, 22);
    const auto sampleRate = readLittleEndian<qint32>(wave, 24);
    const auto bitsPerSample = readLittleEndian<qint16>(wave, 34);
    const auto dataSize = readLittleEndian<qint32>(wave, 40);
    // The last test compares with what follows the header: a 100-byte file may declare at most 56
    // data bytes. Odd sizes are refused because a sample takes two bytes.
    if (formatTag != 1 || channels != 1 || bitsPerSample != 16 || sampleRate <= 0 || dataSize < 0 ||
        dataSize % 2 != 0 || dataSize > wave.size() - WaveHeader::size) {
        return std::nullopt;
    }
    return ToneClip{sampleRate, wave.mid(WaveHeader::size, dataSize)};
}

std::optional<ToneClip> readToneClip(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return parseToneClip(file.readAll());
}

} // namespace ubrin
