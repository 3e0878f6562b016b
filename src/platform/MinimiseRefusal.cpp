// SPDX-License-Identifier: GPL-3.0-or-later
#include "MinimiseRefusal.h"

#include "WindowActivation.h"

#include <QApplication>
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
    const QWindow *handle = window.windowHandle();
    const QWindow *owner = handle != nullptr ? handle->transientParent() : nullptr;
    // With no native window or transient parent yet, the widget tree gives the owner instead.
    if (owner == nullptr) {
        return window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
    }
    for (QWidget *candidate : QApplication::topLevelWidgets()) {
        if (candidate->windowHandle() == owner) {
            return candidate;
        }
    }
    return nullptr;
}

// Watches one window as its child, so both go together. It only observes: each event still reaches
// the window.
class MinimiseWatch final : public QObject
{
public:
    explicit MinimiseWatch(QWidget &window) : QObject(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // This event also comes for maximising or restoring; undoMinimise sorts those out itself.
        if (event->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
            undoMinimise(*static_cast<QWidget *>(watched));
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void undoMinimise(QWidget &window)
{
    // Also stops any loop: the showNormal below causes another state change, which ends here
    // because the window is no longer minimised.
    if (!window.isMinimized()) {
        return;
    }
    // After the state change has been handled: showing from inside it is lost.
    QTimer::singleShot(0, &window, [target = QPointer<QWidget>(&window)] {
        // The window may have been closed, hidden or restored before the timer fired; showing it
        // then would bring back a window that was dismissed.
        if (target.isNull() || !target->isVisible() || !target->isMinimized()) {
            return;
        }
        if (QWidget *owner = ownerOf(*target); owner != nullptr && owner->isMinimized()) {
            owner->showNormal();
        }
        // Restoring alone settles neither stacking nor keyboard, so raising and activation follow,
        // once the window is shown again.
        target->showNormal();
        target->raise();
        activateAtServerTime(*target);
    });
}

void refuseMinimise(QWidget &window)
{
    new MinimiseWatch(window);
}

} // namespace ubrin
