// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimeDisplay.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace ubrin {

namespace {
/// The digits of a whole, non-negative number, however large.
QString integerDigits(double whole)
{
    char digits[400]; // the largest double has 309 digits
    const auto result =
        std::to_chars(digits, digits + sizeof digits, whole, std::chars_format::fixed, 0);
    return QString::fromLatin1(digits, result.ptr - digits);
}
} // namespace

QString formatSeconds(double seconds)
{
    // Work in whole thousandths so the rounding is the same for every locale. A records file may
    // hold any number, and past 2^53 a double has no fraction left while its thousandths could
    // overflow: such a time is whole already.
    const double magnitude = std::fabs(seconds);
    QString thousandths = magnitude < 0x1p53 ? integerDigits(std::round(magnitude * 1000.0))
                                             : integerDigits(magnitude).append(u"000");
    const bool negative = seconds < 0 && thousandths != u"0";
    thousandths = thousandths.rightJustified(4, u'0');
    const QString sign = negative ? QStringLiteral("-") : QString();
    return sign + thousandths.chopped(3) + QLocale().decimalPoint() + thousandths.right(3);
}

} // namespace ubrin
