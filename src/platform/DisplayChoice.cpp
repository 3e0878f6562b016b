// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayChoice.h"

#include <QtGlobal>

#include <cstring>

namespace ubrin {

// Settles the display platform in three steps: currentDisplaySession reads the environment and
// arguments, chooseDisplay decides from that alone, and applyDisplayChoice writes the result back.
// All three must run before the application object exists, because Qt reads QT_QPA_PLATFORM while
// constructing it.
DisplayChoice chooseDisplay(const DisplaySession &session)
{
    // Tested first, so an explicit platform such as "offscreen" is kept even with no display
    // variable set, instead of ending as None.
    if (!session.chosenPlatform.isEmpty() || session.platformArgument) {
        return DisplayChoice::AsGiven;
    }
    if (!session.waylandDisplay.isEmpty() && !session.x11Display.isEmpty()) {
        return DisplayChoice::XWayland;
    }
    // Wayland without XWayland still shows the window, without staying on top.
    if (!session.waylandDisplay.isEmpty() || !session.x11Display.isEmpty()) {
        return DisplayChoice::AsGiven;
    }
    return DisplayChoice::None;
}

DisplaySession currentDisplaySession(int argc, char *argv[])
{
    DisplaySession session{
        .x11Display = qgetenv("DISPLAY"),
        .waylandDisplay = qgetenv("WAYLAND_DISPLAY"),
        .chosenPlatform = qgetenv("QT_QPA_PLATFORM"),
    };
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0 ||
            std::strncmp(argv[i], "-platform=", 10) == 0) {
            // The 10 compared above is the length of "-platform=", so any value after the equals
            // sign matches.
            session.platformArgument = true;
        }
    }
    return session;
}

bool applyDisplayChoice(DisplayChoice choice)
{
    switch (choice) {
    case DisplayChoice::None:
        return false;
    case DisplayChoice::XWayland:
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    case DisplayChoice::AsGiven:
        return true;
    }
    return true;
}

} // namespace ubrin
