#include "floating_size.h"

#include <QEvent>
#include <QWidget>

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

FloatingSize::FloatingSize(QWidget& window, QSize size, bool maximiseOffered)
    : QObject(&window),
      m_window(window),
      m_rule(size)
{
    // The compositor's resize is a proposal that the window answers: it
    // offers no resize the window must hold itself.
    m_rule.setOffers({maximiseOffered, false});
    m_rule.reportState(stateOf(window.windowState()));
    m_rule.reportSize(window.size());
    settle();
    window.installEventFilter(this);
}

bool FloatingSize::eventFilter(QObject* watched, QEvent* event)
{
    // Each event tells the whole state or the whole size of a configure
    // already applied: the rule settles at once.
    if (watched == &m_window && event->type() == QEvent::WindowStateChange) {
        m_rule.reportState(stateOf(m_window.windowState()));
        settle();
    } else if (watched == &m_window && event->type() == QEvent::Resize) {
        m_rule.reportSize(m_window.size());
        settle();
    }
    return false;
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
