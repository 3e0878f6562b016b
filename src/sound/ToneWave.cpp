// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToneWave.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace ubrin {

namespace {

// The tone's own value of pi: the file must not change with a more exact one.
constexpr double tonePi = 3.1415926;
constexpr double toneAmplitude = 20000.0;

template <typename T> void putLittleEndian(char *at, T value)
{
    qToLittleEndian(value, at);
}

} // namespace

// For 11025 samples: blockAlign 2, byteRate 44100, dataSize 22050 and riffSize 22086. The 36 is
// the header without its first 8 bytes, which riffSize does not count.
WaveHeader WaveHeader::forSamples(int nsamps)
{
    WaveHeader header;
    header.blockAlign = static_cast<std::int16_t>(header.bitsPerSample / 8);
    header.byteRate = header.blockAlign * header.sampleRate;
    header.dataSize = header.blockAlign * nsamps;
    header.riffSize = 36 + header.dataSize;
    return header;
}

QByteArray WaveHeader::toBytes() const
{
    QByteArray bytes(size, '\0');
    char *out = bytes.data();
    std::memcpy(out + 0, riff, 4);
    putLittleEndian(out + 4, riffSize);
    std::memcpy(out + 8, waveFmt, 8);
    putLittleEndian(out + 16, fmtSize);
    putLittleEndian(out + 20, formatTag);
    putLittleEndian(out + 22, channels);
    putLittleEndian(out + 24, sampleRate);
    putLittleEndian(out + 28, byteRate);
    putLittleEndian(out + 32, blockAlign);
    putLittleEndian(out + 34, bitsPerSample);
    std::memcpy(out + 36, data, 4);
    putLittleEndian(out + 40, dataSize);
    return bytes;
}

QByteArray toneWaveBytes(int frHz, int nsamps)
{
    const WaveHeader header = WaveHeader::forSamples(nsamps);
    QByteArray bytes = header.toBytes();
    // The header bytes stay in place; the loop below fills the whole added part, two bytes per
    // sample.
    bytes.resize(WaveHeader::size + header.dataSize);

    const double ratio = static_cast<double>(toneSampleRate) / frHz;
    const double twoPi = 2.0 * tonePi;
    // The phase step per sample: 1000 Hz gives a ratio of 22.05 and a step of about 0.285. At 0 Hz
    // the ratio is infinite and the step 0, so the samples are all zero.
    const double inc = twoPi / ratio;
    double phase = 0.0;
    char *out = bytes.data() + WaveHeader::size;
    for (int i = 0; i < nsamps; ++i) {
        // nearbyint rounds an exact half to the even neighbour in the default rounding mode.
        const auto sample =
            static_cast<std::int16_t>(std::nearbyint(std::sin(phase) * toneAmplitude));
        phase += inc;
        // One subtraction is enough while frHz is at most toneSampleRate. At 1000 Hz the first
        // wrap comes after 23 steps, from about 6.554 to 0.271.
        if (phase > twoPi) {
            phase -= twoPi;
        }
        putLittleEndian(out + 2 * i, sample);
    }
    return bytes;
}

} // namespace ubrin
