// SPDX-License-Identifier: GPL-3.0-or-later
#include "Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace ubrin;

// Checks where centreOnOwner() puts a window: centred on its owner, pushed back onto the screen
// where it would stick out, or centred on the screen when the owner is minimised. Expected
// positions are computed from the primary screen's available area, so the tests hold for differing
// resolutions. The windows are frameless, which makes position and geometry agree.
class PlacementTest : public QObject
{
    Q_OBJECT
private slots:
    void staysOnTheScreen_data()
    {
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        const QSize window(400, 300);
        const QPoint centre = free.center();
        // A 400 by 300 window on a 200 by 100 owner starts (200 - 400) / 2 = -100 across and (100
        // - 300) / 2 = -100 down from the owner's corner.
        QTest::newRow("centred on its owner when that fits")
            << QRect(centre - QPoint(100, 50), QSize(200, 100)) << window
            << centre - QPoint(100, 50) + QPoint(-100, -100);
        QTest::newRow("owner at the top-left corner: moved just onto the screen")
            << QRect(free.topLeft(), QSize(200, 100)) << window << free.topLeft();
        // QRect::bottomRight() is the last pixel inside, hence 199 and 99, and the added (1, 1).
        // On a free area of 1920 by 1080 at the origin, the owner starts at (1720, 980) and the
        // window at (1520, 780).
        QTest::newRow("owner at the bottom-right corner")
            << QRect(free.bottomRight() - QPoint(199, 99), QSize(200, 100)) << window
            << free.bottomRight() + QPoint(1, 1) - QPoint(400, 300);
        // Centring would start 100 pixels left of the free area. Only x is corrected; y keeps its
        // centred value.
        QTest::newRow("owner past the left edge only: the height stays centred")
            << QRect(QPoint(free.left(), centre.y() - 50), QSize(200, 100)) << window
            << QPoint(free.left(), centre.y() - 50 - 100);
        QTest::newRow("larger than the screen: its top-left corner in view")
            << QRect(centre - QPoint(100, 50), QSize(200, 100)) << free.size() + QSize(200, 200)
            << free.topLeft();
    }
    void staysOnTheScreen()
    {
        QFETCH(QRect, owner);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        // Without frames, so that each window is where its geometry says.
        QWidget ownerWindow(nullptr, Qt::FramelessWindowHint);
        ownerWindow.setGeometry(owner);
        ownerWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ownerWindow));
        // The expected positions hold only if the owner really landed where it was asked to.
        QCOMPARE(ownerWindow.frameGeometry(), owner);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.resize(size);
        centreOnOwner(window, &ownerWindow);
        QCOMPARE(window.pos(), expected);
    }

    void aMinimisedOwnerGivesTheScreensCentre()
    {
        // Its geometry is where it was before it went to the task bar; nobody sees it there.
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget ownerWindow(nullptr, Qt::FramelessWindowHint);
        // The corner is chosen to tell the cases apart: centred on this old geometry, the window
        // would be pushed to the top-left corner, far from the middle.
        ownerWindow.setGeometry(QRect(free.topLeft(), QSize(200, 100)));
        ownerWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ownerWindow));
        ownerWindow.showMinimized();
        QVERIFY(ownerWindow.isMinimized());
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.resize(400, 300);
        centreOnOwner(window, &ownerWindow);
        const QPoint offCentre = window.geometry().center() - free.center();
        // Allows one pixel of rounding on each axis, as QRect::center() rounds to whole pixels.
        QVERIFY2(offCentre.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
    }
};

QTEST_MAIN(PlacementTest)
#include "tst_placement.moc"
