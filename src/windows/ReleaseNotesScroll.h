// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ubrin {

/// Top and height of the About window's version history box, in that window's vertical units
/// (1.065 twips). Each step grows the box upward over the top of the window while its bottom
/// edge stays put, which scrolls the text up; past the greatest height it starts over.
class ReleaseNotesScroll
{
public:
    static constexpr double twipsPerUnit = 1.065;
    static constexpr double stepUnits = 15;
    /// Beyond this height (not at it) the next step starts over.
    static constexpr double greatestHeightUnits = 14918;
    static constexpr double restartHeightUnits = 2478;
    /// The box's design place: top 0, 2640 twips high.
    static constexpr double designHeightUnits = 2640 / twipsPerUnit;

    double top() const { return m_top; }
    double height() const { return m_height; }

    /// One tick of the scrolling timer. Returns true when it started over.
    bool step();

    /// Place in pixels; the bottom edge keeps its pixel while the box grows.
    int topPixels() const;
    int heightPixels() const;

private:
    double m_top = 0;
    double m_height = designHeightUnits;
};

} // namespace ubrin
