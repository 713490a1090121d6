#include "floating_size.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

FrameRule::State stateOf(Qt::WindowStates states)
{
    if (states & Qt::WindowFullScreen)
        return FrameRule::State::FullScreen;
    if (states & Qt::WindowMaximized)
        return FrameRule::State::Maximised;
    return FrameRule::State::Floating;
}

} // namespace

FloatingSize::FloatingSize(QWidget& window, QSize size)
    : QObject(&window),
      m_window(window),
      m_rule(size)
{
    // Until the compositor has placed the window it offers nothing the
    // window can know of: the window maps fixed. The compositor's resize is a
    // proposal that the window answers: it offers no resize the window must
    // hold itself.
    m_rule.setOffers({false, false});
    m_rule.reportState(stateOf(window.windowState()));
    m_rule.reportSize(window.size());
    settle();
    window.installEventFilter(this);
    if (QWindow* native = window.windowHandle())
        native->installEventFilter(this);
    if (window.windowHandle() && window.windowHandle()->isExposed())
        placed();
}

bool FloatingSize::eventFilter(QObject* watched, QEvent* event)
{
    // Each event tells the whole state or the whole size of a configure
    // already applied: the rule settles at once.
    if (watched == &m_window && event->type() == QEvent::WindowStateChange) {
        m_rule.reportState(stateOf(m_window.windowState()));
        settle();
    } else if (watched == &m_window && event->type() == QEvent::Resize) {
        // The size the event tells, which may not be the widget's by now:
        // Qt can give the widget a configure's size before it delivers the
        // configure's state and the resize event (Qt 6.8), and that size
        // must not be answered as a floating one.
        m_rule.reportSize(static_cast<QResizeEvent*>(event)->size());
        settle();
    } else if (watched == &m_window && event->type() == QEvent::Show && !m_placed) {
        if (QWindow* native = m_window.windowHandle())
            native->installEventFilter(this);
    } else if (watched == m_window.windowHandle() && event->type() == QEvent::Expose && !m_placed
               && m_window.windowHandle()->isExposed()) {
        placed();
    }
    return false;
}

void FloatingSize::placed()
{
    // The first frame goes out as the expose event is handled; once it is
    // out the compositor has mapped the window, and maximise is taken as
    // offered, as xdg-shell says of a compositor that does not list what it
    // offers.
    m_placed = true;
    m_window.windowHandle()->removeEventFilter(this);
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rule.setOffers({true, false});
            settle();
        },
        Qt::QueuedConnection);
}

void FloatingSize::settle()
{
    const FrameRule::Answer answer = m_rule.settle();
    const QSize own = m_rule.ownSize();
    // set_max_size 0 0 is no maximum.
    m_window.setMinimumSize(own);
    m_window.setMaximumSize(answer.hints == FrameRule::Hints::Fixed ? own : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    if (answer.askOwnSize)
        m_window.resize(own);
}

} // namespace platform
