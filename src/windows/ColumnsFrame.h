// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>
#include <QList>

namespace ubrin {

/// A frame whose title is a line of column headers: each word of the title is drawn over its
/// column, interrupting the frame's top border, as a classic frame draws its caption in the
/// border. Spacing a header line with blanks only works in the font it was written for.
class ColumnsFrame final : public QGroupBox
{
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

    /// The horizontal centre of each column, left to right, in the frame's coordinates; the
    /// title's words go over them in order.
    void setColumnCentres(const QList<int> &centres);

    /// Where the top border runs: through the middle of the headers.
    int borderTop() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<int> m_centres;
};

} // namespace ubrin
