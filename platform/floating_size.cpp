#include "floating_size.h"

#include <QEvent>
#include <QWidget>

namespace platform {

namespace {

// What the window answers a size the compositor gave: that size when the
// window is maximised or fullscreen, else its own.
QSize answer(Qt::WindowStates states, QSize given, QSize own)
{
    return states & (Qt::WindowMaximized | Qt::WindowFullScreen) ? given : own;
}

} // namespace

FloatingSize::FloatingSize(QWidget& window, QSize size)
    : QObject(&window),
      m_window(window),
      m_size(size)
{
    // A minimum alone keeps the window maximizable: the compositor is told
    // no maximum (set_max_size 0 0).
    window.setMinimumSize(size);
    window.installEventFilter(this);
}

bool FloatingSize::eventFilter(QObject* watched, QEvent* event)
{
    // The state comes before the size of the same configure, so at each
    // resize the window's state is the one the size was given for; leaving
    // the maximised state with a size not the window's own is answered at
    // the state change.
    if (watched == &m_window && (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange)) {
        const QSize wanted = answer(m_window.windowState(), m_window.size(), m_size);
        if (wanted != m_window.size())
            m_window.resize(wanted);
    }
    return false;
}

} // namespace platform
