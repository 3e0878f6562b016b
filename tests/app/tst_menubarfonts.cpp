// SPDX-License-Identifier: GPL-3.0-or-later
#include "Form1.h"
#include "ProgramParts.h"
#include "RandomSource.h"
#include "SilentParts.h"

#include <QAction>
#include <QFontInfo>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace ubrin;

/// The menu bar of the fixed-width main window with the fonts a desktop may have. Run with a
/// fontconfig set-up that offers one family (UBRIN_EXPECTED_FONT names it), so that the stand-in
/// chosen for the design's font is the one under test.
class MenuBarFontsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void everyTopMenuFits()
    {
        FixedRandom random;
        ProgramParts parts({.random = &random});
        Form1 form(parts.forWindow());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QMenuBar *bar = form.menuBar();
        const QString expected = qEnvironmentVariable("UBRIN_EXPECTED_FONT");
        const QString family = QFontInfo(bar->font()).family();
        if (!expected.isEmpty() && family != expected) {
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (the font in use is %2)")
                                 .arg(expected, family)));
        }

        const QStringList captions{QStringLiteral("&Option"), QStringLiteral("&Records"),
                                   QStringLiteral("&Statistiques"), QStringLiteral("&?")};
        QStringList shown;
        QString where;
        for (QAction *action : bar->actions()) {
            const QRect place = bar->actionGeometry(action);
            if (!place.isEmpty() && bar->rect().contains(place)) {
                shown << action->text();
            }
            where += QStringLiteral(" %1 at %2..%3;")
                         .arg(action->text())
                         .arg(place.left())
                         .arg(place.right());
        }
        qInfo("%s in a bar %d pixels wide:%s", qPrintable(family), bar->width(), qPrintable(where));
        QCOMPARE(shown, captions);
        auto *overflow = bar->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
        QVERIFY(!overflow || !overflow->isVisible());
        // One row: the client area keeps its place under the bar.
        QCOMPARE(bar->height(), bar->heightForWidth(form.width()));
        QCOMPARE(form.centralWidget()->size(), QSize(199, 120));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(MenuBarFontsTest)
#include "tst_menubarfonts.moc"
