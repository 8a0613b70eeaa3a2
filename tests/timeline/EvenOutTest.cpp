#include "BounceTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "engine/model/WaveAudioClip.h"
#include "timeline/EvenOut.h"

namespace
{
using namespace bouncetest;

/** Writes a mono 16-bit WAV of the samples. */
juce::File writeWav (const juce::File& file, const std::vector<float>& samples, double rate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
    EXPECT_NE (writer, nullptr);
    const float* channels[] = {samples.data()};
    writer->writeFromFloatArrays (channels, 1, (int)samples.size());
    return file;
}

/** Onset times aubio's own onset detector finds in an audio file. */
std::vector<double> aubioOnsets (const juce::File& file)
{
    juce::String output;
    EXPECT_EQ (engine::test::runProgram ({"aubioonset", "-i", file.getFullPathName(), "-H", "64", "-t", "0.5"}, output),
               0)
        << output;
    std::vector<double> onsets;

    for (const auto& line : juce::StringArray::fromLines (output.trim()))
        if (line.containsOnly ("0123456789.e-"))
            onsets.push_back (line.getDoubleValue());

    return onsets;
}

struct EvenOutTest : public SongFixture
{
    EvenOutTest() { edit->tempoSequence.getTempo (0)->setBpm (120.0); }

    engine::WaveAudioClip& addClip (const juce::File& file, double start)
    {
        auto& track = addTrack ("Take");
        engine::AudioFile audio (*engine, file);
        auto clip = track.insertWaveClip ("Take", file.getFullPathName(),
                                          {{start, start + audio.getLength()}, 0.0});
        EXPECT_NE (clip, nullptr);
        return *clip;
    }

    juce::File silence (double seconds)
    {
        return writeWav (folder.getChildFile ("silence.wav"), std::vector<float> ((size_t)(seconds * 48000.0), 0.0f),
                         48000.0);
    }

    juce::String editXml() const { return engine::test::EngineFixture::toXml (edit->state); }
};
} // namespace

// The clean-up drops a tap played twice, leaves out the extra one of two close taps (the one that keeps its
// neighbours nearer the median), fills in missing beats and keeps, but reports, a gap it cannot explain.
TEST (EvenOutTaps, CleanUpDropsExtrasFillsGapsAndReportsOddOnes)
{
    using Fix = zell::TapFix;

    struct Case
    {
        const char* name;
        juce::Array<double> taps, cleaned;
        double median;
        juce::Array<Fix> fixes;
    };

    const Case cases[] = {
        {"a doubled tap", {0.0, 0.05, 0.5, 1.0, 1.5}, {0.0, 0.5, 1.0, 1.5}, 0.5, {}},
        {"an extra tap", {0.0, 0.5, 1.0, 1.2, 1.5, 2.0, 2.5}, {0.0, 0.5, 1.0, 1.5, 2.0, 2.5}, 0.5,
         {{Fix::leftOut, 1.2}}},
        {"the earlier of two close taps", {0.0, 0.45, 0.55, 1.05, 1.55}, {0.0, 0.55, 1.05, 1.55}, 0.475,
         {{Fix::leftOut, 0.45}}},
        {"a missing tap", {0.0, 0.5, 1.0, 2.0, 2.5, 3.0}, {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0}, 0.5,
         {{Fix::filledIn, 1.5}}},
        {"an odd gap", {0.0, 0.5, 1.0, 1.8, 2.3, 2.8}, {0.0, 0.5, 1.0, 1.8, 2.3, 2.8}, 0.5,
         {{Fix::keptOddGap, 1.0}}},
        {"two taps", {1.0, 0.2}, {0.2, 1.0}, 0.0, {}},
        {"taps out of order", {1.0, 0.0, 1.5, 0.5}, {0.0, 0.5, 1.0, 1.5}, 0.5, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = zell::cleanUpTaps (c.taps);
        ASSERT_EQ (result.taps.size(), c.cleaned.size());

        for (int i = 0; i < c.cleaned.size(); ++i)
            EXPECT_NEAR (result.taps[i], c.cleaned[i], 1e-9);

        EXPECT_NEAR (result.medianInterval, c.median, 1e-9);
        ASSERT_EQ (result.fixes.size(), c.fixes.size());

        for (int i = 0; i < c.fixes.size(); ++i)
        {
            EXPECT_EQ (result.fixes[i].kind, c.fixes[i].kind);
            EXPECT_NEAR (result.fixes[i].time, c.fixes[i].time, 1e-9);
        }
    }

    EXPECT_EQ (zell::evenlySpaced ({1.0, 1.1, 3.0}), juce::Array<double> ({1.0, 2.0, 3.0}));
    EXPECT_EQ (zell::evenlySpaced ({2.5}), juce::Array<double> ({2.5}));
}

// Hits on 5 ms frames: of equal rises close together the earlier is the hit, and hits less than 0.06 s apart count
// once, while hits further apart count each.
TEST_F (EvenOutTest, ClearHitsKeepTheEarlierOfEqualRisesAndOneOfCloseHits)
{
    constexpr double rate = 48000.0;
    constexpr int frame = 240; // 5 ms

    struct Case
    {
        const char* name;
        std::vector<int> burstFrames; // frames from 0.5 s, where the search below starts reading
        std::vector<int> hitFrames;
    };

    const Case cases[] = {
        {"equal rises five frames apart", {40, 45}, {40}},
        {"equal hits 0.055 s apart", {40, 51}, {40}},
        {"hits 0.2 s apart", {40, 80}, {40, 80}},
        {"none", {}, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> samples ((size_t)(2.0 * rate), 0.0f);

        // One frame of alternating samples: the same first-difference energy wherever it lies after silence.
        for (const auto f : c.burstFrames)
            for (int i = 0; i < frame; ++i)
                samples[(size_t)(24000 + f * frame + i)] = (i % 2 == 0 ? 0.4f : -0.4f);

        auto& clip = addClip (writeWav (folder.getChildFile (juce::String (c.name) + ".wav"), samples, rate), 0.0);
        const auto hits = zell::findClearHits (clip, 1.0, 0.4);
        ASSERT_EQ ((size_t)hits.size(), c.hitFrames.size());

        for (size_t i = 0; i < c.hitFrames.size(); ++i)
            EXPECT_NEAR (hits[(int)i], 0.5 + (c.hitFrames[i] + 0.5) * frame / rate, 1e-9);
    }

    auto& gone = addClip (folder.getChildFile ("missing.wav"), 0.0);
    EXPECT_TRUE (zell::findClearHits (gone, 1.0, 0.4).isEmpty());
}

// A plan that cannot be used says why, and applying it changes nothing: too few markers, a stretch beyond 2 (with
// where), a tempo beyond 300 BPM.
TEST_F (EvenOutTest, UnusablePlansSayWhyAndChangeNothing)
{
    auto& clip = addClip (silence (6.0), 0.0);

    struct Case
    {
        const char* name;
        juce::Array<double> taps;
        int status;
        double problemTime;
    };

    juce::Array<double> fast;

    for (int i = 0; i < 8; ++i)
        fast.add (1.0 + i * 60.0 / 310.0);

    const Case cases[] = {
        {"two taps", {1.0, 2.0}, zell::EvenOutPlan::tooFewMarkers, 0.0},
        {"taps outside the clip", {0.01, 7.0, 8.0, 9.0}, zell::EvenOutPlan::tooFewMarkers, 0.0},
        {"a squeezed gap", {1.0, 1.2, 2.2, 3.2, 4.2}, zell::EvenOutPlan::stretchTooFar, 1.0},
        {"310 BPM", fast, zell::EvenOutPlan::tempoOutOfRange, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = editXml();
        const auto plan = zell::makeEvenOutPlan (clip, c.taps, 0.5, true, 4.0, false);
        EXPECT_EQ (plan.status, c.status);
        EXPECT_NEAR (plan.problemTime, c.problemTime, 1e-9);

        if (c.status == zell::EvenOutPlan::tempoOutOfRange)
            EXPECT_NEAR (plan.steadyBpm, 310.0, 1e-6);

        edit->getUndoManager().beginNewTransaction();
        zell::applyEvenOutPlan (clip, plan);
        EXPECT_EQ (editXml(), before);
    }
}

namespace
{
// numpy writes a click track drifting from 95 to 105 BPM over 32 bars, and prints when each click starts.
constexpr const char* driftingClicks = R"(
import sys, wave, numpy as np
rate, beats = 44100, 128
times, t = [], 0.5
for k in range(beats):
    times.append(t)
    t += 60.0 / (95.0 + 10.0 * k / (beats - 1))
length = int((t + 1.0) * rate)
x = np.zeros(length)
n = np.arange(int(0.03 * rate))
click = 0.6 * np.sin(2 * np.pi * 2000 * n / rate) * np.exp(-n / (0.006 * rate))
for s in times:
    i = int(round(s * rate))
    x[i:i + len(click)] += click
w = wave.open(sys.argv[1], 'wb')
w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
w.writeframes((x * 32767).astype('<i2').tobytes())
w.close()
print(' '.join('%.6f' % (round(s * rate) / rate) for s in times))
)";
} // namespace

// Even out from taps to sound: taps along a drifting click track, with jitter, an extra tap and a missing one,
// make a usable plan whose markers lie on the clicks (within half a 5 ms frame); applied as one undo step, the
// rendered clip's clicks come evenly at the steady tempo with the first on a bar line (each within 5 ms, as aubio
// hears them); one undo restores the song, and a clip near the song's start goes to the next bar line rather than
// before 0.
TEST_F (EvenOutTest, TapsAlongADriftingRecordingMakeItPlayEvenlyOnTheBarGrid)
{
    const auto source = folder.getChildFile ("drifting.wav");
    juce::String printed;
    ASSERT_EQ (engine::test::runPython (driftingClicks, {source.getFullPathName()}, printed), 0) << printed;
    juce::Array<double> clicks;

    for (const auto& token : juce::StringArray::fromTokens (printed.trim(), " ", ""))
        clicks.add (token.getDoubleValue());

    ASSERT_EQ (clicks.size(), 128);

    struct Case
    {
        double clipStart;
        bool render;
    };

    for (const auto& c : {Case{2.0, true}, Case{0.0, false}, Case{5.0, false}})
    {
        SCOPED_TRACE (c.clipStart);
        edit->tempoSequence.getTempo (0)->setBpm (120.0);
        edit->tempoSequence.insertTempo (16.0, 90.0, 1.0f);
        auto& clip = addClip (source, c.clipStart);

        juce::Random random (68);
        juce::Array<double> taps;

        for (int k = 0; k < clicks.size(); ++k)
        {
            if (k == 70)
                continue; // a beat the user missed

            const auto jitter = k == 0 ? 0.0 : (random.nextDouble() - 0.5) * 0.04;
            taps.add (c.clipStart + clicks[k] + jitter);

            if (k == 40)
                taps.add (c.clipStart + clicks[k] + 0.15); // and one too many
        }

        const auto cleaned = zell::cleanUpTaps (taps);
        ASSERT_EQ (cleaned.taps.size(), 128);
        ASSERT_EQ (cleaned.fixes.size(), 2);

        const auto plan = zell::makeEvenOutPlan (clip, cleaned.taps, cleaned.medianInterval, true, 4.0, true);
        ASSERT_EQ (plan.status, zell::EvenOutPlan::usable);
        ASSERT_EQ (plan.sourceTimes.size(), 128);
        EXPECT_GE (plan.snappedCount, 126);

        for (int k = 0; k < 128; ++k)
            EXPECT_NEAR (plan.sourceTimes[k], clicks[k], 0.0026) << "marker " << k;

        const auto steady = 127 * 60.0 / (clicks.getLast() - clicks.getFirst());
        EXPECT_NEAR (plan.steadyBpm, steady, 0.05);
        EXPECT_LT (plan.slowestTapBpm, 96.0);
        EXPECT_GT (plan.fastestTapBpm, 104.0);

        const auto before = editXml();
        edit->getUndoManager().beginNewTransaction ("Even out");
        zell::applyEvenOutPlan (clip, plan);
        edit->getUndoManager().beginNewTransaction();

        ASSERT_EQ (edit->tempoSequence.getNumTempos(), 1);
        EXPECT_NEAR (edit->tempoSequence.getTempo (0)->getBpm(), plan.steadyBpm, 1e-9);
        EXPECT_TRUE (clip.getWarpTime());
        EXPECT_EQ (clip.getTimeStretchMode(), engine::TimeStretcher::rubberband);
        EXPECT_EQ (clip.getWarpTimeManager().getMarkers().size(), 130);

        const auto barLength = 4 * 60.0 / plan.steadyBpm;
        const auto firstClick = clip.getStart() + plan.targetTimes[0];
        const auto bars = firstClick / barLength;
        EXPECT_NEAR (bars, std::round (bars), 1e-6);
        EXPECT_GE (clip.getStart(), 0.0);
        EXPECT_NEAR (clip.getLength(), engine::AudioFile (*engine, source).getLength(), 1e-6);

        if (c.clipStart == 0.0)
            EXPECT_NEAR (firstClick, barLength, 1e-6) << "the next bar line, not the one before the song";
        else
            EXPECT_NEAR (firstClick, std::round ((c.clipStart + clicks[0]) / barLength) * barLength, 1e-6);

        // One step back restores the song's tempo, the clip's warp and its place; redo brings the plan back.
        const auto applied = editXml();
        EXPECT_TRUE (edit->getUndoManager().undo());
        EXPECT_EQ (editXml(), before);
        EXPECT_TRUE (edit->getUndoManager().redo());
        EXPECT_EQ (editXml(), applied);

        if (c.render)
        {
            ASSERT_TRUE (engine::EditFileOperations::saveEdit (*edit, project).wasOk());
            const auto rendered = folder.getChildFile ("evened.wav");
            juce::String output;
            ASSERT_EQ (engine::test::runProgram ({ZELLBOX_RENDER_EDIT_PATH, project.getFullPathName(),
                                                  rendered.getFullPathName()},
                                                 output, 240000),
                       0)
                << output;

            // aubio's own delay, measured on the source, is taken off what it finds in the render.
            const auto heard = aubioOnsets (source);
            ASSERT_EQ (heard.size(), 128u);
            double delay = 0.0;

            for (int k = 0; k < 128; ++k)
                delay += (heard[(size_t)k] - clicks[k]) / 128.0;

            const auto onsets = aubioOnsets (rendered);
            ASSERT_EQ (onsets.size(), 128u);
            const auto beat = 60.0 / plan.steadyBpm;

            for (int k = 0; k < 128; ++k)
                EXPECT_NEAR (onsets[(size_t)k] - delay, firstClick + k * beat, 0.005)
                    << "click " << k << " (aubio's delay " << delay << " s)";
        }

        clip.removeFromParent();
    }
}
