// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BeepTone.h"

#include <QByteArray>

#include <cstdint>

namespace ubrin {

/// The RIFF/WAVE header of a 16-bit mono PCM file, field by field as it lies at the start of the
/// file (44 bytes, little-endian).
struct WaveHeader
{
    char riff[4] = {'R', 'I', 'F', 'F'};
    std::int32_t riffSize = 0;
    char waveFmt[8] = {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    std::int32_t fmtSize = 16;
    std::int16_t formatTag = 1;
    std::int16_t channels = 1;
    std::int32_t sampleRate = toneSampleRate;
    std::int32_t byteRate = 0;
    std::int16_t blockAlign = 0;
    std::int16_t bitsPerSample = 16;
    char data[4] = {'d', 'a', 't', 'a'};
    std::int32_t dataSize = 0;

    static constexpr int size = 44;

    /// The header of a file holding nsamps samples.
    static WaveHeader forSamples(int nsamps);
    /// The 44 bytes as they are written to the file.
    QByteArray toBytes() const;
};

/// The whole beep file for a sine of frHz hertz over nsamps samples (0 <= nsamps < 2^30): the
/// header, then the samples, each sin(phase) x 20000 rounded half to even. The phase arithmetic
/// uses pi as 3.1415926 so that every build gives the same bytes.
QByteArray toneWaveBytes(int frHz, int nsamps);

} // namespace ubrin
