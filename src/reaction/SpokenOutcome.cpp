// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpokenOutcome.h"

#include "TimeDisplay.h"

namespace ubrin {

// Builds the French sentences for a screen reader. The record sentence embeds the delay text, so
// both share one number format and unit rule.
QString spokenDelay(double seconds)
{
    // French takes the singular below two.
    return formatSeconds(seconds) +
           (seconds >= 2.0 ? QStringLiteral(" secondes") : QStringLiteral(" seconde"));
}

QString spokenRecord(double seconds, int rank, int rankCount)
{
    // The delay text holds no percent sign, so the later arg calls fill only %2 and %3.
    return QStringLiteral("Record : %1, rang %2 sur %3.")
        .arg(spokenDelay(seconds))
        .arg(rank)
        .arg(rankCount);
}

QString spokenNoSound()
{
    return QStringLiteral("Pas de sortie son : le temps de réaction n'est pas mesuré.");
}

} // namespace ubrin
