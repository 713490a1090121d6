/*
 * Plays scripts of user actions against ApplyChoice and ComposeResult and compares the text that
 * comes out. A script is a vector of Steps, built with the small helpers and joined with
 * operator+. workedExamples_data() stores one script a row, and workedExamples() plays it front to
 * back on a single BandState, so a result step also sees what earlier choices, mode changes and
 * compositions left behind. The second test sets the mode directly and looks at the separator
 * fields that composing writes.
 */
#include <QTest>

#include <string>
#include <vector>

#include "calc/band_state.h"
#include "calc/result_text.h"

using calc::BandState;
using C = calc::BandColour;

namespace {

// One step of a worked example: a mode button, a choice in a band, or
// "Рассчитать" with the text it must give.
struct Step {
    // Four and Five use no other field; band and colour matter to Choose, expected to Compose.
    enum Kind { Four, Five, Choose, Compose } kind;
    int band = 0;
    C colour = C::Black;
    const char* expected = nullptr;
};

Step four() { return {Step::Four}; }
Step five() { return {Step::Five}; }
Step pick(int band, C colour) { return {Step::Choose, band, colour}; }
Step result(const char* text) { return {Step::Compose, 0, C::Black, text}; }

using Script = std::vector<Step>;

// The choices of bands 1, 2, 3, ... in that order.
std::vector<Step> bands(std::initializer_list<C> colours)
{
    std::vector<Step> steps;
    // Bands count from 1: {Yellow, Violet} becomes pick(1, Yellow), pick(2, Violet).
    int band = 1;
    for (C c : colours)
        steps.push_back(pick(band++, c));
    return steps;
}

Script operator+(Script a, const Script& b)
{
    // `a` is a copy, so example1 can begin three rows without growing.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Lets a Script travel through a QtTest data column; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Script)

class TestResultText : public QObject {
    Q_OBJECT

private slots:
    void workedExamples_data()
    {
        QTest::addColumn<Script>("script");
        const Script example1 = Script{four()} + bands({C::Yellow, C::Violet, C::Red, C::Gold});

        // 47 x 100 = 4700 ohms, shown as 4,7 kilohms.
        QTest::newRow("1 yellow violet red gold") << example1 + Script{result("4,7кОм ±5%")};
        QTest::newRow("2 brown black orange") << Script{four()} + bands({C::Brown, C::Black, C::Orange}) + Script{result("10кОм")};
        QTest::newRow("3 yellow violet silver gold") << Script{four()} + bands({C::Yellow, C::Violet, C::Silver, C::Gold}) + Script{result("0,47Ом ±5%")};
        QTest::newRow("4 yellow violet gold silver") << Script{four()} + bands({C::Yellow, C::Violet, C::Gold, C::Silver}) + Script{result("4,7Ом ±10%")};
        // 22 x 10 = 220 ohms, which is already written as a fraction of a kilohm.
        QTest::newRow("5 red red brown brown") << Script{four()} + bands({C::Red, C::Red, C::Brown, C::Brown}) + Script{result("0,22кОм ±1%")};
        QTest::newRow("6 brown black black none") << Script{four()} + bands({C::Brown, C::Black, C::Black, C::NoBand}) + Script{result("10Ом ±20%")};
        // A leading zero digit stays in the text.
        QTest::newRow("7 black yellow black") << Script{four()} + bands({C::Black, C::Yellow, C::Black}) + Script{result("04Ом")};
        QTest::newRow("8 black yellow brown") << Script{four()} + bands({C::Black, C::Yellow, C::Brown}) + Script{result("0,04кОм")};
        QTest::newRow("9 yellow violet green black brown") << Script{five()} + bands({C::Yellow, C::Violet, C::Green, C::Black, C::Brown}) + Script{result("475Ом ±1%")};
        QTest::newRow("10 yellow violet green brown red") << Script{five()} + bands({C::Yellow, C::Violet, C::Green, C::Brown, C::Red}) + Script{result("4,75кОм ±2%")};
        QTest::newRow("11 yellow violet green red green") << Script{five()} + bands({C::Yellow, C::Violet, C::Green, C::Red, C::Green}) + Script{result("47,5кОм ±0,5%")};
        // 100 x 0,01 = 1, and both zeros after the comma are kept.
        QTest::newRow("12 brown black black silver gold") << Script{five()} + bands({C::Brown, C::Black, C::Black, C::Silver, C::Gold}) + Script{result("1,00Ом ±5%")};
        QTest::newRow("13 brown black black orange") << Script{five()} + bands({C::Brown, C::Black, C::Black, C::Orange}) + Script{result("100кОм")};
        // The first result comes before any mode button, so it runs on the mode a new BandState
        // has.
        QTest::newRow("14 nothing chosen, any mode") << Script{result(""), four(), result(""), five(), result("")};
        QTest::newRow("15 only band 3 brown") << Script{four(), pick(3, C::Brown), result("0,кОм")};
        QTest::newRow("16 only band 1 yellow, band 4 gold") << Script{four(), pick(1, C::Yellow), pick(4, C::Gold), result("4 ±5%")};
        // Without a third digit the comma still stands: 47, then nothing, then the unit.
        QTest::newRow("17 yellow violet, band 4 red") << Script{five(), pick(1, C::Yellow), pick(2, C::Violet), pick(4, C::Red), result("47,кОм")};
        // The same four choices read anew: red is now the third digit and gold the multiplier, 472
        // x 0,1 = 47,2. Band 5 was not chosen, so no tolerance follows.
        QTest::newRow("18 example 1, then 5 bands") << example1 + Script{result("4,7кОм ±5%"), five(), result("47,2Ом")};
        // With four bands, black in band 3 multiplies 10 by 1, and orange in band 4 adds no
        // tolerance.
        QTest::newRow("19 brown black black orange gold, then 4 bands") << Script{five()} + bands({C::Brown, C::Black, C::Black, C::Orange, C::Gold}) + Script{result("100кОм ±5%"), four(), result("10Ом")};
        // Black in band 4 takes away the tolerance that gold gave.
        QTest::newRow("20 example 1, then band 4 black") << example1 + Script{result("4,7кОм ±5%"), pick(4, C::Black), result("4,7кОм")};
    }

    void workedExamples()
    {
        QFETCH(Script, script);
        BandState state;
        for (const Step& step : script) {
            switch (step.kind) {
            case Step::Four: state.FourBands = true; break;
            case Step::Five: state.FourBands = false; break;
            case Step::Choose: ApplyChoice(state, step.band, step.colour); break;
            // A failed QCOMPARE returns from the function, so the rest of the script is not
            // played.
            case Step::Compose: QCOMPARE(ComposeResult(state), std::string(step.expected)); break;
            }
        }
    }

    // Composing writes the separators and nothing else, gives the same text
    // twice, and never carries one mode's separators into the other.
    void composeIsRepeatableAndTouchesOnlySeparators()
    {
        BandState state;
        // Five choices serve both modes. With four bands they give 47 x 10 = 470 ohms, and yellow
        // in band 4 adds no tolerance; with five they give 471 x 10000 = 4,71 megohms, with gold
        // as the tolerance.
        for (Step s : bands({C::Yellow, C::Violet, C::Brown, C::Yellow, C::Gold}))
            ApplyChoice(state, s.band, s.colour);
        state.FourBands = true;
        const std::string fourText = ComposeResult(state);
        QCOMPARE(fourText, std::string("0,47кОм"));
        QCOMPARE(state.Sep1, std::string("0,"));
        QCOMPARE(ComposeResult(state), fourText);

        state.FourBands = false;
        // Taken after the mode change, so that FourBands can be compared along with the other
        // fields.
        BandState before = state;
        const std::string fiveText = ComposeResult(state);
        QCOMPARE(fiveText, std::string("4,71МОм ±5%"));
        QCOMPARE(state.Sep1, std::string(","));
        QCOMPARE(state.Sep2, std::string(""));
        before.Sep1 = state.Sep1;
        before.Sep2 = state.Sep2;
        QVERIFY(state.Digit1 == before.Digit1 && state.Digit2 == before.Digit2
                && state.Digit3 == before.Digit3 && state.Unit4 == before.Unit4
                && state.Unit5 == before.Unit5 && state.Tolerance4 == before.Tolerance4
                && state.Tolerance5 == before.Tolerance5 && state.Comma4 == before.Comma4
                && state.Comma5 == before.Comma5 && state.FourBands == before.FourBands);
    }
};

// Needs no GUI application, and so no display.
QTEST_GUILESS_MAIN(TestResultText)
#include "tst_result_text.moc"
