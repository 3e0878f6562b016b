// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayChoice.h"

#include <QByteArrayList>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <cstring>

namespace ubrin {

namespace {

/// The platforms' names in a QT_QPA_PLATFORM list ("wayland:option;xcb" names wayland and xcb).
QByteArrayList platformsOf(const QByteArray &list)
{
    QByteArrayList names;
    for (const QByteArray &entry : list.split(';')) {
        // With no colon indexOf gives -1 and the whole entry is the name; for "wayland:option" it
        // gives 7, and the first 7 characters are kept.
        const qsizetype options = entry.indexOf(':');
        names << (options < 0 ? entry : entry.left(options)).trimmed();
    }
    return names;
}

} // namespace

QByteArray platformsWithX11Behind(const QByteArray &chosen)
{
    // Qt tries the list from left to right, so the user's choice keeps its place in front:
    // "wayland" becomes "wayland;xcb".
    return chosen + ";xcb";
}

DisplayChoice chooseDisplay(const DisplaySession &session)
{
    // Qt lets the command line win over QT_QPA_PLATFORM, so changing the variable would serve
    // nothing.
    if (session.platformArgument) {
        return DisplayChoice::AsGiven;
    }
    if (!session.chosenPlatform.isEmpty()) {
        // With an X display, "wayland" gets xcb added behind it, while "wayland;xcb" is left as it
        // is.
        return session.x11Display.isEmpty() || platformsOf(session.chosenPlatform).contains("xcb")
                   ? DisplayChoice::AsGiven
                   : DisplayChoice::ChosenWithX11Behind;
    }
    if (!session.waylandDisplay.isEmpty() && !session.x11Display.isEmpty()) {
        return DisplayChoice::XWayland;
    }
    // Wayland without XWayland still shows the window, without staying on top.
    if (!session.waylandDisplay.isEmpty() || !session.x11Display.isEmpty()) {
        return DisplayChoice::AsGiven;
    }
    // Neither display is set and no platform was asked for, so there is nowhere to show a window.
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
        // The last test compares 10 characters, the length of "-platform=", so whatever value
        // follows it matches.
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0 ||
            std::strncmp(argv[i], "-platform=", 10) == 0) {
            session.platformArgument = true;
        }
    }
    return session;
}

bool applyDisplayChoice(DisplayChoice choice, const DisplaySession &session)
{
    switch (choice) {
    case DisplayChoice::None:
        return false;
    case DisplayChoice::XWayland:
        // Takes effect only if done before the QGuiApplication is built, which is when Qt reads
        // the variable.
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    case DisplayChoice::ChosenWithX11Behind:
        qputenv("QT_QPA_PLATFORM", platformsWithX11Behind(session.chosenPlatform));
        return true;
    case DisplayChoice::AsGiven:
        return true;
    }
    return true;
}

namespace {

/// What the watch keeps while the toolkit loads its platform; one start at a time.
struct PlatformStart
{
    QByteArray chosen;
    QtMessageHandler previous = nullptr;
    /// Qt's own lines about the platforms it tried, held until it is known whether they matter.
    struct Line
    {
        QtMsgType type;
        const char *category; // the category's own name, which lives as long as the program
        QString text;
    };
    std::vector<Line> held;
};
// A message handler is a plain function with no data of its own, so it reaches the watch through
// this pointer; null when no watch is running.
PlatformStart *watching = nullptr;

void passHeldLines()
{
    for (const PlatformStart::Line &line : watching->held) {
        // Only the category was kept with the line, so file, line and function are passed as
        // unknown.
        const QMessageLogContext context(nullptr, 0, nullptr, line.category);
        watching->previous(line.type, context, line.text);
    }
    watching->held.clear();
}

void duringPlatformStart(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // 7 is the length of "qt.qpa.", so "qt.qpa.plugin" counts.
    const bool aboutPlatforms =
        context.category != nullptr && qstrncmp(context.category, "qt.qpa.", 7) == 0;
    if (type == QtFatalMsg) {
        // Qt found no platform it could load: said in French, and ended, rather than aborted.
        passHeldLines();
        // Follows the held lines, which give Qt's own reasons and would be lost at the exit.
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("ubrin-test : Qt ne peut ouvrir aucune plateforme "
                                               "d'affichage (QT_QPA_PLATFORM=%1).")
                                    .arg(QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM")))));
        // Qt aborts once a handler returns from a fatal message, so this must not return. No
        // destructors or exit handlers run.
        std::_Exit(1);
    }
    if (aboutPlatforms && type != QtDebugMsg) {
        watching->held.push_back({type, context.category, text});
        return;
    }
    watching->previous(type, context, text);
}

} // namespace

PlatformStartWatch::PlatformStartWatch(QByteArray chosen)
{
    static PlatformStart start;
    start.chosen = std::move(chosen);
    // The static object may still carry lines from an earlier watch.
    start.held.clear();
    // Set before the handler is installed, which uses the pointer without checking it.
    watching = &start;
    start.previous = qInstallMessageHandler(duringPlatformStart);
}

PlatformStartWatch::~PlatformStartWatch()
{
    // After an explicit started() the pointer is null and there is nothing left to undo.
    if (watching != nullptr) {
        started();
    }
}

void PlatformStartWatch::started()
{
    // Put back first, so that messages from here on no longer enter the watch.
    qInstallMessageHandler(watching->previous);
    const QByteArrayList tried = platformsOf(watching->chosen);
    const QString loaded = QGuiApplication::platformName();
    // Only the first name asked for counts: with "wayland;xcb" chosen and xcb loaded, the sentence
    // below replaces Qt's held lines; with wayland loaded, they are passed on.
    if (!watching->chosen.isEmpty() && !tried.isEmpty() &&
        loaded != QString::fromLatin1(tried.first())) {
        std::fprintf(
            stderr, "%s\n",
            qPrintable(QStringLiteral("ubrin-test : la plateforme « %1 » de QT_QPA_PLATFORM ne "
                                      "se charge pas (pour Wayland, le paquet qt6-wayland) ; la "
                                      "fenêtre passe par %2.")
                           .arg(QString::fromLatin1(tried.first()), loaded)));
        watching->held.clear();
    } else {
        passHeldLines();
    }
    // Cleared last, since passHeldLines still needs it.
    watching = nullptr;
}

} // namespace ubrin
