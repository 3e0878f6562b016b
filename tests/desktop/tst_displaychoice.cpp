// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayChoice.h"

#include <QTest>

using namespace ubrin;

// Checks which display the program settles on, given the X11 and Wayland displays, the platform
// the user chose and a -platform argument. One table fills a DisplaySession by hand and passes it
// to chooseDisplay(); the other builds an argument vector and lets currentDisplaySession() find
// the flag in it. The declaration here lets DisplayChoice be a column of the first table. No
// application object is created, so the tests need no display themselves.
Q_DECLARE_METATYPE(ubrin::DisplayChoice)

/// Where the program shows its windows, from the session's environment.
class TestDisplayChoice : public QObject
{
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void platformArgumentIsSeen_data();
    void platformArgumentIsSeen();
};

void TestDisplayChoice::choice_data()
{
    // An empty value stands for a display or platform that is not set. The columns are in the
    // order in which the rows below stream their values.
    QTest::addColumn<QByteArray>("x11");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<bool>("platformArgument");
    QTest::addColumn<DisplayChoice>("expected");

    QTest::newRow("X11 session") << QByteArray(":0") << QByteArray() << QByteArray() << false
                                 << DisplayChoice::AsGiven;
    // With both displays and no choice by the user, X11 is preferred; this is the one row that
    // expects XWayland.
    QTest::newRow("Wayland with XWayland: through X11")
        << QByteArray(":0") << QByteArray("wayland-0") << QByteArray() << false
        << DisplayChoice::XWayland;
    // Qt may not load it (qt6-wayland is a package of its own): X11 stays behind it.
    QTest::newRow("Wayland with XWayland, platform chosen by the user")
        << QByteArray(":0") << QByteArray("wayland-0") << QByteArray("wayland") << false
        << DisplayChoice::ChosenWithX11Behind;
    // X11 has to be recognised inside a list and with an option after the colon, otherwise xcb
    // would be added a second time.
    QTest::newRow("the user's list already ends with X11")
        << QByteArray(":0") << QByteArray("wayland-0") << QByteArray("wayland;xcb:nograb") << false
        << DisplayChoice::AsGiven;
    QTest::newRow("X11 chosen, with an option")
        << QByteArray(":0") << QByteArray() << QByteArray("xcb:nograb") << false
        << DisplayChoice::AsGiven;
    // Same choice as two rows above where X11 was added behind, but with no X11 display there is
    // nothing to add.
    QTest::newRow("Wayland chosen, no X11 to fall back on")
        << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland") << false
        << DisplayChoice::AsGiven;
    QTest::newRow("Wayland with XWayland, -platform on the command line")
        << QByteArray(":0") << QByteArray("wayland-0") << QByteArray() << true
        << DisplayChoice::AsGiven;
    QTest::newRow("Wayland without XWayland: native")
        << QByteArray() << QByteArray("wayland-0") << QByteArray() << false
        << DisplayChoice::AsGiven;
    // None needs all four inputs to be empty or false. The two rows after it show that either way
    // of naming a platform is enough to leave the session as given.
    QTest::newRow("no display at all")
        << QByteArray() << QByteArray() << QByteArray() << false << DisplayChoice::None;
    QTest::newRow("no display, offscreen chosen")
        << QByteArray() << QByteArray() << QByteArray("offscreen") << false
        << DisplayChoice::AsGiven;
    QTest::newRow("no display, -platform given")
        << QByteArray() << QByteArray() << QByteArray() << true << DisplayChoice::AsGiven;
}

void TestDisplayChoice::choice()
{
    QFETCH(QByteArray, x11);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, platform);
    QFETCH(bool, platformArgument);
    QFETCH(DisplayChoice, expected);
    const DisplaySession session{.x11Display = x11,
                                 .waylandDisplay = wayland,
                                 .chosenPlatform = platform,
                                 .platformArgument = platformArgument};
    QCOMPARE(chooseDisplay(session), expected);
    if (expected == DisplayChoice::ChosenWithX11Behind) {
        // Qt tries the platforms of a semicolon-separated list in order, so "wayland" becomes
        // "wayland;xcb" and X11 is used only if Wayland fails to load.
        QCOMPARE(platformsWithX11Behind(platform), platform + ";xcb");
    }
}

void TestDisplayChoice::platformArgumentIsSeen_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<bool>("seen");
    QTest::newRow("none") << QByteArrayList{"ubrin-test"} << false;
    QTest::newRow("-platform xcb") << QByteArrayList{"ubrin-test", "-platform", "xcb"} << true;
    QTest::newRow("-platform=xcb") << QByteArrayList{"ubrin-test", "-platform=xcb"} << true;
    QTest::newRow("other options") << QByteArrayList{"ubrin-test", "-style", "fusion"} << false;
    // The flag stands in argv[0] here, so the search has to begin at the second argument.
    QTest::newRow("the program's own name does not count") << QByteArrayList{"-platform"} << false;
}

void TestDisplayChoice::platformArgumentIsSeen()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(bool, seen);
    // The pointers lead into the byte arrays of arguments, which must stay alive and unchanged
    // until the call is over.
    std::vector<char *> argv;
    for (QByteArray &argument : arguments) {
        argv.push_back(argument.data());
    }
    // argv ends with a null pointer, as in main(). It is not counted: the size passed below is
    // that of arguments, so "-platform xcb" gives 3 with 4 entries in argv.
    argv.push_back(nullptr);
    const DisplaySession session =
        currentDisplaySession(static_cast<int>(arguments.size()), argv.data());
    // Only the flag is compared, because the test does not set the display variables of the
    // environment it runs in.
    QCOMPARE(session.platformArgument, seen);
}

QTEST_APPLESS_MAIN(TestDisplayChoice)
#include "tst_displaychoice.moc"
