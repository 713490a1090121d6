/*
 * Drives the window through mouse clicks and arrow keys and compares what it then shows with
 * expected texts, stored state and an independent model. A band and colour are mapped to a radio
 * button, the button is clicked only if it can be seen, and the result is read back from Label9
 * after "Рассчитать". Fixed scripts cover known results and mode changes. The random sessions
 * apply each action to the form and to Model, then compare label, visibility and selection. Each
 * test builds its own Window, so no selection carries over from one test to the next.
 */
#include <QApplication>
#include <QRandomGenerator>
#include <QTest>
#include <array>
#include <optional>

#include "test_app.h"

using testing::Window;
using ui::TForm1;
using C = calc::BandColour;

namespace {

// Expands the whole choice table into a chain of comparisons, so a new table entry is found
// without a change here. The result is null for a band and colour that have no entry, and callers
// that pass arbitrary pairs must test for it.
platform::TRadioButton* choiceFor(TForm1& form, int band, C colour)
{
// The table supplies bare enumerator names, which the macro completes to C::name. The tab argument
// is accepted only because each entry carries it.
#define TESTING_CHOICE_FOR(control, b, c, tab) \
    if (band == b && colour == C::c)          \
        return form.control;
    FORM1_CHOICES(TESTING_CHOICE_FOR)
#undef TESTING_CHOICE_FOR
    return nullptr;
}

// Clicks a choice as a user would: only one that can be seen.
void pick(TForm1& form, int band, C colour)
{
    // The null test comes first, so a missing choice is reported instead of dereferenced. On
    // failure QVERIFY2 leaves this helper before the click.
    platform::TRadioButton* choice = choiceFor(form, band, colour);
    QVERIFY2(choice && choice->isVisible(), qPrintable(QStringLiteral("band %1 colour %2").arg(band).arg(int(colour))));
    testing::click(choice);
}

QString shown(TForm1& form)
{
    return form.Label9->text();
}

} // namespace

// QtTest runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot it is named after.
class TestForm1Commands : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test row, so an error recorded during any row fails that row even when its
    // own comparisons passed.
    void cleanup() { QVERIFY(testing::recordedErrors().isEmpty()); }

    // The worked examples through the window: mode button, the bands' choices
    // in order, "Рассчитать", and what Label9 shows.
    void workedExamples_data()
    {
        QTest::addColumn<QString>("script");
        // One expected text for each "=" in the script, in the order they are pressed.
        QTest::addColumn<QStringList>("results");
        // Script letters: 4 / 5 mode buttons, = "Рассчитать", then band colours
        // by name in band order from the last mode press, "." skips a band.
        const auto row = [](const char* name, const char* script, QStringList results) {
            QTest::newRow(name) << QString::fromUtf8(script) << results;
        };
        // Digits 4 and 7 with Red as exponent 2 give 4700, written in thousands with the comma
        // after the first digit.
        row("1 yellow violet red gold", "4 Yellow Violet Red Gold =", {"4,7кОм ±5%"});
        row("2 brown black orange", "4 Brown Black Orange =", {"10кОм"});
        // Silver in band 3 is exponent -2, so 47 becomes 0,47 and the unit stays "Ом".
        row("3 yellow violet silver gold", "4 Yellow Violet Silver Gold =", {"0,47Ом ±5%"});
        row("4 yellow violet gold silver", "4 Yellow Violet Gold Silver =", {"4,7Ом ±10%"});
        // Exponent 1 already selects "кОм", so 220 is shown as 0,22кОм and not as 220Ом.
        row("5 red red brown brown", "4 Red Red Brown Brown =", {"0,22кОм ±1%"});
        row("6 brown black black none", "4 Brown Black Black NoBand =", {"10Ом ±20%"});
        row("7 black yellow black", "4 Black Yellow Black =", {"04Ом"});
        row("8 black yellow brown", "4 Black Yellow Brown =", {"0,04кОм"});
        // With five bands the first three are digits, band 4 is the multiplier and band 5 the
        // tolerance. Black is exponent 0, hence no comma.
        row("9 yellow violet green black brown", "5 Yellow Violet Green Black Brown =", {"475Ом ±1%"});
        row("10 yellow violet green brown red", "5 Yellow Violet Green Brown Red =", {"4,75кОм ±2%"});
        row("11 yellow violet green red green", "5 Yellow Violet Green Red Green =", {"47,5кОм ±0,5%"});
        row("12 brown black black silver gold", "5 Brown Black Black Silver Gold =", {"1,00Ом ±5%"});
        row("13 brown black black orange", "5 Brown Black Black Orange =", {"100кОм"});
        // The first "=" comes before any mode press. No digit, unit or tolerance has been chosen,
        // so all three results are empty.
        row("14 nothing chosen", "= 4 = 5 =", {"", "", ""});
        // Missing digits add nothing, but the comma and unit follow from the multiplier alone:
        // exponent 1 gives "0," and "кОм".
        row("15 only band 3 brown", "4 . . Brown =", {"0,кОм"});
        // Without a band 3 choice there is no multiplier, so neither comma nor unit appears
        // between the digit and the tolerance.
        row("16 band 1 yellow, band 4 gold", "4 Yellow . . Gold =", {"4 ±5%"});
        row("17 yellow violet, band 4 red", "5 Yellow Violet . Red =", {"47,кОм"});
        // The same clicks are read anew after the mode change: Red in band 3 becomes the digit 2
        // and Gold in band 4 the exponent -1, giving 47,2Ом. Band 5 was not chosen, so the
        // tolerance disappears.
        row("18 example 1, then 5 bands", "4 Yellow Violet Red Gold = 5 =", {"4,7кОм ±5%", "47,2Ом"});
        // In the other direction band 3 Black turns from a digit into exponent 0. Orange in band 4
        // has no tolerance, so only 10Ом remains.
        row("19 brown black black orange gold, then 4 bands", "5 Brown Black Black Orange Gold = 4 =",
            {"100кОм ±5%", "10Ом"});
        // The second "4" only moves the script back to band 1. Black has no tolerance, so choosing
        // it in band 4 clears the earlier ±5%.
        row("20 example 1, then band 4 black", "4 Yellow Violet Red Gold = 4 . . . Black =",
            {"4,7кОм ±5%", "4,7кОм"});
    }
    void workedExamples()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, results);
        // The order must match BandColour, because a word's index is cast to the enum. A misspelt
        // word gives -1, for which no choice exists, and pick reports it.
        static const QStringList names = {"Black", "Brown", "Red",    "Orange", "Yellow", "Green", "Blue",
                                          "Violet", "Grey", "White", "Silver", "Gold",   "NoBand"};
        Window w;
        TForm1& f = *w.form;
        int band = 1;
        QStringList seen;
        for (const QString& word : script.split(' ')) {
            if (word == "4" || word == "5") {
                testing::click(word == "4" ? f.Button1 : f.Button2);
                band = 1;
            } else if (word == "=") {
                testing::click(f.Button4);
                seen.push_back(shown(f));
            } else if (word == ".") {
                ++band;
            } else {
                pick(f, band++, C(names.indexOf(word)));
            }
        }
        QCOMPARE(seen, results);
        // The label starts at the same point whatever the length of its text.
        QCOMPARE(f.Label9->pos(), QPoint(424, 376));
    }

    void modesShowTheirBandsAndResetNothing()
    {
        Window w;
        TForm1& f = *w.form;
        testing::click(f.Button4);
        QCOMPARE(shown(f), QString());

        testing::click(f.Button1);
        QVERIFY(w.state.FourBands);
        // The last three exist only in four-band mode: Silver and Gold of band 3, and NoBand of
        // band 4.
        const QList<QWidget*> fourBandControls = {f.GroupBox1, f.GroupBox2, f.GroupBox3, f.GroupBox4,
                                                  f.RadioButton35, f.RadioButton36, f.RadioButton37};
        for (QWidget* c : fourBandControls)
            QVERIFY(c->isVisible());
        QVERIFY(!f.GroupBox5->isVisible());

        pick(f, 4, C::NoBand);
        testing::click(f.Button4);
        testing::click(f.Button2);
        QVERIFY(!w.state.FourBands);
        QVERIFY(f.GroupBox5->isVisible());
        QVERIFY(!f.RadioButton35->isVisible() && !f.RadioButton36->isVisible() && !f.RadioButton37->isVisible());
        // Hidden but still selected, and still in effect.
        QVERIFY(f.RadioButton37->isChecked());
        QCOMPARE(w.state.Tolerance4, std::string(" ±20%"));
        QCOMPARE(shown(f), QStringLiteral(" ±20%")); // the label keeps the other mode's text

        // Red is picked while NoBand is hidden, which shows that exclusion within the group
        // includes hidden members.
        pick(f, 4, C::Red); // deselects the hidden NoBand
        testing::click(f.Button1);
        QVERIFY(f.RadioButton37->isVisible() && !f.RadioButton37->isChecked());
        testing::click(f.Button1); // pressed again: no further effect
        QVERIFY(w.state.FourBands && !f.GroupBox5->isVisible());
    }

    void band5ChoiceSurvivesFourBandMode()
    {
        Window w;
        TForm1& f = *w.form;
        testing::click(f.Button2);
        for (auto [band, colour] : {std::pair{1, C::Brown}, {2, C::Black}, {3, C::Black}, {4, C::Red}, {5, C::Violet}})
            pick(f, band, colour);
        testing::click(f.Button1);
        // The group of band 5 is hidden in this mode, but its selection must remain for the return
        // to five bands.
        QVERIFY(choiceFor(f, 5, C::Violet)->isChecked());
        testing::click(f.Button2);
        testing::click(f.Button4);
        // Digits 1, 0, 0 with exponent 2 make 10000, shown as 10,0 in thousands.
        QCOMPARE(shown(f), QStringLiteral("10,0кОм ±0,1%"));
    }

    void selectedChoiceAppliesOnlyOnce()
    {
        Window w;
        TForm1& f = *w.form;
        testing::click(f.Button1);
        pick(f, 1, C::Yellow);
        // No choice writes this text, so if the second click ran the handler again, the digit 4
        // would replace it.
        w.state.Digit1 = "sentinel";
        pick(f, 1, C::Yellow);
        QCOMPARE(w.state.Digit1, std::string("sentinel"));
    }

    void calculateTwiceShowsTheSameText()
    {
        Window w;
        TForm1& f = *w.form;
        testing::click(f.Button1);
        for (auto [band, colour] : {std::pair{1, C::Yellow}, {2, C::Violet}, {3, C::Red}, {4, C::Gold}})
            pick(f, band, colour);
        testing::click(f.Button4);
        const QString first = shown(f);
        // The width is compared as well, since setting the same text again must not make the label
        // grow.
        const int width = f.Label9->width();
        testing::click(f.Button4);
        QCOMPARE(shown(f), first);
        QCOMPARE(f.Label9->width(), width);
    }

    // Long random sessions of mode presses, clicks on visible choices, arrow
    // keys and "Рассчитать", checked after every step against a model of the
    // window written from its rules alone.
    void randomSessionsMatchTheModel_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("steps");
        const QByteArray fixed = qgetenv("RESISTOR_MODEL_SEED"); // reproduce one reported failure
        // The given seed replaces the fixed rows. It repeats their draws from the start and runs
        // for 20000 steps instead of 2500, so a failure found in a short run occurs again.
        if (!fixed.isEmpty()) {
            QTest::newRow(fixed.constData()) << quint32(fixed.toUInt()) << 20000;
            return;
        }
        for (quint32 seed : {1u, 2u, 3u, 20261216u, 4242u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << 2500;
    }
    // Defined further down, because its body needs Model and locate.
    void randomSessionsMatchTheModel();
};

namespace {

// The model: what the window's rules say, kept apart from its tables.
struct Model {
    // Before any mode press compose takes the five-band path, since it tests for Four alone.
    enum Mode { NoMode, Four, Five } mode = NoMode;
    // Empty until chosen. A mode change clears none of the values below, which is why both modes
    // can read the same clicks.
    std::optional<int> digit[3];     // bands 1..3 as digits
    std::optional<int> exponent4;    // band 3 as multiplier
    std::optional<int> exponent5;    // band 4 as multiplier
    QString tolerance4, tolerance5;
    // Indexed by band number 1 to 5; slot 0 stays empty.
    std::array<std::optional<C>, 6> selected{}; // per band
    // Changes only when "Рассчитать" is pressed, so it may lag behind the choices and the mode.
    QString label;

    // Black to White stand for 0 to 9 by their enum position. NoBand has no exponent.
    static std::optional<int> exponentOf(C c)
    {
        if (int(c) <= int(C::White))
            return int(c);
        if (c == C::Silver)
            return -2;
        if (c == C::Gold)
            return -1;
        return std::nullopt;
    }
    // The leading space is part of the text, so compose can append it directly. A colour without a
    // tolerance returns an empty text, which erases an earlier one.
    static QString toleranceOf(C c)
    {
        switch (c) {
        case C::Brown: return " ±1%";
        case C::Red: return " ±2%";
        case C::Green: return " ±0,5%";
        case C::Blue: return " ±0,25%";
        case C::Violet: return " ±0,1%";
        case C::Grey: return " ±0,05%";
        case C::Silver: return " ±10%";
        case C::Gold: return " ±5%";
        case C::NoBand: return " ±20%";
        default: return "";
        }
    }
    // The unit changes just above 0, 3 and 6. Exponent 4 therefore gives "МОм", and 47 with it
    // reads 0,47МОм.
    static QString unitOf(std::optional<int> k)
    {
        if (!k)
            return "";
        return *k <= 0 ? "Ом" : *k <= 3 ? "кОм" : *k <= 6 ? "МОм" : "ГОм";
    }
    // The remainder of a negative number is negative in C++, so 3 is added before the second
    // remainder: -2 gives 1 and -1 gives 2. No exponent gives 0, meaning no comma.
    static int commaOf(std::optional<int> k) { return k ? ((*k % 3) + 3) % 3 : 0; }
    QString d(int i) const { return digit[i] ? QString::number(*digit[i]) : QString(); }

    // Mirrors one click or arrow step. Visibility is not tested here, so callers must pass a
    // choice that is currently shown.
    void choose(int band, C c)
    {
        if (selected[band] == c)
            return; // already selected: no event
        selected[band] = c;
        if (band <= 2)
            digit[band - 1] = int(c);
        if (band == 3) {
            // Silver and Gold change the multiplier but keep the previous digit. Red followed by
            // Gold leaves digit 2 for five-band mode and exponent -1 for four-band mode.
            if (int(c) <= int(C::White))
                digit[2] = int(c);
            exponent4 = exponentOf(c);
        }
        if (band == 4) {
            // NoBand sets the ±20% tolerance but leaves the five-band multiplier as it was.
            if (c != C::NoBand)
                exponent5 = exponentOf(c);
            tolerance4 = toleranceOf(c);
        }
        if (band == 5)
            tolerance5 = toleranceOf(c);
    }
    QString compose() const
    {
        if (mode == Four) {
            // For digits 4 and 7, code 1 gives 0,47, code 2 gives 4,7 and code 0 gives 47.
            const int code = commaOf(exponent4);
            const QString number = code == 1 ? "0," + d(0) + d(1) : code == 2 ? d(0) + "," + d(1) : d(0) + d(1);
            return number + unitOf(exponent4) + tolerance4;
        }
        // With a third digit 5 the same codes give 4,75, then 47,5, then 475.
        const int code = commaOf(exponent5);
        const QString number = code == 1   ? d(0) + "," + d(1) + d(2)
                               : code == 2 ? d(0) + d(1) + "," + d(2)
                                           : d(0) + d(1) + d(2);
        return number + unitOf(exponent5) + tolerance5;
    }
    bool bandShown(int band) const { return mode != NoMode && (band <= 4 || mode == Five); }
    bool choiceShown(int band, C c) const
    {
        if (!bandShown(band))
            return false;
        if (band == 3 && (c == C::Silver || c == C::Gold))
            return mode == Four;
        if (band == 4 && c == C::NoBand)
            return mode == Four;
        return true;
    }
    // The colours of a band in the order the arrow keys walk them.
    static QList<C> walk(int band)
    {
        // Bands 2 and 3 have an order of their own, while the others follow the enum: ten colours
        // for band 1, thirteen for bands 4 and 5. Hidden colours are listed too, and the caller
        // steps over them.
        switch (band) {
        case 2: return {C::Black, C::Red, C::Orange, C::Green, C::Blue, C::Violet, C::Grey, C::Brown, C::Yellow, C::White};
        case 3: return {C::Black, C::Brown, C::Orange, C::Green, C::Violet, C::Yellow, C::Grey, C::Red, C::Blue, C::White,
                        C::Silver, C::Gold};
        default: {
            QList<C> all;
            for (int c = 0; c < (band == 1 ? 10 : 13); ++c)
                all.push_back(C(c));
            return all;
        }
        }
    }
};

struct Located {
    int band = 0;
    C colour = C::Black;
};

// Finds the band and colour of a widget by trying each pair. The result is empty for a push button
// or for null; the test of choice keeps a missing entry from matching a null widget.
std::optional<Located> locate(TForm1& form, QWidget* w)
{
    for (int band = 1; band <= 5; ++band) {
        for (int c = 0; c <= int(C::NoBand); ++c) {
            if (auto* choice = choiceFor(form, band, C(c)); choice && choice == w)
                return Located{band, C(c)};
        }
    }
    return std::nullopt;
}

} // namespace

void TestForm1Commands::randomSessionsMatchTheModel()
{
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    // The seed alone decides the whole sequence of actions, so a reported seed and step can be
    // replayed.
    QRandomGenerator random(seed);
    Window w;
    TForm1& f = *w.form;
    Model model;
    QString lastStep;

    for (int step = 0; step < steps; ++step) {
        // Out of 100 draws about 6 press a mode button, 10 calculate, 24 press an arrow key and 60
        // click a choice.
        const int action = random.bounded(100);
        if (action < 6) {
            const bool four = random.bounded(2) == 0;
            testing::click(four ? f.Button1 : f.Button2);
            model.mode = four ? Model::Four : Model::Five;
            lastStep = four ? "4 полосы" : "5 полос";
        } else if (action < 16) {
            testing::click(f.Button4);
            model.label = model.compose();
            lastStep = "Рассчитать";
        } else if (action < 40) {
            const auto focused = locate(f, QApplication::focusWidget());
            // An arrow is sent only from a visible choice. The skipped step has changed nothing,
            // so passing over the checks loses nothing.
            if (!focused || !QApplication::focusWidget()->isVisible())
                continue;
            const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left};
            const Qt::Key key = keys[random.bounded(4)];
            const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
            QTest::keyClick(QApplication::focusWidget(), key);
            const QList<C> walk = Model::walk(focused->band);
            qsizetype i = walk.indexOf(focused->colour);
            // Adding size - 1 modulo size is one step back. Hidden colours are passed over:
            // forward from White in band 3 with five bands skips Silver and Gold and lands on
            // Black. The loop ends because the focused choice is itself shown.
            do
                i = (i + (forward ? 1 : walk.size() - 1)) % walk.size();
            while (!model.choiceShown(focused->band, walk[i]));
            model.choose(focused->band, walk[i]);
            lastStep = QStringLiteral("arrow %1 from band %2 colour %3").arg(int(key)).arg(focused->band).arg(int(focused->colour));
        } else {
            if (model.mode == Model::NoMode)
                continue;
            const int band = 1 + random.bounded(model.mode == Model::Four ? 4 : 5);
            // Limits the draw to colours the band offers: up to White for bands 1 and 2, up to
            // Gold for band 3, and NoBand as well for bands 4 and 5.
            const int colours = band <= 2 ? 10 : band == 3 ? 12 : 13;
            const C colour = C(random.bounded(colours));
            if (!model.choiceShown(band, colour))
                continue;
            testing::click(choiceFor(f, band, colour));
            model.choose(band, colour);
            lastStep = QStringLiteral("click band %1 colour %2").arg(band).arg(int(colour));
        }

        const QString where = QStringLiteral("seed %1, step %2 (%3)").arg(seed).arg(step).arg(lastStep);
        // Compared after choices and mode presses too, which proves that only "Рассчитать" changes
        // the label.
        QVERIFY2(shown(f) == model.label,
                 qPrintable(where + ": shows \"" + shown(f) + "\", expected \"" + model.label + "\""));
        for (int band = 1; band <= 5; ++band) {
            for (int c = 0; c <= int(C::NoBand); ++c) {
                auto* choice = choiceFor(f, band, C(c));
                if (!choice)
                    continue;
                QVERIFY2(choice->isVisible() == model.choiceShown(band, C(c)), qPrintable(where + ": visibility"));
                // Hidden choices are compared as well. An empty selection equals no colour, so
                // every choice of an untouched band must be unchecked.
                QVERIFY2(choice->isChecked() == (model.selected[band] == C(c)), qPrintable(where + ": selection"));
            }
        }
    }
}

RESISTOR_TEST_MAIN(TestForm1Commands)
#include "tst_form1_commands.moc"
