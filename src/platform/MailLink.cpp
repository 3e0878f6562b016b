// SPDX-License-Identifier: GPL-3.0-or-later
#include "MailLink.h"

#include <QDesktopServices>

namespace ubrin {

// Builds mailto links and hands URLs to the desktop; nothing is kept between calls.
bool openWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QUrl mailtoUrl(const QString &address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // DecodedMode takes a '%' literally, so "%20" in an address does not become a blank.
    url.setPath(address, QUrl::DecodedMode);
    return url;
}

} // namespace ubrin
