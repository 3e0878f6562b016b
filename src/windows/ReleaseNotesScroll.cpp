// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReleaseNotesScroll.h"

#include "Twips.h"

namespace ubrin {

bool ReleaseNotesScroll::step()
{
    m_height += stepUnits;
    m_top -= stepUnits;
    if (m_height > greatestHeightUnits) {
        m_top = 0;
        m_height = restartHeightUnits;
        return true;
    }
    return false;
}

int ReleaseNotesScroll::topPixels() const
{
    return twips(m_top * twipsPerUnit);
}

int ReleaseNotesScroll::heightPixels() const
{
    // Takes the difference of two rounded edges: step() leaves top plus height unchanged until a
    // restart, whereas rounding the height alone could shift the bottom by a pixel.
    return twips((m_top + m_height) * twipsPerUnit) - topPixels();
}

} // namespace ubrin
