#include "engine/playback/LivePlaybackFixture.h"
#include "engine/playback/PlaybackGraph.h"
#include "engine/playback/SeenOnAudioThread.h"

namespace engine::test
{

namespace
{
// numpy: onset times (where each click, found after 50 ms of quiet, first reaches half its own peak) and the strongest
// frequency.
const char* const measureScript = R"(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
rate = float(sys.argv[2])
env = np.sqrt(np.convolve(x * x, np.ones(int(0.001 * rate)) / int(0.001 * rate), mode='same'))
level = 0.1 * env.max() if env.size else 0
onsets, quiet, reach = [], int(0.05 * rate), int(0.03 * rate)
last = -quiet
for i in np.nonzero(env > level)[0]:
    if i - last >= quiet:
        # Each click's own rise: where it first reaches half of its peak.
        around = env[max(0, i - reach):i + reach]
        half = np.nonzero(around >= 0.5 * around.max())[0][0]
        onsets.append((max(0, i - reach) + half) / rate)
    last = i
env = np.abs(x)
spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
peak = np.argmax(spectrum[1:]) + 1
sounding = np.nonzero(env > 1e-4)[0]
end = sounding[-1] / rate if sounding.size else 0
print(peak * rate / len(x), end, *onsets)
)";

// Rubber Band's real-time engine puts a transient on one of its hops: within about 6 ms of its time.
constexpr double onsetTolerance = 0.007;

struct Measured
{
    double peakHz = 0.0, soundEnd = 0.0;
    std::vector<double> onsets;
};
} // namespace

struct StretchPlaybackTest : public PlaybackFixture
{
    /** A sox-made click track: a 10 ms 2 kHz click on every beat, undithered, so every run stretches the same
        samples (with sox's random dither the stretcher now and then puts a click a hop early). */
    juce::File makeClicks (const juce::String& name, double bpm, int beats, int rate = 44100)
    {
        auto file = getTempFolder ("fixtures").getChildFile (name + ".wav");
        const auto beat = 60.0 / bpm;
        EXPECT_TRUE (runSox ({"-D", "-n", "-r", juce::String (rate), "-b", "16", "-c", "1", file.getFullPathName(), "synth",
                              "0.01", "sine", "2000", "pad", "0", juce::String (beat - 0.01, 6), "repeat",
                              juce::String (beats - 1)}));
        return file;
    }

    /** An auto-tempo clip of a whole file, at the source tempo given. */
    WaveAudioClip::Ptr addAutoTempoClip (Edit& edit, const juce::File& file, double sourceBpm, double length)
    {
        auto track = addTrack (edit);
        auto clip = addWaveClip (*track, file, 0.0, length);
        clip->getLoopInfo().setBpm (sourceBpm);
        clip->setTimeStretchMode (TimeStretcher::rubberband);
        clip->setAutoTempo (true);
        return clip;
    }

    struct Chord
    {
        juce::String name;
        double start, end;
    };

    static void addChords (Edit& edit, std::initializer_list<Chord> chords)
    {
        auto& track = edit.ensureChordTrack();

        for (const auto& c : chords)
        {
            auto clip = dynamic_cast<ChordClip*> (track.insertNewClip (ClipType::chord, c.name, {c.start, c.end}).get());
            ASSERT_NE (clip, nullptr);
            clip->getPatternGenerator()->insertItem (0, c.name, nullptr);
        }
    }

    Measured measure (const juce::AudioBuffer<float>& rendered, double rate, const juce::String& name)
    {
        juce::String output;
        Measured m;

        if (runPython (measureScript, {writeRaw (rendered, name).getFullPathName(), juce::String (rate)}, output) != 0)
        {
            ADD_FAILURE() << output;
            return m;
        }

        const auto values = juce::StringArray::fromTokens (output.trim(), " ", "");

        if (values.size() < 2)
        {
            ADD_FAILURE() << output;
            return m;
        }

        m.peakHz = values[0].getDoubleValue();
        m.soundEnd = values[1].getDoubleValue();

        for (int i = 2; i < values.size(); ++i)
            m.onsets.push_back (values[i].getDoubleValue());

        return m;
    }

    static void expectBeatsApart (const Measured& m, double seconds, int atLeast, double tolerance = onsetTolerance)
    {
        ASSERT_GE ((int)m.onsets.size(), atLeast);

        for (size_t i = 1; i < m.onsets.size(); ++i)
            EXPECT_NEAR (m.onsets[i] - m.onsets[i - 1], seconds, tolerance) << "between onsets " << i - 1 << " and " << i;
    }
};

// A 100 BPM loop in a 120 BPM edit plays its beats on the edit's, at the file's rate and at another.
TEST_F (StretchPlaybackTest, AnAutoTempoClipPutsItsBeatsOnTheEditsGrid)
{
    for (const auto renderRate : {44100.0, 48000.0})
    {
        SCOPED_TRACE ("rendered at " + juce::String (renderRate));
        auto& edit = createEdit(); // 120 BPM
        const auto clicks = makeClicks ("clicks-100", 100.0, 8);
        auto clip = addAutoTempoClip (edit, clicks, 100.0, 1.0);
        clip->setLength (clip->getMaximumLength(), false);
        EXPECT_NEAR (clip->getLength(), 4.8 * 100.0 / 120.0, 1.0e-3);

        const auto out = renderOffline (edit, {0.0, 4.5}, renderRate);
        const auto m = measure (out, renderRate, "auto-tempo-" + juce::String ((int)renderRate));
        expectBeatsApart (m, 0.5, 8);
        ASSERT_FALSE (m.onsets.empty());
        EXPECT_NEAR (m.onsets.front(), 0.0, 0.005);
        EXPECT_NEAR (m.peakHz, 2000.0, 60.0); // the clicks keep their pitch (a broad hump around 2 kHz)
        EXPECT_LT (m.soundEnd, 4.0 + 0.01);
    }
}

// Pitch and speed: what a clip's settings do to the frequency of a 1 kHz sine, its length unchanged.
TEST_F (StretchPlaybackTest, PitchAndSpeedMoveTheFrequencyAsTheModeSays)
{
    struct Case
    {
        const char* what;
        TimeStretcher::Mode mode;
        double speed;
        float pitchChange;
        int transpose;
        double expectedHz;
    };

    const Case cases[] = {
        {"pitch +12", TimeStretcher::rubberband, 1.0, 12.0f, 0, 2000.0},
        {"pitch -5 and transpose +2", TimeStretcher::rubberband, 1.0, -5.0f, 2, 1000.0 * std::pow (2.0, -3.0 / 12.0)},
        {"pitch +7 without a stretch mode", TimeStretcher::disabled, 1.0, 7.0f, 0, 1000.0 * std::pow (2.0, 7.0 / 12.0)},
        {"speed 2 keeping pitch", TimeStretcher::rubberband, 2.0, 0.0f, 0, 1000.0},
        {"speed 2 as tape", TimeStretcher::disabled, 2.0, 0.0f, 0, 2000.0},
        {"speed 0.5 up an octave", TimeStretcher::melodyne, 0.5, 12.0f, 0, 2000.0},
    };

    for (const auto renderRate : {44100.0, 48000.0})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (renderRate));
            auto& edit = createEdit();
            auto track = addTrack (edit);
            auto clip = addWaveClip (*track, makeSine ("sine-1k", 1000.0, 6.0), 0.0, 2.0);
            clip->setTimeStretchMode (c.mode);
            clip->setSpeedRatio (c.speed);
            clip->setPitchChange (c.pitchChange);
            clip->setTranspose (c.transpose);
            clip->setLength (2.0, false);

            const auto out = renderOffline (edit, {0.0, 2.5}, renderRate);
            const auto m = measure (out, renderRate, "pitch");
            EXPECT_NEAR (m.peakHz, c.expectedHz, c.expectedHz * 0.01);
            EXPECT_NEAR (m.soundEnd, 2.0, 0.01);
            EXPECT_GT (peakBetween (out, renderRate, 0.1, 1.9), 0.5f);
        }
}

// A 30 BPM loop cannot follow a 300 BPM edit: it plays at four times its speed, beats 0.5 s apart.
TEST_F (StretchPlaybackTest, ARatioBeyondTheStretchersRangePlaysAtItsLimit)
{
    auto& edit = createEdit();
    edit.tempoSequence.getTempo (0)->setBpm (300.0);
    auto clip = addAutoTempoClip (edit, makeClicks ("clicks-30", 30.0, 4), 30.0, 3.0);
    const auto out = renderOffline (edit, {0.0, 3.0});
    const auto m = measure (out, 44100.0, "clamped");
    expectBeatsApart (m, 0.5, 4, 2 * onsetTolerance); // at a quarter of the length its hops take four times the input
}

// The beat loop of an auto-tempo clip: two beats of the source repeated on the edit's grid.
TEST_F (StretchPlaybackTest, AnAutoTempoClipLoopsByBeats)
{
    auto& edit = createEdit();
    auto clip = addAutoTempoClip (edit, makeClicks ("clicks-loop", 100.0, 8), 100.0, 1.0);
    clip->setLoopRangeBeats ({1.0, 3.0});
    clip->setLength (3.0, false);
    ASSERT_TRUE (clip->isLooping());

    const auto out = renderOffline (edit, {0.0, 3.0});
    const auto m = measure (out, 44100.0, "beat-loop");
    expectBeatsApart (m, 0.5, 6);
}

// A warp marker on a click moved later: the click plays at the marker's new warp time, the others stay in order.
TEST_F (StretchPlaybackTest, AMovedWarpMarkerMovesItsClick)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    auto clip = addWaveClip (*track, makeClicks ("clicks-120", 120.0, 6), 0.0, 3.0); // clicks at 0, 0.5 .. 2.5
    clip->setTimeStretchMode (TimeStretcher::rubberband);
    clip->setWarpTime (true);
    auto& warp = clip->getWarpTimeManager();
    const auto index = warp.insertMarker ({1.0, 1.0});
    ASSERT_EQ (index, 1);
    warp.moveMarker (index, 1.2);

    const auto m = measure (renderOffline (edit, {0.0, 3.0}), 44100.0, "warped");
    const std::vector<double> expected{0.0, 0.6, 1.2, 1.2 + 0.5 * 1.8 / 2.0, 1.2 + 1.0 * 1.8 / 2.0};
    ASSERT_GE (m.onsets.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (m.onsets[i], expected[i], onsetTolerance) << "click " << i;
}

// Tape stop over the last second of a 1 kHz sine: before the fade the render is the unfaded one, then the frequency
// falls steadily to below 100 Hz at the clip's end. Tape start mirrors it, back in step after the fade.
TEST_F (StretchPlaybackTest, SpeedRampFadesStopAndStartLikeTape)
{
    for (const bool stop : {true, false})
    {
        SCOPED_TRACE (stop ? "tape stop" : "tape start");
        auto& edit = createEdit();
        auto track = addTrack (edit);
        auto clip = addWaveClip (*track, makeSine ("sine-1k", 1000.0, 6.0), 0.0, 3.0);
        const auto plain = renderOffline (edit, {0.0, 3.0});

        if (stop)
        {
            clip->setFadeOut (1.0);
            clip->setFadeOutBehaviour (FadeBehaviour::speedRamp);
        }
        else
        {
            clip->setFadeIn (1.0);
            clip->setFadeInBehaviour (FadeBehaviour::speedRamp);
        }

        const auto ramped = renderOffline (edit, {0.0, 3.0});
        ASSERT_EQ (ramped.getNumSamples(), plain.getNumSamples());

        // Outside the ramp, sample for sample the unfaded render.
        const auto from = stop ? 0 : 44100 + 64, to = stop ? 2 * 44100 : 3 * 44100;
        float worst = 0.0f;

        for (int i = from; i < to; ++i)
            worst = std::max (worst, std::abs (ramped.getSample (0, i) - plain.getSample (0, i)));

        EXPECT_LT (worst, 1.0e-4f);

        // numpy: the zero-crossing rate over each tenth of the ramp, in Hz, in the order the speed rises.
        const char* script = R"(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
rate = 44100
start = 2 * rate if sys.argv[2] == "stop" else 0
ramp = x[start:start + rate]
out = []
for k in range(10):
    piece = ramp[k * rate // 10:(k + 1) * rate // 10]
    crossings = np.count_nonzero(np.diff(np.signbit(piece)))
    out.append(crossings / 2 / 0.1)
if sys.argv[2] == "stop":
    out.reverse()
print(*out)
)";
        juce::String output;
        ASSERT_EQ (runPython (script, {writeRaw (ramped, "ramp").getFullPathName(), stop ? "stop" : "start"}, output), 0)
            << output;
        const auto values = juce::StringArray::fromTokens (output.trim(), " ", "");
        ASSERT_EQ (values.size(), 10) << output;

        // From the standing end: the tenth nearest it is below 100 Hz, and each later tenth is faster, near the
        // speed at its middle.
        EXPECT_LT (values[0].getDoubleValue(), 100.0);

        for (int k = 1; k < 10; ++k)
        {
            EXPECT_GT (values[k].getDoubleValue(), values[k - 1].getDoubleValue()) << k;
            EXPECT_NEAR (values[k].getDoubleValue(), 1000.0 * (k + 0.5) / 10.0, 25.0) << k;
        }
    }
}

// Two overlapping noise clips crossfade by themselves a message-loop turn later, in the move's one undo step, and
// the level over the overlap stays the clips' own.
TEST_F (StretchPlaybackTest, OverlappingClipsCrossfadeThemselvesInTheOpenTransaction)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    const auto noise = getTempFolder ("fixtures").getChildFile ("noise.wav");
    ASSERT_TRUE (runSox ({"-n", "-r", "44100", "-b", "32", "-e", "floating-point", "-c", "1", noise.getFullPathName(),
                          "synth", "4", "whitenoise", "vol", "0.3"}));
    auto first = addWaveClip (*track, noise, 0.0, 2.0);
    auto second = addWaveClip (*track, noise, 2.5, 2.0, 1.0); // another stretch of the noise
    auto& um = edit.getUndoManager();
    um.beginNewTransaction ("Move clip");
    second->setStart (1.5, false, true);
    second->setAutoCrossfade (true);
    second->updateAutoCrossfadesAsync (true);
    EXPECT_EQ (first->getFadeOut(), 0.0); // not yet

    for (int i = 0; i < 200 && first->getFadeOut() == 0.0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    EXPECT_NEAR (first->getFadeOut(), 0.5, 1.0e-9);
    EXPECT_NEAR (second->getFadeIn(), 0.5, 1.0e-9);
    EXPECT_EQ (first->getFadeOutType(), AudioFadeCurve::convex);
    EXPECT_EQ (second->getFadeInType(), AudioFadeCurve::convex);

    const auto out = renderOffline (edit, {0.0, 3.5});
    const auto rmsDb = [&out] (double from, double to)
    { return juce::Decibels::gainToDecibels (out.getRMSLevel (0, (int)(from * 44100), (int)((to - from) * 44100))); };
    const auto own = rmsDb (0.2, 1.4);
    EXPECT_NEAR (rmsDb (1.5, 2.0), own, 1.0);
    EXPECT_NEAR (rmsDb (2.1, 3.4), own, 1.0);

    um.undo(); // the move and its crossfade together
    EXPECT_EQ (second->getStart(), 2.5);
    EXPECT_EQ (first->getFadeOut(), 0.0);
    EXPECT_EQ (second->getFadeIn(), 0.0);
}

#ifdef ZELLBOX_RENDER_EDIT_PATH
// Projects written by hand with the clip properties, rendered by zellbox-render-edit (48 kHz) and measured.
TEST_F (StretchPlaybackTest, HandWrittenProjectsRenderWithTheirClipProperties)
{
    const auto folder = getTempFolder ("hand-written");
    const auto clicks = makeClicks ("clicks-100", 100.0, 8);
    const auto sine = makeSine ("sine-1k", 1000.0, 6.0);

    struct Case
    {
        const char* name;
        juce::String clip, edit; // the AUDIOCLIP and anything else in the EDIT
        double peakHz, beatSeconds;
    };

    const auto tempo = R"(<TEMPOSEQUENCE><TEMPO startBeat="0" bpm="120"/><TIMESIG startBeat="0" numerator="4" denominator="4"/></TEMPOSEQUENCE>)";
    const Case cases[] = {
        {"auto-tempo",
         "<AUDIOCLIP id=\"11\" start=\"0\" length=\"4\" source=\"" + clicks.getFullPathName() +
             "\" autoTempo=\"1\" stretchMode=\"4\"><LOOPINFO bpm=\"100\" rootNote=\"-1\"/></AUDIOCLIP>",
         {}, 2000.0, 0.5},
        {"pitch and transpose",
         "<AUDIOCLIP id=\"11\" start=\"0\" length=\"3\" source=\"" + sine.getFullPathName() +
             "\" stretchMode=\"5\" pitchChange=\"5\" transpose=\"7\"/>",
         {}, 2000.0, 0.0},
        {"key following",
         "<AUDIOCLIP id=\"11\" start=\"0\" length=\"3\" source=\"" + sine.getFullPathName() +
             "\" stretchMode=\"4\" autoPitch=\"1\" autoPitchMode=\"0\"><LOOPINFO bpm=\"0\" rootNote=\"60\"/></AUDIOCLIP>",
         R"(<PITCHSEQUENCE><PITCH startBeat="0" pitch="69" scale="1"/></PITCHSEQUENCE>)", 1000.0 * std::pow (2.0, -3.0 / 12.0),
         0.0},
        {"warp markers",
         "<AUDIOCLIP id=\"11\" start=\"0\" length=\"4\" source=\"" + clicks.getFullPathName() +
             "\" stretchMode=\"4\" warpTime=\"1\"><WARPMARKERS><WARPMARKER sourceTime=\"0\" warpTime=\"0\"/>"
             "<WARPMARKER sourceTime=\"4.8\" warpTime=\"4\"/></WARPMARKERS></AUDIOCLIP>",
         {}, 2000.0, 0.5},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto project = folder.getChildFile (juce::String (c.name).replace (" ", "-") + ".edit");
        project.replaceWithText ("<?xml version=\"1.0\"?>\n<EDIT appVersion=\"0.1.0\">" + juce::String (tempo) + c.edit +
                                 "<TRACK id=\"10\" name=\"Loop\">" + c.clip + "</TRACK></EDIT>\n");
        const auto wav = project.withFileExtension ("wav"), raw = project.withFileExtension ("f32");
        juce::String output;
        ASSERT_EQ (runProgram ({ZELLBOX_RENDER_EDIT_PATH, project.getFullPathName(), wav.getFullPathName()}, output), 0)
            << output;
        ASSERT_TRUE (runSox ({wav.getFullPathName(), "-t", "f32", "-c", "1", raw.getFullPathName(), "remix", "1"}));

        juce::AudioBuffer<float> rendered (1, (int)(raw.getSize() / sizeof (float)));
        juce::FileInputStream in (raw);
        in.read (rendered.getWritePointer (0), (int)raw.getSize());
        const auto m = measure (rendered, 48000.0, "hand-written");
        // A 10 ms click's spectrum is a broad hump around its tone: its peak only says the pitch stayed.
        EXPECT_NEAR (m.peakHz, c.peakHz, c.peakHz * (c.beatSeconds > 0.0 ? 0.03 : 0.01));

        if (c.beatSeconds > 0.0)
            expectBeatsApart (m, c.beatSeconds, 8);
    }
}
#endif

TEST (ChordRoot, ReadsTheLetterAndAccidentalOfAChordName)
{
    const std::pair<const char*, int> cases[] = {
        {"C", 0},     {"Am", 9},   {"Bb7", 10}, {"F#m", 6},  {"Ebmaj7", 3}, {"Cb", 11}, {"B#", 0},
        {" G/B", 7},  {"d", 2},    {"N.C.", -1}, {"", -1},   {"7", -1},     {"Hm", -1},
    };

    for (const auto& [name, root] : cases)
        EXPECT_EQ (chordRootOf (name), root) << name;
}

TEST (AutoPitchShift, FoldsIntoMinusSixToPlusFive)
{
    const std::array<int, 3> cases[] = {
        {60, 4, 4}, {60, 9, -3}, {60, 6, -6}, {60, 5, 5}, {62, 0, -2}, {61, 61, 0}, {-1, 4, 0}, {60, -1, 0},
    };

    for (const auto& [root, target, shift] : cases)
        EXPECT_EQ (AudioClipBase::autoPitchShift (root, target), shift) << root << " to " << target;
}

// A loop with root C follows the key changes, or each chord clip's root, read from the render's FFT peak; its
// own pitch change and transpose add on top.
TEST_F (StretchPlaybackTest, AutoPitchFollowsTheKeyOrTheChords)
{
    struct Case
    {
        AutoPitchMode mode;
        juce::String target; // a key (pitch class) or a chord name
        float pitchChange;
        int transpose;
        double semitones;
    };

    const Case cases[] = {
        {AutoPitchMode::keyTrack, "4", 0.0f, 0, 4.0},     {AutoPitchMode::keyTrack, "9", 0.0f, 0, -3.0},
        {AutoPitchMode::keyTrack, "6", 0.0f, 0, -6.0},    {AutoPitchMode::keyTrack, "4", 1.0f, 2, 7.0},
        {AutoPitchMode::chordTrack, "Am", 0.0f, 0, -3.0}, {AutoPitchMode::chordTrack, "Bb7", 0.0f, 0, -2.0},
        {AutoPitchMode::chordTrack, "F#m", 0.0f, 0, -6.0}, {AutoPitchMode::chordTrack, "N.C.", 0.0f, 0, 0.0},
        {AutoPitchMode::chordTrack, "Am", -1.0f, 0, -4.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target + " " + juce::String (c.pitchChange) + " " + juce::String (c.transpose));
        auto& edit = createEdit();
        auto track = addTrack (edit);
        auto clip = addWaveClip (*track, makeSine ("sine-1k", 1000.0, 6.0), 0.0, 3.0);
        clip->getLoopInfo().setRootNote (60);
        clip->setTimeStretchMode (TimeStretcher::rubberband);
        clip->setAutoPitch (true);
        clip->setAutoPitchMode (c.mode);
        clip->setPitchChange (c.pitchChange);
        clip->setTranspose (c.transpose);

        // C for the first second, then the target: the shift starts with the change.
        if (c.mode == AutoPitchMode::keyTrack)
        {
            edit.pitchSequence.getPitch (0)->setPitch (60);
            edit.pitchSequence.insertPitch (2.0)->setPitch (60 + c.target.getIntValue()); // beat 2 = 1 s
        }
        else
        {
            addChords (edit, {{"C", 0.0, 1.0}, {c.target, 1.0, 3.0}});
        }

        const auto out = renderOffline (edit, {0.0, 3.0});
        juce::AudioBuffer<float> before (1, 44100 - 4410), after (1, 88200 - 8820);
        before.copyFrom (0, 0, out, 0, 2205, before.getNumSamples());
        after.copyFrom (0, 0, out, 0, 44100 + 4410, after.getNumSamples());
        const auto own = (double)c.pitchChange + c.transpose;
        EXPECT_NEAR (measure (before, 44100.0, "before").peakHz, 1000.0 * std::pow (2.0, own / 12.0), 12.0);
        const auto expected = 1000.0 * std::pow (2.0, c.semitones / 12.0);
        EXPECT_NEAR (measure (after, 44100.0, "after").peakHz, expected, expected * 0.012); // a fifth of a semitone
    }
}

} // namespace engine::test

namespace engine::test
{

struct StretchAllocationTest : public LivePlaybackFixture
{
};

// A pitched auto-tempo loop that follows the chords, a second one the key, through their shift changes, the
// transport loop's wraps and a jump: the audio thread allocates and locks nothing.
TEST_F (StretchAllocationTest, StretchedAndPitchedClipsAllocateNothingOnTheAudioThread)
{
    auto& edit = createEdit();
    auto chords = addTrack (edit);
    auto loop = addWaveClip (*chords, makeSine ("alloc-stretch", 440.0, 4.0, 44100), 0.0, 4.0);
    loop->getLoopInfo().setBpm (100.0);
    loop->getLoopInfo().setRootNote (60);
    loop->setTimeStretchMode (TimeStretcher::rubberband);
    loop->setAutoTempo (true);
    loop->setLoopRangeBeats ({0.0, 4.0});
    loop->setLength (4.0, false);
    loop->setAutoPitch (true);
    loop->setAutoPitchMode (AutoPitchMode::chordTrack);
    loop->setPitchChange (0.5f);

    auto& chordTrack = edit.ensureChordTrack();

    for (const auto& [name, start] : {std::pair<const char*, double>{"Am", 0.0}, {"F", 0.6}, {"G7", 1.1}})
        dynamic_cast<ChordClip*> (chordTrack.insertNewClip (ClipType::chord, name, {start, start + 0.5}).get())
            ->getPatternGenerator()
            ->insertItem (0, name, nullptr);

    auto keys = addTrack (edit);
    auto keyed = addWaveClip (*keys, makeSine ("alloc-keyed", 330.0, 4.0, 44100), 0.0, 4.0);
    keyed->getLoopInfo().setRootNote (62);
    keyed->setAutoPitch (true);
    keyed->setSpeedRatio (1.25);
    keyed->setTimeStretchMode (TimeStretcher::rubberband);
    edit.pitchSequence.insertPitch (1.0)->setPitch (64);
    edit.pitchSequence.insertPitch (2.5)->setPitch (57);

    auto& transport = edit.getTransport();
    transport.setLoopRange ({0.2, 1.6}); // wraps inside blocks, past each change
    transport.setLooping (true);
    auto& context = startLive (edit);
    transport.play();
    context.primeReaders (0.0, 2000);
    runBlocks (1);

    SeenOnAudioThread seen (engine);

    for (int b = 0; b < 500; ++b)
    {
        if (b == 250)
            transport.setPosition (0.9); // a jump

        const ScopedAllocationCounter counter;
        ASSERT_EQ (device->processBlocks (1), 1);
        seen.add (counter.getCounts());
    }

    EXPECT_TRUE (seen.isClean()) << seen.describe();
    EXPECT_GT (device->getLastOutput().getMagnitude (0, 0, blockSize), 0.0f);
}

} // namespace engine::test
