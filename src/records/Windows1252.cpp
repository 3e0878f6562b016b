// SPDX-License-Identifier: GPL-3.0-or-later
#include "Windows1252.h"

#include <array>

namespace ubrin::windows1252 {

namespace {
// Characters of the bytes 80 to 9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> highControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};
constexpr unsigned char firstHighControl = 0x80;
} // namespace

std::optional<char> byteFor(QChar c)
{
    const char16_t unit = c.unicode();
    // Units 0x80 to 0x9F must not pass as themselves, since those bytes mostly mean other
    // characters: U+0080 finds no match below and gives nothing, while U+0081 is in the table and
    // gives 0x81.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return static_cast<char>(unit);
    }
    for (std::size_t i = 0; i < highControlRange.size(); ++i) {
        if (highControlRange[i] == unit) {
            // The index is the distance from 0x80: U+0178, at index 31, gives 0x9F.
            return static_cast<char>(firstHighControl + i);
        }
    }
    return std::nullopt;
}

bool canEncode(QStringView text)
{
    // Each UTF-16 unit is tested alone, so a character stored as a surrogate pair fails at its
    // first half; an empty text passes.
    for (const QChar c : text) {
        if (!byteFor(c)) {
            return false;
        }
    }
    return true;
}

QByteArray encodeLossy(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        // A surrogate pair yields two '?', one per unit, so the result has as many bytes as text
        // has units.
        bytes.append(byteFor(c).value_or('?'));
    }
    return bytes;
}

QString decode(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // Where char is signed, byte 0x80 would be negative and miss the table range without this
        // cast.
        const auto value = static_cast<unsigned char>(byte);
        if (value >= firstHighControl && value < firstHighControl + highControlRange.size()) {
            text.append(QChar(highControlRange[value - firstHighControl]));
        } else {
            text.append(QChar(char16_t(value)));
        }
    }
    return text;
}

} // namespace ubrin::windows1252
