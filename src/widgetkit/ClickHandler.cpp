// SPDX-License-Identifier: GPL-3.0-or-later
#include "ClickHandler.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace ubrin {

namespace {

// Turns a left press and a release inside the same widget into one call of a handler. onClick
// creates a filter that installs itself on the widget and belongs to the context object, which
// deletes it. The press is remembered until the left button's release, which is swallowed even
// when it falls outside and runs nothing.
class ClickFilter : public QObject
{
public:
    ClickFilter(QWidget *widget, QObject *context, std::function<void()> handler)
        : QObject(context), m_widget(widget), m_handler(std::move(handler))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_widget) {
            return false;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            m_pressed = mouse->button() == Qt::LeftButton;
            // Taken here so that the frame around the control does not see it too.
            return m_pressed;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton || !m_pressed) {
                return false;
            }
            // Cleared before the handler runs, so that no member is touched after it returns.
            m_pressed = false;
            if (m_widget->rect().contains(mouse->position().toPoint())) {
                m_handler();
            }
            return true;
        }
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    std::function<void()> m_handler;
    bool m_pressed = false;
};

} // namespace

void onClick(QWidget *widget, QObject *context, std::function<void()> handler)
{
    new ClickFilter(widget, context, std::move(handler));
}

} // namespace ubrin
