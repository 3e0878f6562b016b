// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpeechHold.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace ubrin::SpeechHold {

namespace {

/// What an accessibility event said, kept without the event, which does not outlive its call.
struct HeldEvent
{
    QAccessible::Id id = 0;
    QAccessible::Event type = QAccessible::InvalidEvent;
    QAccessible::State changedStates;
    QVariant value;
    int position = 0;
    int cursor = 0;
    QString removed;
    QString inserted;
};

/// A window activated or deactivated while the hold runs. The accessibility bridge learns of
/// activations from an event filter of the application's, not through accessibility events.
struct HeldActivation
{
    QPointer<QWidget> window;
    bool active = false;
};

/// Runs before every other filter of the application's while the hold runs (the filter
/// installed last runs first): hands a window's activation straight to the window, so that it
/// works at once, keys included, while the other filters (the bridge's) do not see it.
class ActivationFilter final : public QObject
{
public:
    std::vector<HeldActivation> activations;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool activation =
            event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate;
        if (!activation || !watched->isWidgetType()) {
            return false;
        }
        auto *window = static_cast<QWidget *>(watched);
        activations.push_back({window, event->type() == QEvent::WindowActivate});
        static_cast<QObject *>(window)->event(event);
        return true;
    }
};

struct Hold
{
    QAccessible::UpdateHandler previous = nullptr;
    std::vector<HeldEvent> events;
    /// Belongs to the application object, and goes with it.
    QPointer<QTimer> timer;
    std::unique_ptr<ActivationFilter> activationFilter;
    bool active = false;
};

Hold &hold()
{
    static Hold state;
    return state;
}

/// Passes event on as if no hold were running.
void pass(QAccessibleEvent *event)
{
    Hold &h = hold();
    const QAccessible::UpdateHandler ours = QAccessible::installUpdateHandler(h.previous);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(ours);
}

HeldEvent keep(QAccessibleEvent *event, QAccessibleInterface *iface)
{
    HeldEvent held;
    held.id = QAccessible::uniqueId(iface);
    held.type = event->type();
    switch (event->type()) {
    case QAccessible::StateChanged:
        held.changedStates = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        break;
    case QAccessible::ValueChanged:
        held.value = static_cast<QAccessibleValueChangeEvent *>(event)->value();
        break;
    case QAccessible::TextInserted: {
        auto *text = static_cast<QAccessibleTextInsertEvent *>(event);
        held.position = text->changePosition();
        held.inserted = text->textInserted();
        held.cursor = text->cursorPosition();
        break;
    }
    case QAccessible::TextRemoved: {
        auto *text = static_cast<QAccessibleTextRemoveEvent *>(event);
        held.position = text->changePosition();
        held.removed = text->textRemoved();
        held.cursor = text->cursorPosition();
        break;
    }
    case QAccessible::TextUpdated: {
        auto *text = static_cast<QAccessibleTextUpdateEvent *>(event);
        held.position = text->changePosition();
        held.removed = text->textRemoved();
        held.inserted = text->textInserted();
        held.cursor = text->cursorPosition();
        break;
    }
    case QAccessible::TextCaretMoved:
        held.cursor = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
        break;
    default:
        break;
    }
    return held;
}

void tell(const HeldEvent &held)
{
    QAccessibleInterface *iface = QAccessible::accessibleInterface(held.id);
    if (!iface || !iface->isValid()) {
        return;
    }
    switch (held.type) {
    case QAccessible::StateChanged: {
        QAccessibleStateChangeEvent event(iface, held.changedStates);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case QAccessible::ValueChanged: {
        QAccessibleValueChangeEvent event(iface, held.value);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case QAccessible::TextInserted: {
        QAccessibleTextInsertEvent event(iface, held.position, held.inserted);
        event.setCursorPosition(held.cursor);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case QAccessible::TextRemoved: {
        QAccessibleTextRemoveEvent event(iface, held.position, held.removed);
        event.setCursorPosition(held.cursor);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case QAccessible::TextUpdated: {
        QAccessibleTextUpdateEvent event(iface, held.position, held.removed, held.inserted);
        event.setCursorPosition(held.cursor);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case QAccessible::TextCaretMoved: {
        QAccessibleTextCursorEvent event(iface, held.cursor);
        QAccessible::updateAccessibility(&event);
        break;
    }
    default: {
        QAccessibleEvent event(iface, held.type);
        QAccessible::updateAccessibility(&event);
        break;
    }
    }
}

void onUpdate(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    // An object being created or destroyed is told at once: the screen reader's picture of the
    // tree must stay true. Table models are told at once too, their events carry more than we
    // keep.
    const bool atOnce = !iface || event->type() == QAccessible::ObjectCreated ||
                        event->type() == QAccessible::ObjectDestroyed ||
                        event->type() == QAccessible::TableModelChanged;
    if (atOnce) {
        pass(event);
        return;
    }
    hold().events.push_back(keep(event, iface));
}

} // namespace

void holdUntil(Clock::time_point until)
{
    Hold &h = hold();
    if (!h.timer) {
        h.timer = new QTimer(QCoreApplication::instance());
        h.timer->setSingleShot(true);
        h.timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(h.timer, &QTimer::timeout, h.timer, [] { release(); });
    }
    if (!h.active) {
        h.active = true;
        h.previous = QAccessible::installUpdateHandler(&onUpdate);
        h.activationFilter = std::make_unique<ActivationFilter>();
        QCoreApplication::instance()->installEventFilter(h.activationFilter.get());
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    h.timer->start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
}

void release()
{
    Hold &h = hold();
    if (!h.active) {
        return;
    }
    h.active = false;
    if (h.timer) {
        h.timer->stop();
    }
    QAccessible::installUpdateHandler(h.previous);
    h.previous = nullptr;
    std::vector<HeldActivation> activations;
    if (h.activationFilter) {
        activations.swap(h.activationFilter->activations);
        h.activationFilter.reset();
    }
    std::vector<HeldEvent> events;
    events.swap(h.events);
    // The windows' activations first, as the bridge would have told them, then the rest. The
    // toolkit hands every widget of a window its activation too; the bridge tells the window's.
    for (const HeldActivation &held : activations) {
        if (held.window && held.window->isWindow() && held.window->isVisible()) {
            QAccessible::State changed;
            changed.active = true;
            QAccessibleStateChangeEvent event(held.window.data(), changed);
            QAccessible::updateAccessibility(&event);
        }
    }
    for (const HeldEvent &held : events) {
        tell(held);
    }
}

bool holding()
{
    return hold().active;
}

std::optional<Clock::time_point> endsAt()
{
    const Hold &h = hold();
    if (!h.active || !h.timer || !h.timer->isActive()) {
        return std::nullopt;
    }
    return Clock::now() + h.timer->remainingTimeAsDuration();
}

} // namespace ubrin::SpeechHold
