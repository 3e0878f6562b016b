// SPDX-License-Identifier: GPL-3.0-or-later
#include "SteadyLook.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

namespace ubrin {

namespace {

/// Disabled only because its window is: no widget between it and the window was disabled.
bool disabledByWindowOnly(const QWidget *widget)
{
    if (widget == nullptr || widget->isEnabled()) {
        return false;
    }
    const QWidget *window = widget->window();
    for (const QWidget *w = widget; w != nullptr && w != window; w = w->parentWidget()) {
        if (w->testAttribute(Qt::WA_ForceDisabled)) {
            return false;
        }
    }
    return window->testAttribute(Qt::WA_ForceDisabled);
}

/// A menu bar item looks as its own action is: the option names the item by its text.
bool menuItemEnabled(const QWidget *widget, const QStyleOption *option)
{
    const auto *bar = qobject_cast<const QMenuBar *>(widget);
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (bar == nullptr || item == nullptr) {
        return true;
    }
    const auto actions = bar->actions();
    for (const QAction *action : actions) {
        if (action->text() == item->text) {
            return action->isEnabled();
        }
    }
    return true;
}

/// Whether the option, drawn for widget, is that of a control disabled by its window alone.
bool drawnAsEnabled(const QStyleOption *option, const QWidget *widget)
{
    return option != nullptr && !option->state.testFlag(QStyle::State_Enabled) &&
           disabledByWindowOnly(widget) && menuItemEnabled(widget, option);
}

/// If option is an Option, draws a copy of it with the enabled state and colours.
template <class Option, class Draw>
bool drawEnabledCopy(const QStyleOption *option, const QWidget *widget, const Draw &draw)
{
    const auto *typed = qstyleoption_cast<const Option *>(option);
    if (typed == nullptr) {
        return false;
    }
    Option copy(*typed);
    copy.state |= QStyle::State_Enabled;
    copy.palette.setCurrentColorGroup(widget->isActiveWindow() ? QPalette::Active
                                                               : QPalette::Inactive);
    draw(&copy);
    return true;
}

/// Draws a control disabled by its window alone as an enabled one, for the kinds of option a
/// main window's controls draw with.
class SteadyLookStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        const auto draw = [&](const QStyleOption *o) {
            QProxyStyle::drawPrimitive(element, o, painter, widget);
        };
        if (!drawnAsEnabled(option, widget) || !drawSimpleCopy(option, widget, draw)) {
            draw(option);
        }
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto draw = [&](const QStyleOption *o) {
            QProxyStyle::drawControl(element, o, painter, widget);
        };
        if (!drawnAsEnabled(option, widget) || !drawSimpleCopy(option, widget, draw)) {
            draw(option);
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget) const override
    {
        const auto draw = [&](const QStyleOptionComplex *o) {
            QProxyStyle::drawComplexControl(control, o, painter, widget);
        };
        if (!drawnAsEnabled(option, widget) ||
            !drawEnabledCopy<QStyleOptionGroupBox>(option, widget, draw)) {
            draw(option);
        }
    }

private:
    template <class Draw>
    static bool drawSimpleCopy(const QStyleOption *option, const QWidget *widget, const Draw &draw)
    {
        return drawEnabledCopy<QStyleOptionButton>(option, widget, draw) ||
               drawEnabledCopy<QStyleOptionMenuItem>(option, widget, draw) ||
               drawEnabledCopy<QStyleOptionFrame>(option, widget, draw) ||
               drawEnabledCopy<QStyleOptionFocusRect>(option, widget, draw) ||
               (option->type == QStyleOption::SO_Default &&
                drawEnabledCopy<QStyleOption>(option, widget, draw));
    }
};

/// A menu copies its widget's enabled state into its menu bar item: disabled with the window,
/// then enabled with it, the item would lose the state it had of its own.
class MenuItemKeeper final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange) {
            const auto *menu = qobject_cast<QMenu *>(watched);
            if (menu != nullptr && !menu->testAttribute(Qt::WA_ForceDisabled)) {
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

/// Labels draw their text without naming themselves to the style: their disabled colours are
/// their enabled ones. They are never disabled in their own right.
void steadyLabelColours(QLabel &label)
{
    QPalette palette = label.palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = static_cast<QPalette::ColorRole>(role);
        palette.setBrush(QPalette::Disabled, r, palette.brush(QPalette::Active, r));
    }
    label.setPalette(palette);
}

} // namespace

void keepLookWhenDisabled(QWidget &window)
{
    auto *style = new SteadyLookStyle();
    style->setParent(&window);
    window.setStyle(style);
    auto *menuKeeper = new MenuItemKeeper(&window);
    const auto children = window.findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (child->isWindow()) {
            if (qobject_cast<QMenu *>(child) != nullptr) {
                child->installEventFilter(menuKeeper);
            }
            continue;
        }
        child->setStyle(style);
        if (auto *label = qobject_cast<QLabel *>(child)) {
            steadyLabelColours(*label);
        }
    }
}

} // namespace ubrin
