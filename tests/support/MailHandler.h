// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

/// Stands in for the desktop's mail program: registered with QDesktopServices::setUrlHandler,
/// it keeps the URLs it was asked to open.
class MailHandler : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};
