// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyActivation.h"

#include "AccessibleRole.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace ubrin {

namespace {

/// The dynamic property that ties a widget to its activation.
constexpr char activationProperty[] = "ubrinActivation";

// Watches one widget for the activating keys and holds what they run. The screen reader's press
// action uses the same handler through activate(), so both ways in do the same thing. Its parent
// is the context object, which deletes it.
class KeyActivationFilter : public QObject
{
public:
    KeyActivationFilter(QWidget *widget, QObject *context, std::function<void()> handler,
                        QAccessible::Role role)
        : QObject(context), m_widget(widget), m_handler(std::move(handler)), m_role(role)
    {
        // Plain labels and frames take no focus by default, and key presses only go to a widget
        // that has it.
        widget->setFocusPolicy(Qt::TabFocus);
        widget->installEventFilter(this);
    }

    void activate() { m_handler(); }
    QAccessible::Role role() const { return m_role; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_widget || event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool activates = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
                               key->key() == Qt::Key_Enter;
        if (!activates || key->modifiers() != Qt::NoModifier || key->isAutoRepeat()) {
            return false;
        }
        m_handler();
        return true;
    }

private:
    QPointer<QWidget> m_widget;
    std::function<void()> m_handler;
    QAccessible::Role m_role;
};

// Gives the filter that activateByKeyboard stored on the object, or null when the property was
// never set. The static cast relies on nothing else being stored under that name.
KeyActivationFilter *activationOf(QObject *object)
{
    auto *filter = qvariant_cast<QObject *>(object->property(activationProperty));
    return static_cast<KeyActivationFilter *>(filter);
}

/// A label that acts as a link or a button, for the screen reader: its role, its text as its
/// name, and the press action.
class ActivatableWidget final : public QAccessibleWidget
{
public:
    ActivatableWidget(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        // This call comes straight from the accessibility interface, not as an input event, so the
        // toolkit does not hold it back for a disabled widget: the state is checked here.
        if (KeyActivationFilter *activation = activationOf(object());
            activation && widget()->isEnabled()) {
            activation->activate();
        }
    }
    QString text(QAccessible::Text t) const override
    {
        QString value = QAccessibleWidget::text(t);
        // An accessible name set on the widget wins. Otherwise its text property is read, which
        // gives an empty string for a widget that has none.
        if (t == QAccessible::Name && value.isEmpty()) {
            value = object()->property("text").toString();
        }
        return value;
    }
};

// Asked about objects of all kinds, not just those set up here. Null means that this factory does
// not handle the object, and Qt goes on to its other ones.
QAccessibleInterface *activatableFactory(const QString &, QObject *object)
{
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    if (KeyActivationFilter *activation = activationOf(object)) {
        return new ActivatableWidget(static_cast<QWidget *>(object), activation->role());
    }
    return nullptr;
}

} // namespace

void activateByKeyboard(QWidget *widget, QObject *context, std::function<void()> handler,
                        QAccessible::Role role)
{
    auto *filter = new KeyActivationFilter(widget, context, std::move(handler), role);
    // Set before any interface is asked for below, because the factory recognises the widget by
    // this property alone.
    widget->setProperty(activationProperty, QVariant::fromValue<QObject *>(filter));
    // At every call: the factories are forgotten with the application object.
    QAccessible::installFactory(activatableFactory);
    ensureAccessibleRole(*widget, role);
}

} // namespace ubrin
