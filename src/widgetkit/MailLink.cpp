// SPDX-License-Identifier: GPL-3.0-or-later
#include "MailLink.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace ubrin {

bool openWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool openMailWithDesktop(const QUrl &url)
{
    // xdg-open, which the toolkit starts and never hears from again, finds the program through
    // the same associations as xdg-mime: asked first, it says whether any is there.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty()) {
        QProcess query;
        query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                              u"x-scheme-handler/" + url.scheme()});
        constexpr int patienceMs = 3000;
        if (query.waitForFinished(patienceMs) && query.exitStatus() == QProcess::NormalExit &&
            query.readAllStandardOutput().trimmed().isEmpty()) {
            return false;
        }
        if (query.state() != QProcess::NotRunning) {
            query.kill();
            query.waitForFinished();
        }
    }
    return openWithDesktop(url);
}

QString noMailProgramMessage(const QString &address)
{
    return u"Aucun programme de messagerie n'a pu s'ouvrir.\nPour toute question, écrivez à : " +
           address;
}

QUrl mailtoUrl(const QString &address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address, QUrl::DecodedMode);
    return url;
}

} // namespace ubrin
