/*
 * Builds the sans-serif and serif fonts from ordered family lists, leaving Qt to take the first
 * one installed and to fall back on the style hint. Only the sans-serif font is narrowed when a
 * substitute is used.
 */
#include "DesignFonts.h"

#include <QFontInfo>
#include <QStringList>

namespace ubrin {

namespace {

// Arial-like stand-ins run about 5 % wider than the bitmap font the layouts were drawn with.
constexpr int standInStretch = 95;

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
    // QFontInfo gives the family actually matched, where font.family() would only repeat the
    // request. With a substitute, text 100 pixels wide shrinks to about 95.
    if (!originals.contains(QFontInfo(font).family())) {
        font.setStretch(standInStretch);
    }
    return font;
}

QFont msSerif(double points)
{
    return fontFrom(QStringList{QStringLiteral("MS Serif"), QStringLiteral("Liberation Serif"),
                                QStringLiteral("Times New Roman"), QStringLiteral("DejaVu Serif")},
                    QFont::Serif, points);
}

} // namespace ubrin
