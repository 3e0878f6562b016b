// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyActivation.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace ubrin {

namespace {

// Runs a handler when an activation key is pressed on the watched widget, as an event filter that
// activateByKeyboard creates. Context owns the filter, so deleting context ends the keyboard
// activation and frees the handler. Other events go on to the widget untouched.
class KeyActivationFilter : public QObject
{
public:
    KeyActivationFilter(QWidget *widget, QObject *context, std::function<void()> handler)
        : QObject(context), m_widget(widget), m_handler(std::move(handler))
    {
        // TabFocus leaves out click focus: clicking the widget does not move the keyboard to it.
        widget->setFocusPolicy(Qt::TabFocus);
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_widget || event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool activates = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
                               key->key() == Qt::Key_Enter;
        // Combinations such as Ctrl+Space stay available to others, and holding a key down runs
        // the handler once, not at each repeat.
        if (!activates || key->modifiers() != Qt::NoModifier || key->isAutoRepeat()) {
            return false;
        }
        m_handler();
        return true;
    }

private:
    QPointer<QWidget> m_widget;
    std::function<void()> m_handler;
};

} // namespace

void activateByKeyboard(QWidget *widget, QObject *context, std::function<void()> handler)
{
    new KeyActivationFilter(widget, context, std::move(handler));
}

} // namespace ubrin
