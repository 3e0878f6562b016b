// SPDX-License-Identifier: GPL-3.0-or-later
#include "MinimiseRefusal.h"

#include "WindowActivation.h"
#include "X11Atoms.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ubrin {

namespace {

/// The widget of the window that window belongs to (its transient parent), or null.
QWidget *ownerOf(const QWidget &window)
{
    // A widget has no window handle until its native window is created; until then, or without a
    // transient parent, the widget parent decides.
    const QWindow *handle = window.windowHandle();
    const QWindow *owner = handle != nullptr ? handle->transientParent() : nullptr;
    if (owner == nullptr) {
        return window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
    }
    return widgetFor(owner);
}

// Sees the window's state changes from outside through an event filter. As the window's child, it
// is deleted with it.
class MinimiseWatch final : public QObject
{
public:
    explicit MinimiseWatch(QWidget &window) : QObject(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // This event also reports maximising and restoring; undoMinimise ignores those.
        if (event->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
            undoMinimise(*static_cast<QWidget *>(watched));
        }
        return QObject::eventFilter(watched, event);
    }
};

/// Watches an owner for the window it belongs to.
class OwnerMinimiseWatch final : public QObject
{
public:
    OwnerMinimiseWatch(QWidget &window, QWidget &owner)
        : QObject(&window), m_window(&window), m_owner(&owner)
    {
        // The watch is the window's child, not the owner's: once the window is destroyed, Qt drops
        // the filter and the owner can be minimised again.
        owner.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A hidden window leaves its owner free to minimise. One that is itself minimised still
        // counts as visible in Qt, so the pair is restored together.
        if (watched == m_owner && event->type() == QEvent::WindowStateChange &&
            m_owner->isMinimized() && m_window && m_window->isVisible()) {
            // After the state change has been handled, as for the window itself.
            QTimer::singleShot(0, this, [this] {
                // Either widget may have gone or changed since the event. When both were
                // minimised, undoMinimise may already have restored the owner, and nothing is left
                // to do here.
                if (m_owner.isNull() || m_window.isNull() || !m_window->isVisible() ||
                    !m_owner->isMinimized()) {
                    return;
                }
                m_owner->showNormal();
                if (m_window->isMinimized()) {
                    m_window->showNormal();
                }
                // Raised after the owner is shown, so that the window ends up above it.
                m_window->raise();
                activateAtServerTime(*m_window);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_owner;
};

} // namespace

void undoMinimise(QWidget &window)
{
    // Also ends the cycle: the showNormal below causes another state change, which comes back here
    // with the window no longer minimised.
    if (!window.isMinimized()) {
        return;
    }
    // After the state change has been handled: showing from inside it is lost.
    QTimer::singleShot(0, &window, [target = QPointer<QWidget>(&window)] {
        if (target.isNull() || !target->isVisible() || !target->isMinimized()) {
            return;
        }
        // The owner is looked up when the timer runs, so a transient parent set in the meantime
        // counts.
        if (QWidget *owner = ownerOf(*target); owner != nullptr && owner->isMinimized()) {
            owner->showNormal();
        }
        target->showNormal();
        target->raise();
        activateAtServerTime(*target);
    });
}

void refuseMinimise(QWidget &window)
{
    new MinimiseWatch(window);
    // Only the widget parent at the time of this call is watched; a window without one gets just
    // its own watch.
    if (QWidget *owner =
            window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr) {
        refuseOwnerMinimise(window, *owner);
    }
}

void refuseOwnerMinimise(QWidget &window, QWidget &owner)
{
    new OwnerMinimiseWatch(window, owner);
}

} // namespace ubrin
