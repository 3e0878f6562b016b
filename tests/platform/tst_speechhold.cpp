// SPDX-License-Identifier: GPL-3.0-or-later
// The hold over the beep as far as it can be seen without a screen reader (the offscreen
// platform has no accessibility bridge, so the held news itself is checked end to end, see
// e2e/speech_over_tone.py): a window's activation works at once while the other filters do not
// see it. And the announcer, a notification of no size.

#include "Announcer.h"
#include "SpeechHold.h"

#include <QAccessible>
#include <QTest>

using namespace ubrin;
using namespace std::chrono_literals;

namespace {

/// An application filter installed before the hold, as the accessibility bridge's is.
class ActivationWatcher final : public QObject
{
public:
    int seen = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        seen += event->type() == QEvent::WindowActivate;
        return false;
    }
};

class ActivationCounter final : public QWidget
{
public:
    int activations = 0;

protected:
    bool event(QEvent *event) override
    {
        activations += event->type() == QEvent::WindowActivate;
        return QWidget::event(event);
    }
};

} // namespace

class TestSpeechHold : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { SpeechHold::release(); }

    void anActivationWorksAtOnceButIsToldAfterTheHold()
    {
        ActivationWatcher watcher;
        qApp->installEventFilter(&watcher);
        ActivationCounter window;
        window.show();
        SpeechHold::holdUntil(SpeechHold::Clock::now() + 10s);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&window, &activate);
        QCOMPARE(window.activations, 1);
        QCOMPARE(watcher.seen, 0);
        SpeechHold::release();
        QCoreApplication::sendEvent(&window, &activate);
        QCOMPARE(watcher.seen, 1);
        qApp->removeEventFilter(&watcher);
    }

    void theAnnouncerIsANotificationShownForEveryText()
    {
        QWidget window;
        auto *announcer = new Announcer(&window);
        window.show();
        QCOMPARE(QAccessible::queryAccessibleInterface(announcer)->role(),
                 QAccessible::Notification);
        QCOMPARE(announcer->size(), QSize(0, 0));
        announcer->announce(QStringLiteral("0,253 seconde"));
        QVERIFY(announcer->isVisible());
        QCOMPARE(QAccessible::queryAccessibleInterface(announcer)->text(QAccessible::Name),
                 QStringLiteral("0,253 seconde"));
        announcer->announce(QString());
        QCOMPARE(announcer->lastAnnouncement(), QStringLiteral("0,253 seconde"));
    }
};

QTEST_MAIN(TestSpeechHold)
#include "tst_speechhold.moc"
