// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordCell.h"

#include <QLocale>

namespace ubrin {

namespace {
// Turns a table cell into display text: shownText visits the variant with these overloads, and an
// alternative that none accepts fails to compile.
struct ShownTextOf
{
    QString operator()(std::monostate) const { return {}; }
    QString operator()(const QString &text) const { return text; }
    QString operator()(const QDate &date) const
    {
        return QLocale().toString(date, QLocale::ShortFormat);
    }
    QString operator()(double number) const
    {
        QLocale locale;
        // Without grouping, 1234.5 reads "1234,5" in a French locale.
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
        return locale.toString(number, 'g', QLocale::FloatingPointShortest);
    }
};
} // namespace

QString shownText(const RecordCell &cell)
{
    return std::visit(ShownTextOf{}, cell);
}

} // namespace ubrin
