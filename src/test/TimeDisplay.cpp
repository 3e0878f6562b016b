#include "TimeDisplay.h"

#include <QLocale>

#include <cmath>

namespace ubrin {

QString formatSeconds(double seconds)
{
    // Work in whole thousandths so the rounding is the same for every locale.
    const double thousandths = std::round(seconds * 1000.0);
    const bool negative = thousandths < 0;
    const auto magnitude = static_cast<long long>(std::fabs(thousandths));
    const QString whole = QString::number(magnitude / 1000);
    const QString fraction = QString::number(magnitude % 1000).rightJustified(3, u'0');
    const QString sign = negative ? QStringLiteral("-") : QString();
    return sign + whole + QLocale().decimalPoint() + fraction;
}

} // namespace ubrin
