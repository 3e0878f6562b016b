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
    /// The platform the user chose, with X11 behind it for when Qt cannot load that one (the
    /// Wayland plugin is a package of its own).
    ChosenWithX11Behind,
};

DisplayChoice chooseDisplay(const DisplaySession &session);

/// The session as the process's environment and command line describe it.
DisplaySession currentDisplaySession(int argc, char *argv[]);

/// QT_QPA_PLATFORM's list for ChosenWithX11Behind: the user's platforms, then xcb; Qt takes the
/// first that loads.
QByteArray platformsWithX11Behind(const QByteArray &chosen);

/// Applies the choice to the environment before the toolkit starts: XWayland sets
/// QT_QPA_PLATFORM to xcb, ChosenWithX11Behind puts xcb after the user's. Returns false for None.
bool applyDisplayChoice(DisplayChoice choice, const DisplaySession &session);

/// Watches the toolkit load its platform, from just before the QApplication is built to
/// started(), right after: a platform that did not load and was passed over for X11 is said in
/// one line of ours instead of Qt's; none that loads ends the program with status 1 and a French
/// line, instead of Qt's abort.
class PlatformStartWatch
{
public:
    /// chosen: QT_QPA_PLATFORM as the user set it (empty when the program chose).
    explicit PlatformStartWatch(QByteArray chosen);
    ~PlatformStartWatch();
    PlatformStartWatch(const PlatformStartWatch &) = delete;
    PlatformStartWatch &operator=(const PlatformStartWatch &) = delete;

    /// The platform loaded: Qt's messages of the start passed on, or the line about the fallback.
    void started();
};

/// The one line said on stderr when there is no display.
inline constexpr const char *noDisplayMessage =
    "ubrin-test : aucun écran où afficher la fenêtre (ni DISPLAY ni WAYLAND_DISPLAY).\n";

} // namespace ubrin
