// What building the window and driving the calculator cost, in process:
//
// - building Form1 (TForm1 with its 19 controls, 58 choices, menu, picture
//   header and icon), first and repeated, against building the bare Qt
//   window of bare_window.h with the same controls; building must decode no
//   pixels, so each Form1 is checked for a picture decode count of 0;
// - the calculator: one ApplyChoice, and ComposeResult, on the worked
//   example yellow, violet, red, gold (4,7кОм ±5%).
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise. The
// picture decode and repaint are bench_picture's, not measured here.

#include "bare_window.h"

#include "app/environment.h"
#include "app/font_config.h"
#include "app/program_name.h"
#include "calc/band_state.h"
#include "calc/result_text.h"
#include "platform/application.h"
#include "ui/form1.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using calc::BandColour;
using calc::BandState;
using ui::TForm1;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

template <typename Work>
double microsecondsOf(Work work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

template <typename Work>
double medianMicroseconds(int runs, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(microsecondsOf(work));
    return median(std::move(times));
}

// Builds one Form1 and fails the benchmark if building it decoded the picture.
void buildForm1(BandState& state)
{
    TForm1 form(state, 24);
    if (form.Image1->picture()->decodeCount() != 0) {
        std::fprintf(stderr, "building Form1 decoded the picture (decodeCount %d)\n",
                     form.Image1->picture()->decodeCount());
        std::exit(1);
    }
}

// The worked example of the window's 4-band mode.
void chooseYellowVioletRedGold(BandState& state)
{
    ApplyChoice(state, 1, BandColour::Yellow);
    ApplyChoice(state, 2, BandColour::Violet);
    ApplyChoice(state, 3, BandColour::Red);
    ApplyChoice(state, 4, BandColour::Gold);
}

void report(const char* what, double us, const char* unit = "us", double scale = 1.0)
{
    std::printf("%-52s %10.3f %s\n", what, us * scale, unit);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    app::prepareEnvironment();
    app::useEmbeddedFontsOnly();
    platform::Application application(argc, argv, app::programName(argc, argv));
    BandState windowState;

    constexpr int windowRuns = 201;
    // The first build pays for Qt's lazy set-up (style, font database, glyph
    // caches); Form1 goes first, so the first bare window already finds it.
    const double firstForm1 = microsecondsOf([&] { buildForm1(windowState); });
    const double firstBare = microsecondsOf([] { bare::makeWindow(); });

    // Alternately, so that a change in the machine's load hits both alike.
    std::vector<double> form1Times, bareTimes, ratios;
    for (int i = 0; i < windowRuns; ++i) {
        form1Times.push_back(microsecondsOf([&] { buildForm1(windowState); }));
        bareTimes.push_back(microsecondsOf([] { bare::makeWindow(); }));
        ratios.push_back(form1Times.back() / bareTimes.back());
    }

    // Calculator: batches, as one call is too short for the clock.
    constexpr int batch = 10000;
    constexpr int calcRuns = 101;
    BandState state;
    state.FourBands = true;
    chooseYellowVioletRedGold(state);
    if (ComposeResult(state) != "4,7кОм ±5%") {
        std::fprintf(stderr, "the worked example composed \"%s\"\n", ComposeResult(state).c_str());
        return 1;
    }
    const double choices = medianMicroseconds(calcRuns, [&] {
        for (int i = 0; i < batch; ++i)
            chooseYellowVioletRedGold(state);
    });
    std::size_t sink = 0;
    const double compose = medianMicroseconds(calcRuns, [&] {
        for (int i = 0; i < batch; ++i)
            sink += ComposeResult(state).size();
    });

    std::printf("bench_window: median of %d builds, %d x %d calculator calls\n", windowRuns, calcRuns, batch);
    report("first Form1 (TForm1 + controls + picture header)", firstForm1);
    report("first bare Qt window, same controls (after Form1)", firstBare);
    report("Form1, repeated", median(form1Times));
    report("bare Qt window, repeated", median(bareTimes));
    std::printf("%-52s %10.2f x\n", "Form1 / bare window, median of pairwise ratios", median(ratios));
    report("ApplyChoice, one choice", choices / (4.0 * batch), "ns", 1000.0);
    report("ComposeResult, yellow violet red gold", compose / batch, "ns", 1000.0);
    std::printf("decodeCount after every Form1 build: 0 (checked)\n");
    return sink == 0 ? 1 : 0;
}
