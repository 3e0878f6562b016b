// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace ubrin {

/// Hands a URL to whatever opens it; false when nothing could be started.
using UrlOpener = std::function<bool(const QUrl &)>;

/// The desktop's handler for the URL's scheme (QDesktopServices::openUrl). No shell is involved.
bool openWithDesktop(const QUrl &url);

/// Opens a mailto: link with the desktop's mail program; false, before anything is started, when
/// the desktop names none for mailto: (xdg-open would only fail later, out of sight).
bool openMailWithDesktop(const QUrl &url);

/// What the user is told when no mail program could start: the address to write to, in French.
QString noMailProgramMessage(const QString &address);

/// The mailto: link to address. The address is only ever the path of a mailto URL: blanks,
/// quotes, semicolons, '?' or a scheme of its own inside it stay part of that path.
QUrl mailtoUrl(const QString &address);

} // namespace ubrin
