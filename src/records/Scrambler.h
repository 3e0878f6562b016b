// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace ubrin {

/// The records file's scrambling, both ways: the byte at 0-based offset i is XORed with mask
/// i mod 8 of a fixed table, so applying it twice gives the bytes back. Same length, no header.
QByteArray crypt_decrypt(QByteArrayView bytes);

} // namespace ubrin
