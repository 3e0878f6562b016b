// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColumnsFrame.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

namespace ubrin {

void ColumnsFrame::setColumnCentres(const QList<int> &centres)
{
    m_centres = centres;
    update();
}

int ColumnsFrame::borderTop() const
{
    return fontMetrics().height() / 2;
}

void ColumnsFrame::paintEvent(QPaintEvent *event)
{
    const QStringList words = title().split(u' ', Qt::SkipEmptyParts);
    if (words.size() != m_centres.size()) {
        QGroupBox::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // An etched border, as classic frames have; styles draw a group box's own frame below its
    // title whatever rectangle they are given.
    qDrawShadeRect(&painter, rect().adjusted(0, borderTop(), 0, 0), palette(), true, 1, 0);

    const QFontMetrics metrics = fontMetrics();
    constexpr int gap = 2; // the border stops this far from each word
    for (qsizetype i = 0; i < words.size(); ++i) {
        const int width = metrics.horizontalAdvance(words[i]) + 2 * gap;
        const QRect place(m_centres[i] - width / 2, 0, width, metrics.height());
        painter.fillRect(place, palette().brush(backgroundRole()));
        style()->drawItemText(&painter, place, Qt::AlignCenter, palette(), isEnabled(), words[i],
                              foregroundRole());
    }
}

} // namespace ubrin
