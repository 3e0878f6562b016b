// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace ubrin::windows1252 {

// The records file keeps one byte per character in Windows-1252, whatever the platform's own
// encoding. Our own table, so the file reads the same with or without ICU. The five bytes that the
// code page leaves undefined (81, 8D, 8F, 90, 9D) stand for the control characters of the same
// value, so every byte reads and writes back unchanged.

/// The byte that stands for c, or nothing when the code page has none.
std::optional<char> byteFor(QChar c);

/// Whether every character of text has a byte.
bool canEncode(QStringView text);

/// text as bytes; a character without a byte becomes '?'.
QByteArray encodeLossy(QStringView text);

/// bytes as text; every byte has a character.
QString decode(QByteArrayView bytes);

} // namespace ubrin::windows1252
