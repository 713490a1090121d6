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
    // already applied: the rule settles at once, but for a size that reads
    // as a floating proposal, whose state may be still to come.
    if (watched == &m_window && event->type() == QEvent::WindowStateChange) {
        m_rule.reportState(stateOf(m_window.windowState()));
        settle();
    } else if (watched == &m_window && event->type() == QEvent::Resize) {
        // The size the event tells, which may not be the widget's by now:
        // Qt can give the widget a configure's size before it delivers the
        // configure's state and the resize event (Qt 6.8), and that size
        // must not be answered as a floating one; or deliver the resize event
        // before the state (Qt 6.11).
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        m_rule.reportSize(size);
        if (m_rule.state() == FrameRule::State::Floating && size != m_rule.ownSize())
            answerOnceStateIsIn();
        else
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

void FloatingSize::answerOnceStateIsIn()
{
    // Qt 6.11 gives a configure's size to the widget at once and paints it
    // before it delivers the configure's state from its queue of window
    // system events: a size that reads as a floating proposal may be a
    // maximised one. The window paints nothing until it has answered; the
    // answer waits for two turns of the event loop, the first of which
    // delivers the window system events queued by then.
    if (m_answerPending)
        return;
    m_answerPending = true;
    m_window.setUpdatesEnabled(false);
    QMetaObject::invokeMethod(
        this,
        [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_answerPending = false;
                    settle();
                    m_window.setUpdatesEnabled(true);
                    // At once: the frame the answer holds was not drawn,
                    // and the display waits for it.
                    m_window.repaint();
                },
                Qt::QueuedConnection);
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
