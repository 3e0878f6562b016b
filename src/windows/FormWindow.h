#pragma once

#include <QPointer>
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
    /// Centres the window on owner (or the screen) when it is first shown, not when it is
    /// loaded: windows are often loaded hidden before the main window has its place.
    void centreOnFirstShow(QWidget *owner)
    {
        m_centreOn = owner;
        m_centres = true;
    }
    void showEvent(QShowEvent *event) override;
    /// Whether a close request from the window manager is accepted.
    virtual bool acceptsClose() { return true; }
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<QWidget> m_centreOn;
    bool m_centres = false;
};

} // namespace ubrin
