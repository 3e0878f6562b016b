// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace ubrin;

/// The modal message box as the user sees it.
class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void wideEnoughForItsTitle_data();
    void wideEnoughForItsTitle();
    void minimisedComesBackWithItsOwner_data();
    void minimisedComesBackWithItsOwner();
};

void TestMessageBox::wideEnoughForItsTitle_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("false start") << QStringLiteral("     Tricheur !");
    QTest::newRow("empty name") << QStringLiteral("Un charactere minimum SVP");
    QTest::newRow("time-out") << QStringLiteral("Temps de reflex superieur à 5 Seconde !");
}

void TestMessageBox::wideEnoughForItsTitle()
{
    QFETCH(QString, text);
    QString title;
    QString shownText;
    int width = 0;
    bool iconless = false;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        shownText = box->text();
        width = box->width();
        iconless = box->icon() == QMessageBox::NoIcon;
        box->button(QMessageBox::Ok)->click();
    });
    MsgBox(text);
    QCOMPARE(title, QStringLiteral("Ubrin Test"));
    QCOMPARE(shownText, text);
    QVERIFY(iconless);
    QVERIFY2(width >= messageBoxMinimumWidth(title),
             qPrintable(QStringLiteral("%1 px wide, the title needs %2")
                            .arg(width)
                            .arg(messageBoxMinimumWidth(title))));
    // Room for the title at all: wider than the title's own letters with a window manager's
    // icon and buttons beside them.
    QVERIFY(width > QFontMetrics(QApplication::font()).horizontalAdvance(title) + 80);
}

void TestMessageBox::minimisedComesBackWithItsOwner_data()
{
    QTest::addColumn<bool>("boxToo");
    // Window managers that offer minimise on the box hide its owner with it.
    QTest::newRow("the box, and its owner with it") << true;
    // KDE minimises the disabled owner alone.
    QTest::newRow("the owner alone") << false;
}

void TestMessageBox::minimisedComesBackWithItsOwner()
{
    QFETCH(bool, boxToo);
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    bool bothBack = false;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        const auto close = qScopeGuard([box] { box->button(QMessageBox::Ok)->click(); });
        owner.showMinimized();
        if (boxToo) {
            box->showMinimized();
        }
        QTRY_VERIFY(!owner.isMinimized() && !box->isMinimized() && box->isVisible());
        bothBack = true;
    });
    MsgBox(QStringLiteral("     Tricheur !"), &owner);
    QVERIFY(bothBack);
    // Once the box is gone, the owner's minimise is the user's own.
    owner.showMinimized();
    QTest::qWait(50);
    QVERIFY(owner.isMinimized());
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
