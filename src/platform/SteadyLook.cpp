#include "SteadyLook.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

#include <memory>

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

/// Draws a control disabled by its window alone as an enabled one.
class SteadyLookStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (const auto steady = steadyOption(option, widget)) {
            QProxyStyle::drawPrimitive(element, steady.get(), painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (const auto steady = steadyOption(option, widget)) {
            QProxyStyle::drawControl(element, steady.get(), painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget) const override
    {
        if (const auto steady = steadyOption(option, widget)) {
            QProxyStyle::drawComplexControl(
                control, static_cast<const QStyleOptionComplex *>(steady.get()), painter, widget);
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

private:
    /// A copy of the option with the enabled state and colours, or null to draw as asked.
    static std::unique_ptr<QStyleOption> steadyOption(const QStyleOption *option,
                                                      const QWidget *widget)
    {
        if (option == nullptr || option->state.testFlag(State_Enabled) ||
            !disabledByWindowOnly(widget) || !menuItemEnabled(widget, option)) {
            return nullptr;
        }
        std::unique_ptr<QStyleOption> copy = copyOf(option);
        if (!copy) {
            return nullptr;
        }
        copy->state |= State_Enabled;
        copy->palette.setCurrentColorGroup(widget->isActiveWindow() ? QPalette::Active
                                                                    : QPalette::Inactive);
        return copy;
    }

    /// The option copied as its own kind, for the kinds a main window's controls draw with.
    static std::unique_ptr<QStyleOption> copyOf(const QStyleOption *option)
    {
        if (const auto *o = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            return std::make_unique<QStyleOptionButton>(*o);
        }
        if (const auto *o = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            return std::make_unique<QStyleOptionMenuItem>(*o);
        }
        if (const auto *o = qstyleoption_cast<const QStyleOptionGroupBox *>(option)) {
            return std::make_unique<QStyleOptionGroupBox>(*o);
        }
        if (const auto *o = qstyleoption_cast<const QStyleOptionFrame *>(option)) {
            return std::make_unique<QStyleOptionFrame>(*o);
        }
        if (const auto *o = qstyleoption_cast<const QStyleOptionFocusRect *>(option)) {
            return std::make_unique<QStyleOptionFocusRect>(*o);
        }
        if (option->type == QStyleOption::SO_Default) {
            return std::make_unique<QStyleOption>(*option);
        }
        return nullptr;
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
