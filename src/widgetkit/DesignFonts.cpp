// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesignFonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ubrin {

namespace {

// Arial-like stand-ins run about 5 % wider than the bitmap font the layouts were drawn with.
constexpr int standInStretch = 95;

// Arial's advance widths of a to z add up to 26067 of its 2048 units per em. Another stand-in
// (DejaVu Sans, the one font of a minimal desktop, is about a tenth wider) is narrowed by as
// much more as its own letters are wider, so captions fit as they do in Liberation Sans.
const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
constexpr double arialAlphabetEms = 26067.0 / 2048.0;

int stretchFor(const QFont &standIn)
{
    QFont large = standIn;
    large.setStretch(100);
    constexpr int measuringPixels = 200; // large enough that hinting rounds nothing away
    large.setPixelSize(measuringPixels);
    const double ems = QFontMetricsF(large).horizontalAdvance(alphabet) / measuringPixels;
    if (ems <= 0) {
        return standInStretch;
    }
    return std::clamp(int(std::lround(standInStretch * arialAlphabetEms / ems)), 50, 100);
}

QFont fontFrom(const QStringList &families, QFont::StyleHint hint, double points)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPointSizeF(points);
    return font;
}

} // namespace

QFont msSansSerif(double points)
{
    const QStringList originals{QStringLiteral("MS Sans Serif"),
                                QStringLiteral("Microsoft Sans Serif")};
    QFont font =
        fontFrom(originals + QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                         QStringLiteral("DejaVu Sans")},
                 QFont::SansSerif, points);
    const QString family = QFontInfo(font).family();
    if (originals.contains(family)) {
        return font;
    }
    const bool arialWidths = family == u"Liberation Sans" || family == u"Arial";
    font.setStretch(arialWidths ? standInStretch : stretchFor(font));
    return font;
}

QFont msSerif(double points)
{
    return fontFrom(QStringList{QStringLiteral("MS Serif"), QStringLiteral("Liberation Serif"),
                                QStringLiteral("Times New Roman"), QStringLiteral("DejaVu Serif")},
                    QFont::Serif, points);
}

} // namespace ubrin
