// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

namespace ubrin {

/// A secondary window of the program. Its load handler runs when it is first accessed, before it
/// is shown; closing it runs its unload handler and discards it (see LazyWindow).
///
/// It belongs to its owner, the main window, for the window manager: it stays above it, and
/// a click on the disabled owner cannot bury it. It is never left minimised: a window manager's
/// minimise is undone at once, since the disabled owner would wait for it out of sight.
///
/// A screen reader sees it as a dialog, and reads its texts when it opens; Escape closes it as
/// its close button does.
class FormWindow : public QWidget
{
    Q_OBJECT
public:
    explicit FormWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    /// Runs once, right after the window is built from its design values.
    virtual void Form_Load() {}
    /// Runs when the window is closed or unloaded.
    virtual void Form_Unload() {}

    /// The window it belongs to, whatever its Qt parent.
    QWidget *owner() const { return m_owner; }

Q_SIGNALS:
    /// The window has been closed and must be discarded.
    void unloaded();

protected:
    /// Makes owner the window this one belongs to (WM_TRANSIENT_FOR on X11) from its next show.
    /// The window this one belongs to, for the window manager; its minimise is undone while
    /// this window is shown.
    void setOwner(QWidget *owner);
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
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void tellOwner();

    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_centreOn;
    bool m_centres = false;
};

} // namespace ubrin
