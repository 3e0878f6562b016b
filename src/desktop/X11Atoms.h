// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

namespace ubrin {

/// The atom of that name on connection's server, or XCB_ATOM_NONE. One round trip: callers keep
/// the atoms they need, which never change while the connection lasts.
xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name);

} // namespace ubrin
