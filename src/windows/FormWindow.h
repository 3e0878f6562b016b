#pragma once

#include <QWidget>

namespace ubrin {

/// A secondary window of the program. Its load handler runs when it is first accessed, before it
/// is shown; closing it runs its unload handler and discards it (see LazyWindow).
class FormWindow : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    /// Runs once, right after the window is built from its design values.
    virtual void Form_Load() {}
    /// Runs when the window is closed or unloaded.
    virtual void Form_Unload() {}

Q_SIGNALS:
    /// The window has been closed and must be discarded.
    void unloaded();

protected:
    /// Whether a close request from the window manager is accepted.
    virtual bool acceptsClose() { return true; }
    void closeEvent(QCloseEvent *event) override;
};

} // namespace ubrin
