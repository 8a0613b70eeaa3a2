/*
 * Builds small edits, renders them offline into a buffer and compares the samples with values
 * worked out by hand. Some checks read the buffer directly; others write it to a raw float file,
 * run a numpy script on it and parse the numbers it prints. The tests that vary a clip or a mix
 * through a table make a new edit for each case, so no setting carries over to the next. The last
 * two tests turn to the renderer itself: what it refuses to start on, and how it ends when its
 * edit is deleted while another thread renders.
 */
#include "engine/playback/PlaybackTestSupport.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/LevelMeterPlugin.h"

#include <thread>

namespace engine::test
{

namespace
{
/** Prints, per "t0:t1" window of a raw float32 file, its RMS and dominant frequency. */
const char* windowScript = R"(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32)
rate = float(sys.argv[2])
for window in sys.argv[3:]:
    t0, t1 = map(float, window.split(':'))
    seg = x[int(round(t0 * rate)):int(round(t1 * rate))].astype(np.float64)
    rms = float(np.sqrt(np.mean(seg ** 2))) if len(seg) else 0.0
    freq = 0.0
    if rms > 1e-4:
        spectrum = np.abs(np.fft.rfft(seg * np.hanning(len(seg)), 8 * len(seg)))
        freq = float(np.argmax(spectrum)) * rate / (8 * len(seg))
    print(f'{rms:.6f} {freq:.2f}')
)";

// A stretch of the render, in seconds from its start, that must hold either one steady tone or
// silence.
struct Window
{
    double start, end;
    bool sounding;
    double frequency; // checked when sounding
};

// Measures all windows in one run of the script, which prints one "rms frequency" line per window
// in the order given, so line i belongs to windows[i]. The ASSERTs leave only this helper; a
// caller carries on with its next case after a failure.
void expectWindows (const juce::File& raw, double rate, const std::vector<Window>& windows)
{
    juce::StringArray args{raw.getFullPathName(), juce::String (rate)};

    // A window of 0.05 to 0.75 becomes "0.05:0.75", which at 44100 Hz selects samples 2205 up to
    // 33075.
    for (auto& w : windows)
        args.add (juce::String (w.start) + ":" + juce::String (w.end));

    juce::String output;
    ASSERT_EQ (runPython (windowScript, args, output), 0) << output;
    const auto lines = juce::StringArray::fromLines (output.trim());
    // A missing line would parse as 0, which a silent window would accept, so the count has to
    // match before any line is read.
    ASSERT_EQ (lines.size(), (int)windows.size()) << output;

    for (size_t i = 0; i < windows.size(); ++i)
    {
        SCOPED_TRACE ("window " + juce::String (windows[i].start) + " .. " + juce::String (windows[i].end));
        const auto parts = juce::StringArray::fromTokens (lines[(int)i], " ", "");
        const auto rms = parts[0].getDoubleValue(), freq = parts[1].getDoubleValue();

        if (windows[i].sounding)
        {
            EXPECT_GT (rms, 0.1);
            // One percent is 10 Hz at 1 kHz. The script pads its FFT to eight times the window, so
            // even an 80 ms window has bins about 1.6 Hz apart and the tolerance is not used up by
            // the bin spacing.
            EXPECT_NEAR (freq, windows[i].frequency, windows[i].frequency * 0.01);
        }
        else
        {
            EXPECT_LT (rms, 1.0e-4);
        }
    }
}
} // namespace

struct OfflineRenderTest : public PlaybackFixture
{
};

// Places a 1 s clip at 0.5 s, so at 44100 Hz it should fill samples 22050 up to 66150 of the 88200
// rendered. Onset, end, level and fade shape are all measured on the same render.
TEST_F (OfflineRenderTest, SinePlacedWithGainAndFadeInStartsOnTimeAtTheRightLevel)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    auto clip = addWaveClip (*track, makeSine ("sine1k", 1000.0, 1.0), 0.5, 1.0);
    clip->setGainDB (-6.0f);
    clip->setFadeIn (0.01);

    const double rate = 44100.0;
    const auto rendered = renderOffline (edit, {0.0, 2.0}, rate);
    ASSERT_EQ (rendered.getNumSamples(), 88200);

    // numpy: the first and last sounding samples, the peak and the envelope over each millisecond of the fade.
    const char* script = R"(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
rate = float(sys.argv[2])
sounding = np.nonzero(np.abs(x) > 1e-6)[0]
onset = int(sounding[0])
ms = int(rate / 1000)
env = [float(np.max(np.abs(x[onset + i * ms : onset + (i + 1) * ms]))) for i in range(12)]
print(onset, int(sounding[-1]), float(np.max(np.abs(x))), int(np.argmax(np.abs(x))), *env)
)";
    juce::String output;
    ASSERT_EQ (runPython (script, {writeRaw (rendered, "sine-fade").getFullPathName(), "44100"}, output), 0) << output;
    const auto values = juce::StringArray::fromTokens (output.trim(), " ", "");
    // Four single values (first and last sounding sample, peak, position of the peak) and then
    // twelve envelope values, which start at values[4].
    ASSERT_EQ (values.size(), 16) << output;

    const auto expectedPeak = std::pow (10.0, -6.0 / 20.0);
    // One sample of slack, because both the sine and the fade start from zero and the first sample
    // of the clip can be silent.
    EXPECT_NEAR (values[0].getIntValue(), 22050, 1);
    EXPECT_NEAR (values[1].getIntValue(), 66150, 1);
    EXPECT_NEAR (values[2].getDoubleValue(), expectedPeak, 0.005);
    // The 10 ms fade covers 441 samples.
    EXPECT_GT (values[3].getIntValue(), 22050 + 441); // the peak comes after the fade

    // A linear 10 ms ramp: the envelope of millisecond i peaks near (i + 1) / 10 of full level.
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE ("millisecond " + juce::String (i));
        // A 1 kHz sine has one cycle per millisecond, and its later crest comes three quarters of
        // the way through. For i = 4 that gives about 0.475 * 0.501 = 0.238 against the expected
        // 0.251, which the 0.02 tolerance allows. From i = 9 on, the min holds the expectation at
        // full level.
        EXPECT_NEAR (values[4 + i].getDoubleValue(), expectedPeak * std::min (1.0, (i + 1) / 10.0), 0.02);
    }
}

// Checks by pitch and by silence that clips read the right part of their source at the right
// speed, using windows that mostly keep clear of the edges where sound starts or stops.
TEST_F (OfflineRenderTest, LoopedResampledAndOffsetClipsPlayTheRightContent)
{
    struct Case
    {
        const char* name;
        int fileRate;
        juce::StringArray pad; // sox "pad" arguments after a 0.1 s burst, or empty for a 2 s sine
        double start, length, offset, speed;
        TimeRange loop; // source range; empty = unlooped
        std::vector<Window> expected;
    };

    // Speed scales the pitch: 1 kHz becomes 2 kHz at double speed, and the 0.8 s clip uses 1.6 s
    // of its 2 s source. A 48 kHz file read without resampling would sound at about 919 Hz and
    // fail. The 0.2 s loop repeats burst and silence, so its fourth pass starts at 0.6 s, and
    // nothing sounds after the clip ends at 1.0 s. An offset of 0.1 s skips the leading silence,
    // which puts the burst right at the clip's start.
    const std::vector<Case> cases{
        {"double speed", 44100, {}, 0.0, 0.8, 0.0, 2.0, {}, {{0.05, 0.75, true, 2000.0}, {0.85, 1.0, false, 0}}},
        {"half speed", 44100, {}, 0.0, 0.8, 0.0, 0.5, {}, {{0.05, 0.75, true, 500.0}}},
        {"file at 48 kHz", 48000, {}, 0.2, 1.0, 0.0, 1.0, {}, {{0.0, 0.19, false, 0}, {0.25, 1.15, true, 1000.0}}},
        {"loop of burst and silence",
         44100,
         {"pad", "0", "0.1"},
         0.0,
         1.0,
         0.0,
         1.0,
         {0.0, 0.2},
         {{0.01, 0.09, true, 1000.0},
          {0.11, 0.19, false, 0},
          {0.61, 0.69, true, 1000.0},
          {0.71, 0.79, false, 0},
          {1.01, 1.2, false, 0}}},
        {"offset past leading silence",
         44100,
         {"pad", "0.1", "0"},
         0.5,
         0.1,
         0.1,
         1.0,
         {},
         {{0.4, 0.499, false, 0}, {0.501, 0.599, true, 1000.0}, {0.61, 0.7, false, 0}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& edit = createEdit();
        auto track = addTrack (edit);
        const auto file = makeSine (juce::String (c.name).replaceCharacter (' ', '_'), 1000.0,
                                    c.pad.isEmpty() ? 2.0 : 0.1, c.fileRate, c.pad);
        auto clip = addWaveClip (*track, file, c.start, 0.05, c.offset);
        clip->setSpeedRatio (c.speed);

        if (!c.loop.isEmpty())
            clip->setLoopRange (c.loop);

        // The final length is set once speed and loop are in place, since the looped clip has to
        // run for 1.0 s on a 0.2 s source. The assertion below makes sure the length was taken in
        // full.
        clip->setLength (c.length, false);
        ASSERT_NEAR (clip->getLength(), c.length, 1.0e-9);

        const auto rendered = renderOffline (edit, {0.0, 1.3});
        expectWindows (writeRaw (rendered, "case"), 44100.0, c.expected);
    }
}

TEST_F (OfflineRenderTest, MidiClipPlaysTheTrackInstrumentOnTheBeat)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    addTestSine (*track);
    auto clip = track->insertMIDIClip ({0.0, 2.0});
    clip->getSequence().addNote (69, 1.0, 1.0, 127, 0, nullptr); // beat 1 at 120 BPM: 0.5 s to 1.0 s

    const auto rendered = renderOffline (edit, {0.0, 1.5});
    int onset = -1;

    // The condition on onset ends the loop at the first sounding sample; with no sound at all it
    // stays -1 and the check below fails.
    for (int i = 0; i < rendered.getNumSamples() && onset < 0; ++i)
        if (std::abs (rendered.getSample (0, i)) > 1.0e-6)
            onset = i;

    // sin(0) is silent, so the first sounding sample is the one after the note-on.
    EXPECT_NEAR (onset, 22050, 1);
    EXPECT_NEAR (peakBetween (rendered, 44100.0, 0.5, 1.0), TestSinePlugin::maxLevel, 0.001);
    EXPECT_EQ (peakBetween (rendered, 44100.0, 1.02, 1.5), 0.0f); // released within 10 ms of the note-off

    // Note 69 is the A at 440 Hz. The window stays 50 ms inside both ends of the note, away from
    // its attack and release.
    expectWindows (writeRaw (rendered, "midi"), 44100.0, {{0.55, 0.95, true, 440.0}});
}

// Gives the two tracks separate halves of the render, so the peak of each half tells whether that
// one track was heard.
TEST_F (OfflineRenderTest, TracksSumAndOnlyAudibleOrChosenTracksAndClipsSound)
{
    // Track a sounds over 0..0.5 s, track b over 0.5..1 s, each a full-scale sine at -6 dB.
    struct Case
    {
        const char* name;
        std::function<void (AudioTrack& a, AudioTrack& b, OfflineRenderOptions&)> setUp;
        bool aSounds, bSounds;
    };

    // The first case leaves the options untouched, which shows that an empty track set and an
    // empty clip list restrict nothing. Mute wins over solo: with both tracks soloed and a muted,
    // only b is heard. The bit in tracksToDo is the track's index among all tracks of the edit, so
    // it is looked up, not assumed.
    const std::vector<Case> cases{
        {"both", [] (AudioTrack&, AudioTrack&, OfflineRenderOptions&) {}, true, true},
        {"a muted", [] (AudioTrack& a, AudioTrack&, OfflineRenderOptions&) { a.setMute (true); }, false, true},
        {"b soloed", [] (AudioTrack&, AudioTrack& b, OfflineRenderOptions&) { b.setSolo (true); }, false, true},
        {"both soloed, a muted",
         [] (AudioTrack& a, AudioTrack& b, OfflineRenderOptions&)
         {
             a.setSolo (true);
             b.setSolo (true);
             a.setMute (true);
         },
         false, true},
        {"only a's bit",
         [] (AudioTrack& a, AudioTrack&, OfflineRenderOptions& o)
         { o.tracksToDo.setBit (a.edit.getAllTracks().indexOf (&a)); },
         true, false},
        {"only b's clip",
         [] (AudioTrack&, AudioTrack& b, OfflineRenderOptions& o) { o.allowedClips.add (b.getClips()[0]->itemID); },
         false, true},
        {"muted clip", [] (AudioTrack& a, AudioTrack&, OfflineRenderOptions&) { a.getClips()[0]->setMuted (true); },
         false, true},
    };

    const auto sine = makeSine ("sum-sine", 1000.0, 1.0);
    const auto expected = (float)std::pow (10.0, -6.0 / 20.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& edit = createEdit();
        auto a = addTrack (edit);
        auto b = addTrack (edit);
        addWaveClip (*a, sine, 0.0, 0.5)->setGainDB (-6.0f);
        addWaveClip (*b, sine, 0.5, 0.5)->setGainDB (-6.0f);
        OfflineRenderOptions options;
        c.setUp (*a, *b, options);

        const auto out = renderOffline (edit, {0.0, 1.0}, 44100.0, 512, options);
        EXPECT_NEAR (peakBetween (out, 44100.0, 0.0, 0.5), c.aSounds ? expected : 0.0f, 0.005f);
        EXPECT_NEAR (peakBetween (out, 44100.0, 0.5, 1.0), c.bSounds ? expected : 0.0f, 0.005f);
    }

    // Two tracks playing the same clip at once add up.
    auto& edit = createEdit();

    for (int i = 0; i < 2; ++i)
        addWaveClip (*addTrack (edit), sine, 0.0, 1.0)->setGainDB (-6.0f);

    // Both clips start together on the same file, so their crests coincide and the peaks add:
    // 0.501 + 0.501 = 1.002.
    EXPECT_NEAR (peakBetween (renderOffline (edit, {0.0, 1.0}), 44100.0, 0.0, 1.0), 2.0f * expected, 0.01f);
}

// Plays a full-scale sine through one changed setting at a time, so each channel's peak is simply
// the gain of the whole chain.
TEST_F (OfflineRenderTest, FadersPluginsAndTheMasterShapeTheMix)
{
    const auto sine = makeSine ("fader-sine", 1000.0, 1.0);

    struct Case
    {
        const char* name;
        std::function<void (Edit&, AudioTrack&, OfflineRenderOptions&)> setUp;
        // Expected peak of each channel, as linear gain.
        float left, right;
    };

    const auto db = [] (float d) { return juce::Decibels::decibelsToGain (d); };
    // Pan works as a balance here: half right halves the left channel and leaves the right at
    // unity. The skipped and bypassed cases first set a fader to a lower level, so a peak of 1.0
    // proves that the fader really was left out.
    const std::vector<Case> cases{
        {"unity", [] (Edit&, AudioTrack&, OfflineRenderOptions&) {}, 1.0f, 1.0f},
        {"track fader -12 dB",
         [] (Edit&, AudioTrack& t, OfflineRenderOptions&) { t.getVolumePlugin()->setVolumeDb (-12.0f); }, db (-12.0f),
         db (-12.0f)},
        {"pan half right", [] (Edit&, AudioTrack& t, OfflineRenderOptions&) { t.getVolumePlugin()->setPan (0.5f); },
         0.5f, 1.0f},
        {"master -6 dB",
         [] (Edit& e, AudioTrack&, OfflineRenderOptions&) { e.getMasterVolumePlugin()->setVolumeDb (-6.0f); },
         db (-6.0f), db (-6.0f)},
        {"master skipped",
         [] (Edit& e, AudioTrack&, OfflineRenderOptions& o)
         {
             e.getMasterVolumePlugin()->setVolumeDb (-6.0f);
             o.useMasterPlugins = false;
         },
         1.0f, 1.0f},
        {"plugins skipped",
         [] (Edit&, AudioTrack& t, OfflineRenderOptions& o)
         {
             t.getVolumePlugin()->setVolumeDb (-12.0f);
             o.usePlugins = false;
         },
         1.0f, 1.0f},
        {"fader bypassed",
         [] (Edit&, AudioTrack& t, OfflineRenderOptions&)
         {
             t.getVolumePlugin()->setVolumeDb (-12.0f);
             t.getVolumePlugin()->setEnabled (false);
         },
         1.0f, 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& edit = createEdit();
        auto track = addTrack (edit);
        addWaveClip (*track, sine, 0.0, 1.0);
        OfflineRenderOptions options;
        c.setUp (edit, *track, options);

        const auto out = renderOffline (edit, {0.0, 1.0}, 44100.0, 512, options);
        // Measuring starts at 0.1 s, so the very beginning of the render does not count.
        EXPECT_NEAR (peakBetween (out, 44100.0, 0.1, 1.0, 0), c.left, 0.002f);
        EXPECT_NEAR (peakBetween (out, 44100.0, 0.1, 1.0, 1), c.right, 0.002f);
    }
}

// Covers the ways create() returns null with a message, then a render whose level reaches the
// track's meter. The order matters, as the renderer and the live context take turns with the same
// edit's plugins.
TEST_F (OfflineRenderTest, RefusesWhatItCannotRenderAndMetersWhatItDoes)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    juce::String error;

    struct Case
    {
        const char* name;
        OfflineRenderOptions options;
    };

    OfflineRenderOptions noEdit, empty, badRate;
    noEdit.time = {0.0, 1.0};
    empty.edit = &edit;
    empty.time = {1.0, 1.0};
    badRate.edit = &edit;
    badRate.time = {0.0, 1.0};
    badRate.sampleRate = 0.0;

    for (const auto& c : {Case{"no edit", noEdit}, Case{"empty range", empty}, Case{"no rate", badRate}})
    {
        SCOPED_TRACE (c.name);
        // Emptied for each case, so a message left by the one before cannot satisfy the check.
        error = {};
        EXPECT_EQ (OfflineGraphRenderer::create (c.options, error), nullptr);
        EXPECT_TRUE (error.isNotEmpty());
    }

    OfflineRenderOptions options;
    options.edit = &edit;
    options.time = {0.0, 1.0};
    auto renderer = OfflineGraphRenderer::create (options, error);
    ASSERT_NE (renderer, nullptr) << error;
    // An edit with an empty track is still accepted; the renderer just reports that nothing in it
    // makes sound.
    EXPECT_FALSE (renderer->hasAudioSource());
    EXPECT_EQ (renderer->getTotalSamples(), 44100);
    // Lets go of the edit's plugins before the live context takes them.
    renderer.reset();

    // A plugin runs in one graph at a time: not while the live context holds it.
    edit.getTransport().ensureContextAllocated();
    EXPECT_EQ (OfflineGraphRenderer::create (options, error), nullptr);
    EXPECT_TRUE (error.contains ("playback context"));
    // Without this the render below would be refused for the same reason.
    edit.getTransport().freePlaybackContext();

    addWaveClip (*track, makeSine ("meter-sine", 1000.0, 1.0), 0.0, 1.0)->setGainDB (-6.0f);
    LevelMeasurer::Client meter;
    track->getLevelMeterPlugin()->measurer.addClient (meter);
    // The samples are not needed here; the render is run for the levels it leaves in the meter.
    renderOffline (edit, {0.0, 1.0});
    EXPECT_NEAR (meter.getAndClearAudioLevel (0), -6.0f, 0.1f);
    EXPECT_EQ (meter.getAndClearAudioLevel (0), -100.0f);
    // The client is local while the measurer belongs to the edit, which the fixture keeps longer,
    // so it has to be taken off before it goes out of scope.
    track->getLevelMeterPlugin()->measurer.removeClient (meter);
}

// Deletes the edit on the test's thread while a second thread keeps calling renderNext. The
// renderer must notice, give silence from then on and stay usable without its edit, up to its own
// destruction.
TEST_F (OfflineRenderTest, AnEditDeletedWhileItRendersStopsTheRenderFirst)
{
    const auto sine = makeSine ("long render", 440.0, 60.0);
    auto& edit = createEdit();
    {
        auto track = addTrack (edit); // no pointer into the edit outlives it
        addWaveClip (*track, sine, 0.0, 60.0);
        addTestSine (*track);
        // At 120 BPM the 100 beats last 50 s, and the wave clip covers all 60 s, so the render is
        // not silent by itself when the edit goes.
        track->insertMIDIClip ({0.0, 60.0})->getSequence().addNote (60, 0.0, 100.0, 100, 0, nullptr);
    }

    OfflineRenderOptions options;
    options.edit = &edit;
    options.time = {0.0, 60.0};
    juce::String error;
    auto renderer = OfflineGraphRenderer::create (options, error);
    ASSERT_NE (renderer, nullptr) << error;

    // The render thread goes on rendering as fast as it can, as the renderer's worker does.
    std::atomic<int> blocks{0};
    std::atomic<bool> silentAfterDeletion{true};
    std::thread render (
        [&]
        {
            juce::AudioBuffer<float> block (2, options.blockSize);

            while (renderer->getSamplesRendered() < renderer->getTotalSamples())
            {
                // Read before rendering, because the edit may be deleted in the middle of a block
                // that already holds sound. Only a block begun after the deletion has to be
                // silent, and the first such block ends the loop.
                const auto deletedBefore = renderer->wasEditDeleted();
                renderer->renderNext (block, options.blockSize);
                ++blocks;

                if (deletedBefore)
                {
                    silentAfterDeletion = block.getMagnitude (0, block.getNumSamples()) == 0.0f;
                    break;
                }
            }
        });

    // Waits until the render is well under way, so the deletion meets a running graph and not one
    // that has yet to start.
    while (blocks.load() < 50)
        std::this_thread::yield();

    edits.clear(); // deletes the edit under the running render
    // The thread uses the renderer and this function's locals, so it has to end before they are
    // checked or destroyed.
    render.join();

    EXPECT_TRUE (renderer->wasEditDeleted());
    EXPECT_TRUE (silentAfterDeletion.load());
    // All 60 s would be 2,646,000 samples at 44100 Hz; a lower count shows the deletion came
    // before the end.
    EXPECT_LT (renderer->getSamplesRendered(), renderer->getTotalSamples()) << "the render stopped early";
    EXPECT_EQ (renderer->getLatencySamples(), 0);
    renderer.reset();
}

} // namespace engine::test
