// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

namespace ubrin {

/// Says a short text through the screen reader without taking the focus or drawing anything: a
/// notification of no size, shown afresh with the text as its name for every announcement.
/// Orca speaks a notification when it is shown; a text in an unfocused label it never speaks.
class Announcer final : public QWidget
{
    Q_OBJECT
public:
    explicit Announcer(QWidget *parent);

    /// Has the screen reader say text; an empty text says nothing.
    void announce(const QString &text);
    /// What was announced last, empty before the first announcement.
    QString lastAnnouncement() const { return m_last; }

private:
    QString m_last;
};

} // namespace ubrin
