#pragma once

#include <QSize>

namespace platform {

// The fixed frame's one rule, for every window manager and compositor: what
// the desktop says it offers decides the size hints, and the window's state
// and size as they are now decide the answer. The desktop's side (X11 in
// x11/frame.cpp, Wayland in wayland/floating_size.cpp) reads what it
// reports, feeds it here in whatever order it came, and carries the answer
// out.
//
// What the desktop offers             while floating            maximised or full screen
// ----------------------------------  ------------------------  ------------------------
// no maximise                         Fixed: min = max = own    Minimum
// maximise, not said to which         Fixed                     Minimum
//   windows (a tiling desktop would
//   tile one that is not min = max)
// maximise, no resize                 Minimum: min = own        Minimum
// maximise and resize                 Stepped: min = base =     Minimum
//                                     own, one step reaches
//                                     the screen's size at most
//
// The state and size now               the answer
// -----------------------------------  ----------------------------------------
// floating at its own size             none
// floating at another size             ask for the own size, once for that size
//                                        until it is back at its own, and again
//                                        after a grab of the window manager's
//                                        ends (keyboard or pointer)
// maximised or full screen, held at    ask for the same state again: the desktop
//   its own width or height under      applied the steps to it; Minimum is in
//   Stepped hints                      force by then
// maximised at its own size under      ask for the same state again: the desktop
//   Fixed hints                        kept the maximum; Minimum is in force by
//                                      then
// maximised at its own size when the   ask for the same state again: the desktop
//   desktop comes to offer more        set the state at the map without the
//                                      means to carry it out (openbox's rule
//                                      for a window it may not resize)
// maximised or full screen at its own  ask for the same state again: the window
//   size, which it was asked back to   asked its own size of a desktop that was
//   while it floated                   growing it and told the state only after
//                                      the size
// maximised or full screen, larger     none: it grows, navy beyond the picture
//
// A window manager may tell the state before the size or after it: the
// answer is taken once both are in (settle()), from the hints the desktop
// had when it chose them, so either order ends the same. While the state
// is asked for again, the passing restore is not answered, and the steps
// stay off until the desktop has told both changes.
class FrameRule {
public:
    enum class State { Floating, Maximised, FullScreen };
    enum class Hints { Fixed, Minimum, Stepped };

    struct Offers {
        bool maximise = false;
        // The desktop lets the user drag the window to another size itself.
        bool resize = false;
        // The desktop says it maximises but not which windows it floats: a
        // tiling one (sway's X side) floats only a window that maps with
        // min = max, and keeps it floating only while it is. The window stays
        // fixed, and drops the maximum when a maximise was held by it.
        bool fixedUntilMaximised = false;
    };

    struct Answer {
        Hints hints;
        bool askOwnSize = false;
        bool askStateAgain = false;
    };

    explicit FrameRule(QSize own) : m_own(own), m_size(own) {}

    QSize ownSize() const { return m_own; }
    State state() const { return m_state; }
    // The hints in force, as the last answer set them.
    Hints hints() const { return m_hints; }

    // What the desktop reports, in any order; each report of the state
    // counts, even one that repeats it.
    void setOffers(Offers offers);
    void reportState(State state);
    void reportSize(QSize size);
    // A window manager's grab of the keyboard or the pointer ended (a
    // keyboard resize, a drag): a size it kept while it held the grab is
    // answered again.
    void reportGrabEnded();

    // The answer to everything reported so far.
    Answer settle();

private:
    Hints wantedHints() const;

    QSize m_own;
    QSize m_size;
    QSize m_answered; // the size last answered with the own size
    Offers m_offers;
    State m_state = State::Floating;
    Hints m_hints = Hints::Fixed;
    bool m_askingAgain = false;
    int m_statesSinceAsked = 0;
    // Asked back to its own size while it floated, and at that size since:
    // a state that comes now came after a size the window undid.
    bool m_askedBack = false;
    bool m_askPending = false;
    bool m_offersKnown = false;
    bool m_offersChanged = false;
};

} // namespace platform
