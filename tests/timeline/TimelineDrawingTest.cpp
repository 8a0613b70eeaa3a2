#include "../tracks/ClipComponentTestSupport.h"

#include "engine/BackgroundJobManager.h"
#include "engine/model/Edit.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "timeline/ProxyBusyBadge.h"
#include "timeline/TimelineDrawing.h"

#include <cmath>
#include <thread>

namespace
{
using Lines = std::vector<zell::BarLine>;

struct TimelineDrawingFixture : public cliptest::ClipFixture
{
};
} // namespace

// 4/4 at 120 BPM: bars every 2 s with beats every 0.5 s; 6/8 counts dotted quarters, so beats every 0.75 s in
// 1.5 s bars; the walk starts at the bar holding the view start and stops at the first bar past its end.
TEST_F (TimelineDrawingFixture, BarWalkFollowsTheMetre)
{
    auto& tempo = edit.tempoSequence;
    EXPECT_EQ (zell::barLinesIn (tempo, 0.0, 2.0, true), (Lines{{0.0, 1}, {0.5, 0}, {1.0, 0}, {1.5, 0}, {2.0, 2}}));
    EXPECT_EQ (zell::barLinesIn (tempo, 2.7, 6.1, false), (Lines{{4.0, 3}, {6.0, 4}}));
    EXPECT_EQ (zell::barLinesIn (tempo, 2.7, 4.0, true), (Lines{{3.0, 0}, {3.5, 0}, {4.0, 3}}));
    EXPECT_DOUBLE_EQ (zell::beatWidthAtStart (tempo, 100.0), 50.0);
    EXPECT_DOUBLE_EQ (zell::beatWidthAtStart (tempo, 10.0), 5.0); // under the 6 pixels beat marks need

    tempo.getTimeSig (0)->setNumerator (6);
    tempo.getTimeSig (0)->setDenominator (8);
    EXPECT_EQ (zell::barLinesIn (tempo, 0.0, 3.0, true), (Lines{{0.0, 1}, {0.75, 0}, {1.5, 2}, {2.25, 0}, {3.0, 3}}));

    struct Case
    {
        int numerator, denominator;
        double beat;
    };

    for (const auto& c : {Case{4, 4, 1.0}, Case{3, 8, 0.5}, Case{6, 8, 1.5}, Case{12, 8, 1.5}, Case{9, 16, 0.75},
                          Case{6, 4, 1.0}, Case{2, 2, 2.0}})
    {
        SCOPED_TRACE (juce::String (c.numerator) + "/" + juce::String (c.denominator));
        EXPECT_DOUBLE_EQ (zell::beatLengthInQuarters (c.numerator, c.denominator), c.beat);
    }
}

// The volume lane shows -60..+6 dB through the fader curve inside an 8-pixel inset; y and value invert each other
// within a pixel, and pan is linear over its range.
TEST_F (TimelineDrawingFixture, AutomationValueAndYInvertEachOther)
{
    const auto unity = engine::VolumeAndPanPlugin::getUnityPosition();
    EXPECT_EQ (zell::automationValueToY (unity, 100, 100, false, 0.0f, 1.0f), 100 + 8 + (int)(84 * (6.0 / 66.0)));
    EXPECT_EQ (zell::automationValueToY (1.0f, 100, 100, false, 0.0f, 1.0f), 108); // +6 dB: the top
    EXPECT_EQ (zell::automationValueToY (0.0f, 100, 100, false, 0.0f, 1.0f), 192); // silence: the bottom
    EXPECT_EQ (zell::automationValueToY (0.0f, 100, 100, true, -1.0f, 1.0f), 150); // centre pan
    EXPECT_EQ (zell::automationValueToY (-1.0f, 100, 20, true, -1.0f, 1.0f), 115); // inset 5 on a short row

    for (const auto& [isPan, lo, hi] : {std::tuple{false, 0.0f, 1.0f}, std::tuple{true, -1.0f, 1.0f}})
    {
        for (const auto value : {0.05f, 0.3f, unity, 0.95f})
        {
            const auto v = isPan ? value * 2.0f - 1.0f : value;
            SCOPED_TRACE (juce::String (v) + (isPan ? " pan" : " volume"));
            const auto y = zell::automationValueToY (v, 40, 120, isPan, lo, hi);
            const auto back = zell::yToAutomationValue (y, 40, 120, isPan, lo, hi);
            EXPECT_LE (std::abs (zell::automationValueToY (back, 40, 120, isPan, lo, hi) - y), 1);

            // Within a pixel of the value: the next pixel down reads lower.
            const auto below = zell::yToAutomationValue (y + 1, 40, 120, isPan, lo, hi);
            EXPECT_LE (below, v + 1.0e-4f);
            EXPECT_GE (back, below);
        }
    }
}

TEST_F (TimelineDrawingFixture, KeyNamesAndTheSongKeyFlag)
{
    auto* key = edit.pitchSequence.getPitch (0);
    EXPECT_FALSE (zell::isSongKeySet (edit.pitchSequence));
    EXPECT_EQ (zell::keyName (*key), "C");

    key->setPitch (61);
    key->setSharp (true);
    EXPECT_EQ (zell::keyName (*key), "C#");
    key->setSharp (false);
    key->setScale ((int)engine::ScaleType::aeolian);
    EXPECT_EQ (zell::keyName (*key), "Dbm");

    key->state.setProperty (zell::songKeySetProperty, true, nullptr);
    EXPECT_TRUE (zell::isSongKeySet (edit.pitchSequence));
}

TEST_F (TimelineDrawingFixture, OnlyAGlideBetweenTwoPointsIsAGradualChange)
{
    auto& tempo = edit.tempoSequence;
    tempo.insertTempo (8.0, 90.0, 1.0f);
    tempo.insertTempo (16.0, 140.0, 0.0f);
    tempo.getTempo (0)->setCurve (0.0f);

    EXPECT_TRUE (zell::isGradualTempoChange (tempo, *tempo.getTempo (0)));
    EXPECT_FALSE (zell::isGradualTempoChange (tempo, *tempo.getTempo (1))); // curve 1 jumps
    EXPECT_FALSE (zell::isGradualTempoChange (tempo, *tempo.getTempo (2))); // the last point has no next
}

namespace
{
/** A job that holds at a progress until let go. */
struct HeldJob : public engine::ThreadPoolJobWithProgress
{
    HeldJob (const juce::String& name, float progressToShow)
        : engine::ThreadPoolJobWithProgress (name)
        , progress (progressToShow)
    {
    }

    JobStatus runJob() override
    {
        while (!release && !shouldExit())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        return jobHasFinished;
    }

    float getCurrentTaskProgress() override { return progress; }

    const float progress;
    std::atomic<bool> release{false};
};
} // namespace

// The badge counts only the engine's "Creating Proxy" jobs and shows their mean progress; once they are done it
// says the clips are ready, then hides 1.5 s after it first showed.
TEST_F (TimelineDrawingFixture, ProxyBadgeReadsTheEnginesProxyJobs)
{
    zell::ProxyBusyBadge badge (engine);
    EXPECT_FALSE (badge.isVisible());

    auto& jobs = engine.getBackgroundJobs();
    auto proxy = std::make_unique<HeldJob> ("Creating Proxy: take 1.wav", 0.42f);
    auto other = std::make_unique<HeldJob> ("Freezing track", 0.9f);
    auto* heldProxy = proxy.get();
    auto* heldOther = other.get();
    jobs.addJob (std::move (proxy), {});
    jobs.addJob (std::move (other), {});

    double mean = 0.0;
    EXPECT_EQ (badge.countProxyJobs (mean), 1);
    EXPECT_NEAR (mean, 0.42, 1.0e-6);

    badge.refresh();
    EXPECT_TRUE (badge.isVisible());
    EXPECT_EQ (badge.getText(),
               juce::String (juce::CharPointer_UTF8 ("Getting 1 audio clip ready to play\xe2\x80\xa6  (42%)")));
    EXPECT_EQ (zell::proxyBadgeText (3, 0.5),
               juce::String (juce::CharPointer_UTF8 ("Getting 3 audio clips ready to play\xe2\x80\xa6  (50%)")));

    heldProxy->release = true;
    heldOther->release = true;
    EXPECT_TRUE (waveformtest::pumpUntil ([&] { return jobs.getJobs().empty(); }));
    EXPECT_EQ (badge.countProxyJobs (mean), 0);
    EXPECT_EQ (mean, 1.0);

    badge.refresh();
    EXPECT_TRUE (badge.isVisible());
    EXPECT_EQ (badge.getText(), "Audio clips ready");

    juce::Thread::sleep (1600);
    badge.refresh();
    EXPECT_FALSE (badge.isVisible());
}
