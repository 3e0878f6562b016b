// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

namespace ubrin {

/// Layouts are given in twips: 15 twips make one pixel at 96 dpi.
constexpr int twips(double value)
{
    const double pixels = value / 15.0;
    return static_cast<int>(pixels < 0 ? pixels - 0.5 : pixels + 0.5);
}

constexpr QRect twipsRect(double left, double top, double width, double height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

} // namespace ubrin
