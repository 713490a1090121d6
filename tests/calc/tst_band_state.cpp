/*
 * Checks what ApplyChoice does to a BandState and what ComposeResult makes of the outcome. Most
 * cases apply a few choices in order to a new state and compare its fields, because a later choice
 * may keep, replace or clear what an earlier one left. The multiplier test goes through the
 * composed text instead: parseOhms reads it back into a Decimal, which is compared with a value
 * worked out from the digits alone. The helpers hold no state, so the tests can run in any order.
 */
#include <QTest>

#include <cstdint>
#include <string>

#include "calc/band_state.h"
#include "calc/result_text.h"

using calc::BandState;
using C = calc::BandColour;

namespace {

// Compares the nine strings, the flag and both comma counts. A field missing here could change
// unnoticed in the tests that expect a state to stay the same.
bool sameState(const BandState& a, const BandState& b)
{
    return a.Sep1 == b.Sep1 && a.Sep2 == b.Sep2 && a.Digit1 == b.Digit1 && a.Digit2 == b.Digit2
        && a.Digit3 == b.Digit3 && a.Unit5 == b.Unit5 && a.Tolerance5 == b.Tolerance5
        && a.Tolerance4 == b.Tolerance4 && a.Unit4 == b.Unit4 && a.FourBands == b.FourBands
        && a.Comma4 == b.Comma4 && a.Comma5 == b.Comma5;
}

// Every pair that a band offers.
struct Offer {
    int band;
    int colours; // the first `colours` BandColour values
};
// The counts rely on the ten digit colours coming first in the enum. Band 3 takes values 0 to 11
// and so leaves out NoBand, which only bands 4 and 5 reach.
constexpr Offer offers[] = {{1, 10}, {2, 10}, {3, 12}, {4, 13}, {5, 13}};

// A decimal value as mantissa × 10^exponent, normalised so that equal values
// compare equal.
struct Decimal {
    std::int64_t mantissa = 0;
    int exponent = 0;
    bool operator==(const Decimal&) const = default;
};

// Moves trailing zeros into the exponent: {4700, 0} becomes {47, 2}. Working in integers keeps the
// comparison exact, which 0.47 in floating point would not.
Decimal normalised(Decimal d)
{
    while (d.mantissa != 0 && d.mantissa % 10 == 0) {
        d.mantissa /= 10;
        ++d.exponent;
    }
    // Zero fits any exponent, so {0, 3} and {0, -2} both have to end as {0, 0} to compare equal.
    if (d.mantissa == 0)
        d.exponent = 0;
    return d;
}

// Reads a result such as "0,47кОм" back into ohms without looking at any
// table: digits with an optional decimal comma, then a unit.
bool parseOhms(const std::string& text, Decimal& out)
{
    // The bare "Ом" must stay last: the other units end with it too, and matching it first would
    // leave "47к" as the number of "47кОм" and reject it.
    static const std::pair<std::string, int> units[] = {
        {"ГОм", 9}, {"МОм", 6}, {"кОм", 3}, {"Ом", 0}};
    for (const auto& [unit, unitExponent] : units) {
        if (text.size() <= unit.size() || text.compare(text.size() - unit.size(), unit.size(), unit) != 0)
            continue;
        const std::string number = text.substr(0, text.size() - unit.size());
        Decimal d{0, unitExponent};
        bool afterComma = false;
        // For "0,47кОм" the exponent starts at 3 and drops by one for each of the two digits after
        // the comma, giving {47, 1}, which is 470 ohms.
        for (char c : number) {
            if (c == ',') {
                if (afterComma)
                    return false;
                afterComma = true;
            } else if (c >= '0' && c <= '9') {
                d.mantissa = d.mantissa * 10 + (c - '0');
                if (afterComma)
                    --d.exponent;
            } else {
                return false;
            }
        }
        out = normalised(d);
        return true;
    }
    return false;
}

} // namespace

class TestBandState : public QObject {
    Q_OBJECT

private slots:
    void freshStateIsEmpty()
    {
        const BandState s;
        QVERIFY(s.Sep1.empty() && s.Sep2.empty() && s.Digit1.empty() && s.Digit2.empty()
                && s.Digit3.empty() && s.Unit5.empty() && s.Tolerance5.empty()
                && s.Tolerance4.empty() && s.Unit4.empty());
        QCOMPARE(s.FourBands, false);
        QCOMPARE(s.Comma4, 0);
        QCOMPARE(s.Comma5, 0);
    }

    void band3SilverKeepsThirdDigit()
    {
        // Red gives band 3 both a digit and a multiplier, Silver a multiplier only, so the "2"
        // from Red has to survive.
        BandState s;
        ApplyChoice(s, 3, C::Red);
        ApplyChoice(s, 3, C::Silver);
        QCOMPARE(s.Comma4, 1);
        QCOMPARE(s.Unit4, std::string("Ом"));
        QCOMPARE(s.Digit3, std::string("2"));
    }

    void band3GoldOnFreshStateLeavesThirdDigitEmpty()
    {
        BandState s;
        ApplyChoice(s, 3, C::Gold);
        QVERIFY(s.Digit3.empty());
        QCOMPARE(s.Comma4, 2);
    }

    void band4NoBandTouchesToleranceOnly()
    {
        // Band 4 is read as a tolerance or as the five-band multiplier. NoBand has only the first
        // meaning, so Comma5 and Unit5 must still hold what Gold set.
        BandState s;
        ApplyChoice(s, 4, C::Gold);
        ApplyChoice(s, 4, C::NoBand);
        QCOMPARE(s.Tolerance4, std::string(" ±20%"));
        QCOMPARE(s.Comma5, 2);
        QCOMPARE(s.Unit5, std::string("Ом"));
    }

    void toleranceClearedByLaterChoice()
    {
        BandState s;
        ApplyChoice(s, 4, C::Gold);
        // Black is a multiplier on band 4 but no tolerance, so it must wipe Gold's text while
        // Comma5 goes from 2 back to 0.
        ApplyChoice(s, 4, C::Black);
        QVERIFY(s.Tolerance4.empty());
        QCOMPARE(s.Comma5, 0);
        QCOMPARE(s.Unit5, std::string("Ом"));

        ApplyChoice(s, 5, C::Silver);
        ApplyChoice(s, 5, C::Orange);
        QVERIFY(s.Tolerance5.empty());
    }

    void bandsFourAndFiveKeepToTheirOwnTolerance()
    {
        for (int c = 0; c <= static_cast<int>(C::NoBand); ++c) {
            BandState s;
            // Marker texts that no colour produces show whether a field was written. Band 5 must
            // overwrite its own marker, even if only with an empty text.
            s.Tolerance4 = "four";
            s.Tolerance5 = "five";
            ApplyChoice(s, 5, static_cast<C>(c));
            QCOMPARE(s.Tolerance4, std::string("four"));
            ApplyChoice(s, 4, static_cast<C>(c));
            QVERIFY(s.Tolerance5 != "five");
        }
    }

    // Every offered pair leaves the mode flag and the separators alone, and
    // applying it twice is the same as once, whatever came before.
    void everyChoiceIsIdempotentAndLeavesModeAndSeparators()
    {
        // Runs 10 + 10 + 12 + 13 + 13 = 58 pairs. The first failure leaves the function, so the
        // message names the pair.
        for (const Offer& offer : offers) {
            for (int c = 0; c < offer.colours; ++c) {
                BandState s;
                s.FourBands = true;
                s.Sep1 = "x";
                s.Sep2 = "y";
                // Fills the fields of bands 3 and 4 beforehand, so that the choice under test
                // meets earlier values rather than an empty state.
                ApplyChoice(s, 3, C::Red);
                ApplyChoice(s, 4, C::Gold);
                ApplyChoice(s, offer.band, static_cast<C>(c));
                const BandState once = s;
                ApplyChoice(s, offer.band, static_cast<C>(c));
                QVERIFY2(sameState(s, once), qPrintable(QStringLiteral("band %1 colour %2").arg(offer.band).arg(c)));
                QCOMPARE(s.FourBands, true);
                QCOMPARE(s.Sep1, std::string("x"));
                QCOMPARE(s.Sep2, std::string("y"));
            }
        }
    }

    void pairsNoBandOffersChangeNothing()
    {
        // Starts from a filled state, because on an empty one a wrongly cleared field would go
        // unnoticed.
        BandState s;
        ApplyChoice(s, 3, C::Red);
        ApplyChoice(s, 4, C::Gold);
        ApplyChoice(s, 5, C::Brown);
        const BandState before = s;
        const std::pair<int, C> strangers[] = {{1, C::Silver}, {1, C::Gold}, {2, C::NoBand},
                                               {3, C::NoBand}, {0, C::Black}, {6, C::Red},
                                               {-1, C::Brown}, {1, static_cast<C>(99)}};
        for (auto [band, colour] : strangers)
            ApplyChoice(s, band, colour);
        QVERIFY(sameState(s, before));
    }

    void unitsAreCyrillicAndTolerancesStartWithSpacePlusMinus()
    {
        for (int c = 0; c <= static_cast<int>(C::NoBand); ++c) {
            BandState s;
            ApplyChoice(s, 3, static_cast<C>(c));
            ApplyChoice(s, 4, static_cast<C>(c));
            ApplyChoice(s, 5, static_cast<C>(c));
            for (const std::string& unit : {s.Unit4, s.Unit5}) {
                if (unit.empty())
                    continue;
                const QString u = QString::fromStdString(unit);
                QVERIFY2(QStringList({"Ом", "кОм", "МОм", "ГОм"}).contains(u), qPrintable(u));
                // Latin O and M look like their Cyrillic counterparts, so the code points are
                // checked as well as the spelling.
                for (QChar ch : u)
                    QVERIFY2(ch.unicode() >= 0x0400 && ch.unicode() <= 0x04FF, qPrintable(u));
            }
            for (const std::string& tol : {s.Tolerance4, s.Tolerance5}) {
                if (tol.empty())
                    continue;
                const QString t = QString::fromStdString(tol);
                QCOMPARE(t.left(2), QString(QChar(0x20)) + QChar(0x00B1));
                QVERIFY(t.endsWith('%') && t.count(' ') == 1);
            }
        }
    }

    // The multiplier colours, checked by reading the composed text back as a
    // number: digits × 10^k ohms with k = digit value, Silver -2, Gold -1.
    void multiplierDenotesDigitsTimesPowerOfTen_data()
    {
        QTest::addColumn<bool>("fourBands");
        QTest::addColumn<QList<int>>("digits");
        for (bool four : {true, false}) {
            // Sets ending in zero, such as {1, 0}, allow several spellings of one value: "1кОм"
            // and "1,0кОм" both normalise to {1, 3}.
            const QList<QList<int>> sets = four ? QList<QList<int>>{{4, 7}, {1, 0}, {9, 9}, {2, 2}}
                                                : QList<QList<int>>{{4, 7, 5}, {1, 0, 0}, {9, 9, 9}, {3, 0, 1}};
            for (const auto& d : sets) {
                QString name = four ? "4-band" : "5-band";
                for (int v : d)
                    name += ' ' + QString::number(v);
                QTest::newRow(qPrintable(name)) << four << d;
            }
        }
    }
    void multiplierDenotesDigitsTimesPowerOfTen()
    {
        QFETCH(bool, fourBands);
        QFETCH(QList<int>, digits);
        const int multiplierBand = fourBands ? 3 : 4;
        std::int64_t value = 0;
        for (int d : digits)
            value = value * 10 + d;

        for (int c = 0; c <= static_cast<int>(C::Gold); ++c) {
            // For digits 4 and 7, Orange (3) expects {47, 3} and Silver expects {47, -2}, that is
            // 0.47 ohms.
            const int k = c <= 9 ? c : (c == static_cast<int>(C::Silver) ? -2 : -1);
            BandState s;
            s.FourBands = fourBands;
            for (int i = 0; i < digits.size(); ++i)
                ApplyChoice(s, i + 1, static_cast<C>(digits[i]));
            // The tolerance band stays unset, since parseOhms accepts only text that ends in the
            // unit.
            ApplyChoice(s, multiplierBand, static_cast<C>(c));
            const std::string text = ComposeResult(s);
            Decimal parsed;
            QVERIFY2(parseOhms(text, parsed), text.c_str());
            QVERIFY2(parsed == normalised({value, k}),
                     qPrintable(QStringLiteral("colour %1 gave %2").arg(c).arg(QString::fromStdString(text))));
        }
    }
};

QTEST_GUILESS_MAIN(TestBandState)
#include "tst_band_state.moc"
