// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramIcon.h"

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QTest>

// Checks the program's icon and the larger picture of the glass by size and by a few pixels, so
// that a drawing may change in detail without breaking the tests.
class TestProgramIcon : public QObject
{
    Q_OBJECT
private slots:
    void iconHasItsTwoSizes();
    void pictureIsTheGlassOnBlack();
};

void TestProgramIcon::iconHasItsTwoSizes()
{
    const QIcon icon = ubrin::programIcon();
    QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
    QVERIFY(icon.availableSizes().contains(QSize(48, 48)));
    QCOMPARE(icon.pixmap(QSize(16, 16)).size(), QSize(16, 16));
}

void TestProgramIcon::pictureIsTheGlassOnBlack()
{
    const QImage picture = ubrin::winePicture().toImage();
    QCOMPARE(picture.size(), QSize(48, 48));
    QCOMPARE(QColor(picture.pixel(0, 0)), QColor(Qt::black));
    // Some red wine in it.
    bool red = false;
    // The search stops at the first pixel with strong red and little green and blue. One such
    // pixel is enough, wherever it lies.
    for (int y = 0; y < picture.height() && !red; ++y) {
        for (int x = 0; x < picture.width() && !red; ++x) {
            const QColor c(picture.pixel(x, y));
            red = c.red() > 150 && c.green() < 80 && c.blue() < 100;
        }
    }
    QVERIFY(red);
}

QTEST_MAIN(TestProgramIcon)
#include "tst_programicon.moc"
