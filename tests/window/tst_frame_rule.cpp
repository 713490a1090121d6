#include <QTest>

#include "platform/frame_rule.h"

using platform::FrameRule;
using Hints = FrameRule::Hints;
using State = FrameRule::State;

namespace {

constexpr QSize own(587, 422);
constexpr QSize big(1018, 720);

// One report from the desktop, or the point where the events pending with
// it have been handled and the rule settles.
struct Step {
    enum Kind { Offers, StateIs, SizeIs, GrabEnded, Settle } kind;
    FrameRule::Offers offers{};
    State state = State::Floating;
    QSize size;
};

Step offers(bool maximise, bool resize, bool fixedUntilMaximised = false)
{
    return {Step::Offers, {maximise, resize, fixedUntilMaximised}, State::Floating, {}};
}
Step state(State s) { return {Step::StateIs, {}, s, {}}; }
Step size(QSize s) { return {Step::SizeIs, {}, State::Floating, s}; }
const Step settle{Step::Settle, {}, State::Floating, {}};
const Step grabEnded{Step::GrabEnded, {}, State::Floating, {}};

// What the desktop's side would do at each settle, as one line.
QString answerText(const FrameRule::Answer& answer)
{
    static const char* const hints[] = {"Fixed", "Minimum", "Stepped"};
    QString text = QLatin1String(hints[static_cast<int>(answer.hints)]);
    if (answer.askOwnSize)
        text += QLatin1String(" +own size");
    if (answer.askStateAgain)
        text += QLatin1String(" +state again");
    return text;
}

QStringList run(const QList<Step>& steps)
{
    FrameRule rule(own);
    QStringList answers;
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Offers: rule.setOffers(step.offers); break;
        case Step::StateIs: rule.reportState(step.state); break;
        case Step::SizeIs: rule.reportSize(step.size); break;
        case Step::GrabEnded: rule.reportGrabEnded(); break;
        case Step::Settle: answers << answerText(rule.settle()); break;
        }
    }
    return answers;
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TestFrameRule : public QObject {
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QStringList>("answers");

        // Before anything is known, and where nothing offers maximise (i3,
        // no window manager at all): min = max, which also makes a tiling
        // window manager float the window.
        QTest::newRow("no maximise") << QList<Step>{settle} << QStringList{"Fixed"};
        QTest::newRow("no maximise, full screen anyway")
            << QList<Step>{settle, state(State::FullScreen), size(big), settle, state(State::Floating), size(own),
                           settle}
            << QStringList{"Fixed", "Minimum", "Fixed"};
        QTest::newRow("no maximise, tiled: asked once, not again")
            << QList<Step>{settle, size(QSize(1276, 1004)), settle, size(QSize(1276, 1004)), settle}
            << QStringList{"Fixed", "Fixed +own size", "Fixed"};

        // xfwm4, icewm, fluxbox: no resize offered.
        QTest::newRow("maximise only")
            << QList<Step>{offers(true, false), settle, state(State::Maximised), size(big), settle,
                           state(State::Floating), size(own), settle}
            << QStringList{"Minimum", "Minimum", "Minimum"};

        // Resize offered: the steps while floating, none while maximised,
        // whichever order the state and the size come in.
        QTest::newRow("state, then size (mutter)")
            << QList<Step>{offers(true, true), settle, state(State::Maximised), size(big), settle,
                           state(State::Floating), size(own), settle}
            << QStringList{"Stepped", "Minimum", "Stepped"};
        QTest::newRow("size, then state (fvwm3)")
            << QList<Step>{offers(true, true), settle, size(big), state(State::Maximised), settle, size(own),
                           state(State::Floating), settle}
            << QStringList{"Stepped", "Minimum", "Stepped"};
        QTest::newRow("restore told in two halves: no maximise asked for")
            << QList<Step>{offers(true, true), settle, size(big), state(State::Maximised), settle, size(own),
                           settle, state(State::Floating), settle}
            << QStringList{"Stepped", "Minimum", "Minimum", "Stepped"};

        // kwin and fvwm3 apply the steps to a maximised window: it is asked
        // for again without them, and the restore in between is no drag.
        QTest::newRow("held by the steps, state first (kwin)")
            << QList<Step>{offers(true, true), settle, state(State::Maximised), settle, size(own), settle,
                           state(State::Floating), settle, state(State::Maximised), size(big), settle}
            << QStringList{"Stepped", "Minimum +state again", "Minimum", "Minimum", "Minimum"};
        QTest::newRow("held by the steps, size first (fvwm3)")
            << QList<Step>{offers(true, true), settle, size(own), state(State::Maximised), settle, size(own),
                           state(State::Floating), settle, size(big), settle, state(State::Maximised), settle,
                           size(own), state(State::Floating), settle}
            << QStringList{"Stepped", "Minimum +state again", "Minimum", "Minimum", "Minimum", "Stepped"};
        QTest::newRow("held, and the request not granted: the steps come back")
            << QList<Step>{offers(true, true), settle, state(State::Maximised), settle, state(State::Floating),
                           settle, state(State::Floating), settle}
            << QStringList{"Stepped", "Minimum +state again", "Minimum", "Stepped"};
        // i3 tells the full screen state before it configures the size: no
        // hint of a fixed window held it there.
        QTest::newRow("no maximise, full screen told before its size")
            << QList<Step>{settle, state(State::FullScreen), settle, size(big), settle}
            << QStringList{"Fixed", "Minimum", "Minimum"};
        QTest::newRow("full screen held")
            << QList<Step>{offers(true, true), settle, state(State::FullScreen), settle}
            << QStringList{"Stepped", "Minimum +state again"};

        // A size the window did not ask for while it floats: a keyboard
        // resize (evilwm), a restore to some other size.
        QTest::newRow("floating, resized")
            << QList<Step>{offers(true, true), settle, size(QSize(1024, 768)), settle, size(own), settle,
                           size(QSize(1024, 768)), settle}
            << QStringList{"Stepped", "Stepped +own size", "Stepped", "Stepped +own size"};
        // A drag that goes on after the window was back at its own size,
        // told before the rule settled (bspwm applies no size hints).
        QTest::newRow("floating, back at its size and resized again before settling")
            << QList<Step>{offers(false, false, true), settle, size(QSize(617, 422)), settle, size(own),
                           size(QSize(617, 422)), settle}
            << QStringList{"Fixed", "Fixed +own size", "Fixed +own size"};
        // A keyboard resize (marco's Alt+F8) keeps the size it made while it
        // holds the keyboard, and lets it go without another configure.
        QTest::newRow("resized during a grab, answered again after it")
            << QList<Step>{offers(true, true), settle, size(QSize(1024, 422)), settle, size(QSize(1024, 422)), settle,
                           grabEnded, settle, size(own), settle}
            << QStringList{"Stepped", "Stepped +own size", "Stepped", "Stepped +own size", "Stepped"};
        // Maximise said, but not to which windows (cwm, sway's X side, which
        // publish no allowed actions): fixed, so that a tiling desktop
        // floats it, and asked again without the maximum when a maximise
        // kept to it.
        QTest::newRow("maximise not said to which windows: held by the maximum, asked again")
            << QList<Step>{offers(true, false, true), settle, state(State::Maximised), size(own), settle,
                           state(State::Floating), settle, state(State::Maximised), size(big), settle,
                           state(State::Floating), size(own), settle}
            << QStringList{"Fixed", "Minimum +state again", "Minimum", "Minimum", "Fixed"};
        // cwm restores the size before it tells the state.
        QTest::newRow("maximise not said to which windows: restored, the size told before the state")
            << QList<Step>{offers(true, false, true), settle, state(State::FullScreen), size(big), settle, size(own),
                           settle, state(State::Floating), settle}
            << QStringList{"Fixed", "Minimum", "Minimum", "Fixed"};
        QTest::newRow("maximise not said to which windows: grown past the maximum")
            << QList<Step>{offers(true, false, true), settle, state(State::Maximised), size(big), settle,
                           state(State::Floating), size(own), settle}
            << QStringList{"Fixed", "Minimum", "Fixed"};
        QTest::newRow("maximise not said to which windows: full screen at its size is not asked again")
            << QList<Step>{offers(true, false, true), settle, state(State::FullScreen), settle, size(big), settle}
            << QStringList{"Fixed", "Minimum", "Minimum"};
        // cwm grows the window and tells the state only after it: the window
        // has asked its own size by then, and the state is asked for anew,
        // whether the state comes before the window is back at its size or
        // after, and whatever else is told on the way.
        QTest::newRow("state after the size, before the own size is back")
            << QList<Step>{offers(true, false, true), settle, size(big), settle, state(State::Maximised), settle,
                           size(own), settle, state(State::Floating), settle, state(State::Maximised), size(big),
                           settle}
            << QStringList{"Fixed", "Fixed +own size", "Minimum", "Minimum +state again", "Minimum", "Minimum"};
        QTest::newRow("state after the size, after the own size is back")
            << QList<Step>{offers(true, false), settle, size(big), settle, size(own), settle,
                           state(State::Maximised), settle, state(State::Floating), state(State::Maximised),
                           size(big), settle}
            << QStringList{"Minimum", "Minimum +own size", "Minimum", "Minimum +state again", "Minimum"};
        QTest::newRow("state after the size, the size told twice")
            << QList<Step>{offers(true, false), settle, size(big), settle, size(big), settle,
                           state(State::Maximised), size(own), settle}
            << QStringList{"Minimum", "Minimum +own size", "Minimum", "Minimum +state again"};
        // A key binding's grab ends while the window manager maximises.
        QTest::newRow("state after the size, a grab ended on the way")
            << QList<Step>{offers(true, false), settle, size(big), settle, state(State::Maximised), settle,
                           size(own), grabEnded, settle}
            << QStringList{"Minimum", "Minimum +own size", "Minimum", "Minimum +state again"};
        // Told floating since the window was back at its size: a maximised
        // state told before its size is news, not asked for again.
        QTest::newRow("back at its size, floating told: a later state is news")
            << QList<Step>{offers(true, false), settle, size(big), settle, size(own), settle,
                           state(State::Floating), settle, state(State::Maximised), settle, size(big), settle}
            << QStringList{"Minimum", "Minimum +own size", "Minimum", "Minimum", "Minimum", "Minimum"};

        // openbox's per-application rule maximises a window as it maps,
        // which it may not resize then: it sets the state and keeps the
        // size, and offers resize once the window lets it.
        QTest::newRow("maximised at the map, held until the desktop offers more")
            << QList<Step>{offers(true, false), state(State::Maximised), size(own), settle, offers(true, true),
                           settle, state(State::Floating), settle, state(State::Maximised), size(big), settle,
                           state(State::Floating), size(own), settle}
            << QStringList{"Minimum", "Minimum +state again", "Minimum", "Minimum", "Stepped"};
        QTest::newRow("maximised at its size, offers unchanged: not asked again")
            << QList<Step>{offers(true, false), settle, state(State::Maximised), size(own), settle, size(big), settle}
            << QStringList{"Minimum", "Minimum", "Minimum"};

        // Mapped maximised before it ever floated (a window manager's rule,
        // session restore).
        QTest::newRow("maximised from the start")
            << QList<Step>{offers(true, false), state(State::Maximised), size(big), settle, state(State::Floating),
                           size(big), settle, size(own), settle}
            << QStringList{"Minimum", "Minimum +own size", "Minimum"};
    }

    void answers()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(QStringList, answers);
        QCOMPARE(run(steps), answers);
    }
};

QTEST_GUILESS_MAIN(TestFrameRule)
#include "tst_frame_rule.moc"
