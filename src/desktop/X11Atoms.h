// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

class QWidget;
class QWindow;

namespace ubrin {

/// The toolkit's connection to the X11 server, or null on another platform or before the
/// application exists. Every request of this library to the server goes through it.
xcb_connection_t *x11Connection();

/// The atom of that name on connection's server, or XCB_ATOM_NONE. One round trip: callers keep
/// the atoms they need, which never change while the connection lasts.
xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name);

/// The widget shown in window, or null when window is null, not yet created or not a widget's.
QWidget *widgetFor(const QWindow *window);

} // namespace ubrin
