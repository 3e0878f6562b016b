// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowHints.h"

#include "X11Atoms.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace ubrin {

namespace {

// The Motif window manager hints as window managers read them.
constexpr std::uint32_t hintFunctions = 1U << 0;
constexpr std::uint32_t hintDecorations = 1U << 1;
// Bit 0 of either mask would mean all, with the other bits as exceptions, so neither sets it.
constexpr std::uint32_t functionMove = 1U << 2;
constexpr std::uint32_t functionClose = 1U << 5;
constexpr std::uint32_t decorationBorder = 1U << 1;
constexpr std::uint32_t decorationTitle = 1U << 3;
constexpr std::uint32_t decorationMenu = 1U << 4;

} // namespace

void forbidMinimiseMaximise(QWidget &window)
{
    xcb_connection_t *connection = x11Connection();
    if (connection == nullptr || !window.isWindow()) {
        return;
    }
    const xcb_atom_t hints = atomNamed(connection, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE) {
        return;
    }
    const bool closes = window.windowFlags().testFlag(Qt::WindowCloseButtonHint);
    // Flags, functions, decorations, then input mode and status, which the flags leave
    // unannounced: 3, 36, 26, 0, 0 with a close button, 3, 4, 10, 0, 0 without.
    const std::array<std::uint32_t, 5> value{
        hintFunctions | hintDecorations,
        functionMove | (closes ? functionClose : 0U),
        decorationBorder | decorationTitle | (closes ? decorationMenu : 0U),
        0,
        0,
    };
    // winId() creates the native window if there is none yet, so this works before mapping.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window.winId()), hints, hints, 32,
                        static_cast<std::uint32_t>(value.size()), value.data());
    // xcb only queues the request; flushing sends it without awaiting a reply.
    xcb_flush(connection);
}

} // namespace ubrin
