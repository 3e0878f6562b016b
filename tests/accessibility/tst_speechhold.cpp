// SPDX-License-Identifier: GPL-3.0-or-later
// The hold over the beep, seen from an update handler installed before it, where the
// accessibility bridge would be: which news arrives, in which order, and when; a window's
// activation works at once while the other filters do not see it. And the announcer, a
// notification of no size. e2e/speech_over_tone.py checks the same with a screen reader.

#include "Announcer.h"
#include "SpeechHold.h"

#include <QAccessible>
#include <QLabel>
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

/// One piece of news as the bridge would get it.
struct News
{
    QAccessible::Event type;
    QString object;
    bool activeChanged;
    bool operator==(const News &) const = default;
};

/// Stands where the bridge's handler would: every update that reaches it, in order.
std::vector<News> &received()
{
    static std::vector<News> news;
    return news;
}

void receive(QAccessibleEvent *event)
{
    const bool activeChanged =
        event->type() == QAccessible::StateChanged &&
        static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().active;
    received().push_back({event->type(),
                          event->object() ? event->object()->objectName() : QString(),
                          activeChanged});
}

QString describe(const std::vector<News> &news)
{
    QStringList parts;
    for (const News &n : news) {
        parts << QString::number(n.type, 16) + u'@' + n.object +
                     (n.activeChanged ? u" active"_qs : QString());
    }
    return parts.join(u", ");
}

/// A window with a label and an announcer, and the bridge's stand-in installed before any hold.
struct Scene
{
    QWidget window;
    QLabel *label = new QLabel(QStringLiteral("0.000"), &window);
    Announcer *announcer = new Announcer(&window);
    QAccessible::UpdateHandler before = nullptr;

    Scene()
    {
        window.setObjectName(u"window"_qs);
        label->setObjectName(u"label"_qs);
        window.show();
        before = QAccessible::installUpdateHandler(&receive);
        received().clear();
    }
    ~Scene()
    {
        SpeechHold::release();
        QAccessible::installUpdateHandler(before);
    }

    /// What a beep's end brings: the label's new text, a state change, a caret, an announcement.
    void news()
    {
        label->setText(QStringLiteral("0.253"));
        QAccessibleValueChangeEvent value(label, QStringLiteral("0.253"));
        QAccessible::updateAccessibility(&value);
        QAccessible::State focused;
        focused.focused = true;
        QAccessibleStateChangeEvent state(label, focused);
        QAccessible::updateAccessibility(&state);
        QAccessibleTextCursorEvent caret(label, 3);
        QAccessible::updateAccessibility(&caret);
        announcer->announce(QStringLiteral("0,253 seconde"));
    }
};

} // namespace

class TestSpeechHold : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The bridge comes up once it has found the accessibility bus.
        QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(),
                                  "no accessibility bus: run through "
                                  "tests/support/with-accessibility-bus.sh",
                                  20000);
    }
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

    void heldNewsIsToldOnceInOrderWhenTheHoldEnds()
    {
        // What the same news gives without a hold.
        std::vector<News> unheld;
        {
            Scene scene;
            scene.news();
            unheld = received();
        }
        QVERIFY(unheld.size() >= 4);

        Scene scene;
        SpeechHold::holdUntil(SpeechHold::Clock::now() + 10s);
        QVERIFY(SpeechHold::holding());
        scene.news();
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&scene.window, &activate);
        // A new object is told at once: the screen reader's tree must stay true.
        auto *created = new QLabel(&scene.window);
        created->setObjectName(u"created"_qs);
        QAccessibleEvent creation(created, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&creation);
        const std::vector<News> atOnce{{QAccessible::ObjectCreated, u"created"_qs, false}};
        QVERIFY2(received() == atOnce, qPrintable(describe(received())));

        SpeechHold::release();
        QVERIFY(!SpeechHold::holding());
        // The activation first, as the bridge would have told it, then the rest as it came.
        std::vector<News> expected = atOnce;
        expected.push_back({QAccessible::StateChanged, u"window"_qs, true});
        expected.insert(expected.end(), unheld.begin(), unheld.end());
        QVERIFY2(received() == expected,
                 qPrintable(describe(received()) + u" / expected " + describe(expected)));

        // Once it is over, news goes straight through, and nothing is told again.
        received().clear();
        scene.label->setText(QStringLiteral("1.000"));
        QVERIFY(!received().empty());
        QCOMPARE(received().front().type, QAccessible::NameChanged);
        SpeechHold::release();
        QCOMPARE(received().size(), std::size_t(1));
    }

    void theHoldEndsByItselfAtItsMoment()
    {
        Scene scene;
        const auto until = SpeechHold::Clock::now() + 150ms;
        SpeechHold::holdUntil(until);
        // The timer's own deadline, to the millisecond it counts in.
        const std::optional<SpeechHold::Clock::time_point> ends = SpeechHold::endsAt();
        QVERIFY(ends);
        QVERIFY2(*ends >= until - 1ms && *ends <= until + 2ms,
                 qPrintable(QString::number((*ends - until).count())));
        // A later moment extends it, an earlier one shortens it.
        SpeechHold::holdUntil(until + 1s);
        QVERIFY(*SpeechHold::endsAt() >= until + 1s - 1ms);
        SpeechHold::holdUntil(until);
        QVERIFY(*SpeechHold::endsAt() <= until + 2ms);

        scene.news();
        QVERIFY(received().empty());
        QTRY_VERIFY_WITH_TIMEOUT(!SpeechHold::holding(), 10000);
        QVERIFY(SpeechHold::Clock::now() >= until);
        QVERIFY(!received().empty());
        QCOMPARE(SpeechHold::endsAt(), std::nullopt);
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
