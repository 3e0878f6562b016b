// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QTest>

#include <cstdio>

namespace ubrin::x11test {

/// Runs the Qt test Test on the X display of tools/with-display.sh: what it checks is X11's, so
/// without an X display it is skipped (exit status 77). No session bus: the platform's D-Bus
/// services stay out of it (and libdbus's autolaunch, which leaks, with them).
template <typename Test> int run(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("SKIP: no X display");
        return 77;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace ubrin::x11test
