// SPDX-License-Identifier: GPL-3.0-or-later
#include "Scrambler.h"

#include <array>

namespace ubrin {

namespace {
// Never change these: every records file written so far is scrambled with them.
constexpr std::array<unsigned char, 8> masks = {0xA7, 0x3C, 0x5E, 0xD1, 0x68, 0x93, 0x2B, 0xF6};
} // namespace

QByteArray crypt_decrypt(QByteArrayView bytes)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ masks[i % masks.size()]);
    }
    return out;
}

} // namespace ubrin
