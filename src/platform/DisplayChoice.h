// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace ubrin {

/// What the environment says about where windows can be shown.
struct DisplaySession
{
    QByteArray x11Display;         ///< DISPLAY
    QByteArray waylandDisplay;     ///< WAYLAND_DISPLAY
    QByteArray chosenPlatform;     ///< QT_QPA_PLATFORM
    bool platformArgument = false; ///< -platform on the command line
};

enum class DisplayChoice
{
    /// Nowhere to show a window: the program says so and ends before the toolkit starts.
    None,
    /// The toolkit's own choice, or the user's.
    AsGiven,
    /// A Wayland session with XWayland: the X11 platform, since a native Wayland client can
    /// neither keep itself on top nor restore itself from minimised at the beep.
    XWayland,
};

DisplayChoice chooseDisplay(const DisplaySession &session);

/// The session as the process's environment and command line describe it.
DisplaySession currentDisplaySession(int argc, char *argv[]);

/// Applies the choice to the environment before the toolkit starts: XWayland sets
/// QT_QPA_PLATFORM to xcb. Returns false for None.
bool applyDisplayChoice(DisplayChoice choice);

/// The one line said on stderr when there is no display.
inline constexpr const char *noDisplayMessage =
    "ubrin-test : aucun écran où afficher la fenêtre (ni DISPLAY ni WAYLAND_DISPLAY).\n";

} // namespace ubrin
