#include "frame_rule.h"

namespace platform {

void FrameRule::reportState(State state)
{
    m_state = state;
    if (m_askingAgain)
        ++m_statesSinceAsked;
}

FrameRule::Answer FrameRule::settle()
{
    Answer answer{};
    const bool floating = m_state == State::Floating;
    // Held: the desktop kept a dimension at the window's own size while it
    // maximised it, as the steps in force then told it to. Under other hints
    // the own size in a maximised state is one not yet configured: a window
    // manager may tell the state some time before the size (i3).
    const bool held = !floating && (m_size.width() == m_own.width() || m_size.height() == m_own.height());

    if (m_askingAgain) {
        // Done once the state holds with the size grown, or once the
        // desktop has told both the restore and the new state (it may not
        // grant the request: the steps must come back then).
        if ((!floating && !held) || m_statesSinceAsked >= 2)
            m_askingAgain = false;
    } else if (floating) {
        if (m_size == m_own) {
            m_answered = QSize();
        } else if (m_size != m_answered) {
            // Asked once for each size the desktop gives: a desktop that
            // keeps its own (a tiling one) is not asked again and again.
            answer.askOwnSize = true;
            m_answered = m_size;
        }
    } else if (held && m_hints == Hints::Stepped) {
        answer.askStateAgain = true;
        m_askingAgain = true;
        m_statesSinceAsked = 0;
    }

    m_hints = wantedHints();
    answer.hints = m_hints;
    return answer;
}

FrameRule::Hints FrameRule::wantedHints() const
{
    const bool floating = m_state == State::Floating;
    if (!m_offers.maximise)
        return floating ? Hints::Fixed : Hints::Minimum;
    if (m_offers.resize && floating && !m_askingAgain)
        return Hints::Stepped;
    return Hints::Minimum;
}

} // namespace platform
