// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FormWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <type_traits>

namespace ubrin {

/// A window that is not loaded, loaded but hidden, or shown. Any access loads it hidden first,
/// which builds it from its design values and runs its load handler; unloading discards it, and
/// the next access builds it afresh.
template <class Window> class LazyWindow
{
    static_assert(std::is_base_of_v<FormWindow, Window>);

public:
    using Factory = std::function<Window *()>;
    explicit LazyWindow(Factory factory) : m_factory(std::move(factory)) {}
    ~LazyWindow() { delete m_window.data(); }
    LazyWindow(const LazyWindow &) = delete;
    LazyWindow &operator=(const LazyWindow &) = delete;

    bool isLoaded() const { return !m_window.isNull(); }

    /// The window, loaded hidden if it was not loaded.
    Window &get()
    {
        if (!m_window) {
            Window *window = m_factory();
            m_window = window;
            QObject::connect(window, &FormWindow::unloaded, window, [this, window] {
                if (m_window == window) {
                    m_window.clear();
                }
                window->hide();
                window->deleteLater();
            });
            window->Form_Load();
        }
        return *m_window;
    }

    /// Shows the window, loading it first if needed, and gives it the keyboard; returns at once.
    Window &show()
    {
        Window &window = get();
        window.show();
        activate(window);
        return window;
    }

    static void activate(QWidget &window)
    {
        window.raise();
        window.activateWindow();
    }

    /// Runs the unload handler and discards the window.
    void unload()
    {
        if (!m_window) {
            return;
        }
        Window *window = m_window.data();
        m_window.clear();
        window->Form_Unload();
        window->hide();
        window->deleteLater();
    }

    /// The loaded window, or null; never loads.
    Window *loaded() const { return m_window.data(); }

private:
    Factory m_factory;
    QPointer<Window> m_window;
};

} // namespace ubrin
