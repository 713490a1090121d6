#include "frame_rule.h"

namespace platform {

void FrameRule::setOffers(Offers offers)
{
    // The first report is what the desktop offers, not more than before.
    m_offersChanged = m_offersChanged
        || (m_offersKnown
            && (offers.maximise != m_offers.maximise || offers.resize != m_offers.resize
                || offers.fixedUntilMaximised != m_offers.fixedUntilMaximised));
    m_offersKnown = true;
    m_offers = offers;
}

void FrameRule::reportState(State state)
{
    m_state = state;
    if (m_askingAgain)
        ++m_statesSinceAsked;
    // A floating state told since the window was back at its own size: what
    // comes next is news, not the rest of the change it undid.
    if (state == State::Floating)
        m_askedBack = false;
}

void FrameRule::reportSize(QSize size)
{
    m_size = size;
    if (size == m_own) {
        // Back at its own size: the next other size is asked back from,
        // even one answered before (a drag that goes on after the window
        // was back, told to the rule before it settled).
        m_answered = QSize();
        m_askedBack = m_askedBack || m_askPending;
        m_askPending = false;
    } else {
        m_askedBack = false;
    }
}

void FrameRule::reportGrabEnded()
{
    // Not news for a change in progress: a window manager's key binding
    // (cwm's maximise) ends a grab of its own while it changes the window.
    m_answered = QSize();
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
    // A full screen takes no account of a maximum.
    const bool heldFixed = m_state == State::Maximised && m_hints == Hints::Fixed && m_offers.maximise
        && m_offers.fixedUntilMaximised;
    // Maximised before the desktop offered what it takes to carry it out.
    const bool heldUnoffered = m_state == State::Maximised && m_offersChanged && m_offers.maximise;
    m_offersChanged = false;

    if (m_askingAgain) {
        // Done once the state holds with the size grown, or once the
        // desktop has told both the restore and the new state (it may not
        // grant the request: the steps must come back then).
        if ((!floating && !held) || m_statesSinceAsked >= 2)
            m_askingAgain = false;
    } else if (floating) {
        if (m_size != m_own && m_size != m_answered) {
            // Asked once for each size the desktop gives: a desktop that
            // keeps its own (a tiling one) is not asked again and again.
            answer.askOwnSize = true;
            m_answered = m_size;
            m_askPending = true;
        }
    } else if ((held && m_hints == Hints::Stepped) || (m_size == m_own && (m_askedBack || heldFixed || heldUnoffered))) {
        // Held by the steps, the maximum or what the desktop offered then,
        // or asked back to its own size by the window itself while the
        // desktop was maximising it and had told only the size (cwm): the
        // state is asked for anew, with a minimum alone.
        answer.askStateAgain = true;
        m_askingAgain = true;
        m_statesSinceAsked = 0;
        m_askedBack = false;
    }

    m_hints = wantedHints();
    answer.hints = m_hints;
    return answer;
}

FrameRule::Hints FrameRule::wantedHints() const
{
    const bool floating = m_state == State::Floating;
    if (!m_offers.maximise || (m_offers.fixedUntilMaximised && !m_askingAgain))
        return floating ? Hints::Fixed : Hints::Minimum;
    if (m_offers.resize && floating && !m_askingAgain)
        return Hints::Stepped;
    return Hints::Minimum;
}

} // namespace platform
