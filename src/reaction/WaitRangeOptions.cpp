// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaitRangeOptions.h"

namespace ubrin {

// Ties each menu range to its longest wait and mode text. A choice updates marks, mode and seconds
// together, so Minutes5 gives 300 and "Réelle".
int WaitRangeOptions::secondsOf(Range range)
{
    switch (range) {
    case Range::Seconds12:
        return 12;
    case Range::Minutes5:
        return 300;
    case Range::Hour1:
        return 3600;
    case Range::Hours6:
        return 21600;
    }
    // Reached only by a value outside the enumerators.
    return 12;
}

QString WaitRangeOptions::modeOf(Range range)
{
    return range == Range::Seconds12 ? QStringLiteral("Rapide") : QStringLiteral("Réelle");
}

void WaitRangeOptions::setStartValues()
{
    m_tempHasard = 12;
    m_modeTest = QStringLiteral("Rapide");
}

void WaitRangeOptions::choose(Range range)
{
    // Back at 12 seconds the item is disabled, but its check mark keeps its state.
    m_reduceEnabled = range != Range::Seconds12;
    m_modeTest = modeOf(range);
    m_checked[index(range)] = true;
    m_tempHasard = secondsOf(range);
    for (std::size_t i = 0; i < m_checked.size(); ++i) {
        if (i != index(range)) {
            m_checked[i] = false;
        }
    }
}

} // namespace ubrin
