// SPDX-License-Identifier: GPL-3.0-or-later
#include "CentredText.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace ubrin {

void setCentredLines(QTextEdit &box, const QStringList &lines)
{
    box.setPlainText(lines.join(u'\n'));
    QTextCursor cursor(box.document());
    // Alignment belongs to each block, and every line is now its own block, so the merge must
    // cover the whole document.
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
}

} // namespace ubrin
