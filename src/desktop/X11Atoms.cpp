// SPDX-License-Identifier: GPL-3.0-or-later
#include "X11Atoms.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ubrin {

// Links Qt's objects to xcb's: finds the toolkit's connection, turns names into atoms over a given
// connection, and maps a QWindow back to its widget. Failure is reported as null or XCB_ATOM_NONE.
xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    // The 0 lets the server create a missing atom, so XCB_ATOM_NONE means the request failed.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    // xcb hands over ownership of the reply; free accepts null after a failure.
    std::free(reply);
    return atom;
}

QWidget *widgetFor(const QWindow *window)
{
    // winId() would create a native window that does not exist yet: ask only a made one.
    if (window == nullptr || window->handle() == nullptr) {
        return nullptr;
    }
    return QWidget::find(window->winId());
}

} // namespace ubrin
