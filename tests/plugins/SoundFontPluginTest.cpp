/*
 * Checks the SoundFontPlugin instrument by listening to its output: notes go in, and the resulting
 * samples are measured for timing, level, pitch or equality with a second render. Two paths lead
 * to the audio. One puts the plugin on a track with a MIDI clip and renders the whole edit
 * offline; the other hands MIDI blocks straight to an initialised plugin. Some tests compare
 * samples directly, others write a WAV and let numpy measure it apart from the C++ code. A plugin
 * carries synthesiser state from one call to the next, so tests either use a new plugin or let the
 * old sound die away first.
 */
#include "plugins/OwnPluginTestSupport.h"

#include "engine/AllocationCounter.h"

#include "plugins/PluginIdentifiers.h"
#include "plugins/SoundFontPlugin.h"

#include <map>

namespace zell::test
{

namespace
{
// The rate of the tests that don't name their own. Literal sample positions depend on it: 22050 is
// 0.5 s and 88200 is 2 s.
constexpr double rate = 44100.0;
// Only copied, to give the font choice test a real file under another name. That test stops at its
// copy assertion if this path doesn't exist.
const juce::String timGM ("/usr/share/sounds/sf2/TimGM6mb.sf2");

// One note of a clip. Position and length are in beats, not seconds: at 120 BPM beat 3.0 falls at
// 1.5 s.
struct Note
{
    int key;
    double beat, length;
    int velocity = 127;
};
} // namespace

struct SoundFontPluginTest : public OwnPluginFixture
{
    /** A track playing notes on a channel (1..16) into a "soundFont" instrument, with an optional program at beat 0. */
    SoundFontPlugin& addSoundFontTrack (engine::Edit& edit, int channel, const std::vector<Note>& notes,
                                        int program = -1, double clipSeconds = 4.0)
    {
        auto track = addTrack (edit);
        auto plugin = edit.getPluginCache().createNewPlugin (SoundFontPlugin::xmlTypeName, {});
        // Index 0 puts the instrument ahead of whatever else the track's plugin list holds.
        track->pluginList.insertPlugin (plugin, 0);
        auto clip = track->insertMIDIClip ({0.0, clipSeconds});
        auto& list = clip->getSequence();
        list.setMidiChannel (channel, nullptr);

        // Controller events hold the 7-bit program in the upper bits of a larger value, hence the
        // shift: program 73 is stored as 73 << 7 = 9344. A negative program adds no event at all,
        // which is different from choosing program 0.
        if (program >= 0)
            list.addControllerEvent (0.0, engine::MidiControllerEvent::programChangeType, program << 7, nullptr);

        for (const auto& n : notes)
            list.addNote (n.key, n.beat, n.length, n.velocity, 0, nullptr);

        // The caller gets a plain reference and no ownership, so it may be used only while the
        // edit keeps the plugin in its track.
        return *dynamic_cast<SoundFontPlugin*> (plugin.get());
    }

    juce::AudioBuffer<float> renderNotes (int channel, const std::vector<Note>& notes, int program = -1,
                                          double seconds = 2.0, int instrument = -1)
    {
        // Each call builds an edit and instrument of its own, so two results can be compared
        // without the tail or program of one reaching the other.
        auto& edit = createEdit();
        auto& plugin = addSoundFontTrack (edit, channel, notes, program);

        if (instrument >= 0)
            plugin.setInstrument (instrument);

        return renderOffline (edit, {0.0, seconds});
    }

    /** The first sample at or after from whose level passes threshold, or -1. */
    static int onsetAfter (const juce::AudioBuffer<float>& b, int from, float threshold)
    {
        // A start before the buffer is clamped to 0, so callers may subtract a margin freely. Both
        // channels are read, so the buffer needs at least two.
        for (int i = std::max (0, from); i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (0, i)) > threshold || std::abs (b.getSample (1, i)) > threshold)
                return i;

        return -1;
    }

    /** Runs python with numpy over a WAV; returns its printed words. */
    static juce::StringArray analyseWav (const juce::File& wav, const juce::String& expression)
    {
        juce::String output;
        // The preamble reads 24-bit little-endian PCM: three bytes are joined into one integer,
        // and values from 1 << 23 up have 1 << 24 taken off to restore the sign, so 0xFFFFFF
        // becomes -1. The expression then sees s, scaled to -1..1 with one row per frame and one
        // column per channel, and rate from the file's header.
        const auto code = engine::test::runPython (
            "import sys, wave, numpy as np\n"
            "w = wave.open(sys.argv[1])\n"
            "ch = w.getnchannels()\n"
            "a = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).reshape(-1, 3)\n"
            "s = (a[:,0].astype(np.int32) | (a[:,1].astype(np.int32) << 8) | (a[:,2].astype(np.int32) << 16))\n"
            "s = (np.where(s >= 1 << 23, s - (1 << 24), s) / float(1 << 23)).reshape(-1, ch)\n"
            "rate = w.getframerate()\n" +
                expression + "\n",
            {wav.getFullPathName()}, output);
        // A failing script is recorded without stopping the test, so fewer words than expected may
        // come back. Assert the word count before indexing into them.
        EXPECT_EQ (code, 0) << output;
        return juce::StringArray::fromTokens (output.trim(), " \n", "");
    }

    /** Plays events straight into a plugin, block by block: each block's MIDI is (offset, bytes). */
    static juce::AudioBuffer<float> play (SoundFontPlugin& plugin, int blocks,
                                          const std::map<int, std::vector<juce::MidiMessage>>& midiAtBlock,
                                          int blockSize = 512, int channels = 2, double startSeconds = 0.0,
                                          bool playing = true)
    {
        juce::AudioBuffer<float> result (channels, blocks * blockSize);
        // The instrument adds to what the buffer holds, so the result has to start at zero.
        result.clear();
        engine::MidiMessageArray midi;

        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();

            if (auto found = midiAtBlock.find (b); found != midiAtBlock.end())
                for (const auto& m : found->second)
                    midi.add (m, 0.0);

            // This buffer refers to a slice of result and owns no samples, so the plugin writes
            // straight into the returned audio.
            juce::AudioBuffer<float> block (result.getArrayOfWritePointers(), channels, b * blockSize, blockSize);
            // Block times within one call follow on from each other. A second call begins again at
            // startSeconds, and unless that continues the previous call, the plugin sees a jump in
            // time.
            process (plugin, block, &midi, startSeconds + b * blockSize / rate, playing);
        }

        return result;
    }

    juce::ReferenceCountedObjectPtr<SoundFontPlugin> makeInitialised (engine::Edit& edit)
    {
        auto plugin = makePlugin<SoundFontPlugin> (edit);
        // The 512 matches the default blockSize of play().
        plugin->initialise ({rate, 512, 0.0});
        return plugin;
    }
};

TEST_F (SoundFontPluginTest, OneNoteRendersANonSilentUnclippedWavOfTheRightLength)
{
    const auto rendered = renderNotes (1, {{60, 0.0, 1.0}}, 0, 2.0);
    ASSERT_EQ (rendered.getNumSamples(), 88200);

    auto file = getTempFolder ("renders").getChildFile ("soundfont-note.wav");
    ASSERT_TRUE (writeWav (rendered, file));

    // Read back by numpy: frames, peak in dBFS, and where the sound starts.
    const auto words = analyseWav (file, "m = np.abs(s).max(axis=1)\n"
                                         "print(len(s), round(20 * np.log10(m.max()), 2), int(np.argmax(m > 1e-3)))");
    ASSERT_EQ (words.size(), 3);
    EXPECT_EQ (words[0], "88200");
    // The output gain is set so that a full-velocity piano note peaks near -12 dBFS.
    EXPECT_GT (words[1].getFloatValue(), -13.5f);
    EXPECT_LT (words[1].getFloatValue(), -11.5f);
    // argmax gives the first sample above 1e-3, and 200 samples are about 4.5 ms. It would also
    // give 0 if no sample passed, but the peak check above rules that out.
    EXPECT_LT (words[2].getIntValue(), 200);

    // A second, independent reader confirms the length, so a mistake in the Python parsing can't
    // hide a wrong header.
    juce::ChildProcess soxi;
    ASSERT_TRUE (soxi.start ({"soxi", "-s", file.getFullPathName()}));
    EXPECT_EQ (soxi.readAllProcessOutput().trim(), "88200");
}

TEST_F (SoundFontPluginTest, DrumNotesOnChannelTenSoundWhereTheyAre)
{
    // Hi and low wood block on beats 1 and 3 (0.5 s and 1.5 s at 120 BPM).
    const auto rendered = renderNotes (10, {{76, 1.0, 0.5}, {77, 3.0, 0.5}}, -1, 2.5);
    // Relative to the peak, so that the onsets found don't depend on the output gain.
    const auto threshold = 0.02f * rendered.getMagnitude (0, rendered.getNumSamples());

    // Nothing may sound before the first hit, less one 64-sample FluidSynth step. Complete silence
    // fails too, because onsetAfter() then returns -1.
    EXPECT_EQ (onsetAfter (rendered, 0, threshold) >= 22050 - 64, true);

    struct Case
    {
        double seconds;
    };

    for (const auto& c : {Case{0.5}, Case{1.5}})
    {
        SCOPED_TRACE (c.seconds);
        const auto expected = (int)std::llround (c.seconds * rate);
        // The search begins 2000 samples, about 45 ms, before the expected place, so a note that
        // comes early is found and reported instead of skipped.
        const auto onset = onsetAfter (rendered, expected - 2000, threshold);
        EXPECT_NEAR (onset, expected, 0.003 * rate); // within 3 ms: FluidSynth works in 64-sample steps
    }

    auto file = getTempFolder ("renders").getChildFile ("soundfont-drums.wav");
    ASSERT_TRUE (writeWav (rendered, file));
    // A start is the first loud sample, or a loud sample more than 0.3 s (13230 samples) after the
    // previous loud one. Shorter gaps, such as zero crossings inside a hit, don't count. Two hits
    // must therefore print exactly two numbers.
    const auto words =
        analyseWav (file, "m = np.abs(s).max(axis=1)\n"
                          "on = np.flatnonzero(m > 0.02 * m.max())\n"
                          "starts = [int(on[0])] + [int(b) for a, b in zip(on[:-1], on[1:]) if b - a > rate * 0.3]\n"
                          "print(*starts)");
    ASSERT_EQ (words.size(), 2);
    EXPECT_NEAR (words[0].getIntValue(), 22050, 0.003 * rate);
    EXPECT_NEAR (words[1].getIntValue(), 66150, 0.003 * rate);
}

TEST_F (SoundFontPluginTest, ProgramsAndTheForcedInstrumentChooseTheSound)
{
    const std::vector<Note> melody{{69, 0.0, 1.5}};
    // Analyses the first second of the left channel. With rate samples in the transform the bins
    // lie 1 Hz apart, so the loudest bin number is also its frequency in Hz.
    auto spectrumOf = [this] (const juce::AudioBuffer<float>& b, const char* name)
    {
        auto file = getTempFolder ("renders").getChildFile (juce::String (name) + ".wav");
        EXPECT_TRUE (writeWav (b, file));
        // The share of energy above 2 kHz, and the loudest bin in Hz.
        const auto words = analyseWav (
            file, "x = s[:rate, 0]\n"
                  "f = np.abs(np.fft.rfft(x))\n"
                  "hz = np.fft.rfftfreq(len(x), 1.0 / rate)\n"
                  "print(round(float((f[hz > 2000] ** 2).sum() / (f ** 2).sum()), 4), int(hz[np.argmax(f)]))");
        return std::make_pair (words[0].getFloatValue(), words[1].getIntValue());
    };

    const auto piano = renderNotes (1, melody, 0);
    const auto flute = renderNotes (1, melody, 73);
    const auto forced = renderNotes (1, melody, 0, 2.0, 73); // a program change 0 in the part, flute forced

    // Identical notes through different programs differ; the forced instrument overrides the part's program.
    float difference = 0.0f;

    for (int i = 0; i < piano.getNumSamples(); ++i)
        difference = std::max (difference, std::abs (piano.getSample (0, i) - flute.getSample (0, i)));

    EXPECT_GT (difference, 0.01f);

    // Every seventh sample is enough: 7 shares no factor with FluidSynth's 64-sample steps, so the
    // samples checked still fall on all positions within a step.
    for (int i = 0; i < flute.getNumSamples(); i += 7)
        ASSERT_FLOAT_EQ (forced.getSample (0, i), flute.getSample (0, i)) << i;

    const auto pianoSpectrum = spectrumOf (piano, "program-piano");
    const auto fluteSpectrum = spectrumOf (flute, "program-flute");
    EXPECT_NE (pianoSpectrum.first, fluteSpectrum.first);
    EXPECT_NEAR (fluteSpectrum.second, 440, 3); // A4 on the flute

    // A program change on channel 10 leaves the drum kit alone.
    const auto kit = renderNotes (10, {{38, 0.0, 1.0}}, -1);
    // The two renders differ only in the program change event, which the first one lacks, so any
    // difference in sound would come from it.
    const auto kitAfterProgram = renderNotes (10, {{38, 0.0, 1.0}}, 40);

    for (int i = 0; i < kit.getNumSamples(); i += 7)
        ASSERT_FLOAT_EQ (kit.getSample (0, i), kitAfterProgram.getSample (0, i)) << i;
}

TEST_F (SoundFontPluginTest, ForcedInstrumentThenFollowingTheMidiAgain)
{
    auto& edit = createEdit();
    auto plugin = makeInitialised (edit);
    const auto flute = juce::MidiMessage::programChange (1, 73);
    const auto on = juce::MidiMessage::noteOn (1, 69, (juce::uint8)127);
    const auto off = juce::MidiMessage::noteOff (1, 69);

    auto& reference = createEdit();
    auto fluteReference = makeInitialised (reference);
    const auto fluteNote = play (*fluteReference, 40, {{0, {flute, on}}, {20, {off}}});

    // The order of the next calls is the test: force program 0, send a flute change that must have
    // no effect, stop forcing, play without a program change, then send the change again. Only the
    // last one may reach the synthesiser.
    plugin->setInstrument (0);
    const auto ignored = play (*plugin, 40, {{0, {flute, on}}, {20, {off}}}); // the change to flute is ignored
    plugin->setInstrument (-1);
    // 200 blocks are about 2.3 s. Whatever still rang would be added to the next note and spoil
    // the comparison.
    play (*plugin, 200, {});                                              // let the tail die
    const auto stillPiano = play (*plugin, 40, {{0, {on}}, {20, {off}}}); // keeps the forced program
    play (*plugin, 200, {});
    const auto followed = play (*plugin, 40, {{0, {flute, on}}, {20, {off}}});

    // Compares the left channel only and takes its length from a, so b must be at least as long.
    // All buffers given to it here have 40 blocks.
    auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::abs (a.getSample (0, i) - b.getSample (0, i)) > 1.0e-5f)
                return false;

        return true;
    };

    // Guards the two checks below: if piano and flute sounded alike, they would pass without
    // proving anything.
    EXPECT_FALSE (same (ignored, fluteNote));
    EXPECT_TRUE (same (ignored, stillPiano));
    EXPECT_TRUE (same (followed, fluteNote));
}

TEST_F (SoundFontPluginTest, StopsRelocationsAndRepeatedNotesReleaseWhatSounds)
{
    // An organ (program 19) holds as long as the key, so a note left on keeps sounding.
    const auto organ = juce::MidiMessage::programChange (1, 19);
    const auto on = juce::MidiMessage::noteOn (1, 60, (juce::uint8)120);
    const auto off = juce::MidiMessage::noteOff (1, 60);
    // Controller 64 is the sustain pedal. Like the wheel, pushed here to the top of its 14-bit
    // range, it is channel state that outlasts the notes.
    const auto pedal = juce::MidiMessage::controllerEvent (1, 64, 127);
    const auto bend = juce::MidiMessage::pitchWheel (1, 16383);

    struct Case
    {
        const char* name;
        // Returns only the stretch of audio to be judged. What a case plays first to set up the
        // situation is left out of the result.
        std::function<juce::AudioBuffer<float> (SoundFontPluginTest&, SoundFontPlugin&)> run;
        bool silentAtEnd;
    };

    const int blocks = 200; // 2.3 s; the organ's release is well inside that
    const Case cases[] = {
        {"a held note sounds on",
         [&] (auto& t, auto& p) {
             return t.play (p, blocks, {{0, {organ, on}}});
         },
         false},
        {"stopping the transport releases it, through the pedal",
         [&] (auto& t, auto& p)
         {
             // The key is already up at block 5, so only the pedal keeps the note sounding.
             // Silence after the stop therefore needs the pedal lifted as well as the notes
             // released.
             t.play (p, 10, {{0, {organ, pedal, bend, on}}, {5, {off}}});
             return t.play (p, blocks, {}, 512, 2, 1.0, false);
         },
         true},
        {"a jump while playing releases it",
         [&] (auto& t, auto& p)
         {
             t.play (p, 10, {{0, {organ, on}}});
             // The first call ends at 5120 samples, about 0.12 s, so a start at 5.0 s can't be
             // taken for the next block.
             return t.play (p, blocks, {}, 512, 2, 5.0);
         },
         true},
        {"consecutive blocks do not",
         [&] (auto& t, auto& p)
         {
             t.play (p, 10, {{0, {organ, on}}});
             // Exactly where the first call ended. This is the counterpart of the jump above:
             // small rounding in the block times must not be mistaken for one.
             return t.play (p, blocks, {}, 512, 2, 10 * 512 / rate);
         },
         false},
        {"a repeated note-on ends the first note",
         [&] (auto& t, auto& p) {
             // Two note-ons but a single note-off. Were the first note still held under the
             // second, it would keep the tail from falling silent.
             return t.play (p, blocks, {{0, {organ, on}}, {10, {on}}, {20, {off}}});
         },
         true},
        {"all notes off on the channel releases without cutting",
         [&] (auto& t, auto& p) {
             return t.play (p, blocks, {{0, {organ, on}}, {20, {juce::MidiMessage::allNotesOff (1)}}});
         },
         true},
        {"a channel never touched before plays",
         [&] (auto& t, auto& p) {
             return t.play (p, blocks, {{0, {juce::MidiMessage::noteOn (16, 72, (juce::uint8)120)}}});
         },
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& edit = createEdit();
        auto plugin = makeInitialised (edit);
        const auto out = c.run (*this, *plugin);
        // Only the last 4096 samples, about 93 ms, are measured, which leaves a released note the
        // rest of the 200 blocks to fade.
        const auto tail = out.getMagnitude (0, out.getNumSamples() - 4096, 4096);
        EXPECT_EQ (tail < 1.0e-4f, c.silentAtEnd) << tail;
    }

    // After a stop the pedal is up and the wheel centred: a new note sounds as on a fresh instrument.
    auto& edit = createEdit();
    auto stopped = makeInitialised (edit);
    play (*stopped, 10, {{0, {organ, pedal, bend, on}}, {5, {off}}});
    // Plays stopped for about 4.6 s, so that the old notes are gone and only leftover pedal or
    // wheel settings could change the next note.
    play (*stopped, 400, {}, 512, 2, 1.0, false);
    const auto afterStop = play (*stopped, 40, {{0, {organ, on}}, {20, {off}}}, 512, 2, 3.0);
    auto fresh = makeInitialised (edit);
    const auto reference = play (*fresh, 40, {{0, {organ, on}}, {20, {off}}}, 512, 2, 3.0);

    for (int i = 0; i < reference.getNumSamples(); i += 5)
        ASSERT_NEAR (afterStop.getSample (0, i), reference.getSample (0, i), 1.0e-3f) << i;
}

TEST_F (SoundFontPluginTest, ABlockThatFindsTheSwapLockTakenIsSkipped)
{
    auto& edit = createEdit();
    auto plugin = makeInitialised (edit);
    auto buffer = makeBuffer (2, 512, [] (int, int) { return 0.25f; });
    engine::MidiMessageArray midi;
    midi.add (juce::MidiMessage::noteOn (1, 60, (juce::uint8)127), 0.0);

    {
        // juce::SpinLock isn't re-entrant, so if the plugin waited for the lock on this same
        // thread, the test would hang here. The inner scope frees it before play() runs.
        const juce::SpinLock::ScopedLockType held (plugin->getSwapLock());
        process (*plugin, buffer, &midi);
    }

    EXPECT_EQ (buffer.getMagnitude (0, 0, 512), 0.25f); // untouched, and the note was dropped
    EXPECT_EQ (buffer.getMagnitude (1, 0, 512), 0.25f);
    const auto after = play (*plugin, 20, {});
    EXPECT_LT (after.getMagnitude (0, 0, after.getNumSamples()), 1.0e-6f);
}

TEST_F (SoundFontPluginTest, OneChannelGetsTheMonoSumAndTheInstrumentAdds)
{
    auto& edit = createEdit();
    auto stereo = makeInitialised (edit);
    auto mono = makeInitialised (edit);
    const std::map<int, std::vector<juce::MidiMessage>> note{
        {0, {juce::MidiMessage::noteOn (1, 64, (juce::uint8)127)}}};
    // Each layout has its own instrument, because rendering moves a synthesiser on: a second pass
    // through one would not give the same samples.
    const auto two = play (*stereo, 10, note);
    auto one = play (*mono, 10, note, 512, 1);

    // The mono channel is the average, not the plain sum: 0.4 left and 0.2 right give 0.3.
    for (int i = 0; i < two.getNumSamples(); i += 3)
        ASSERT_NEAR (one.getSample (0, i), 0.5f * (two.getSample (0, i) + two.getSample (1, i)), 1.0e-6f);

    // What the buffer held stays underneath.
    auto& edit2 = createEdit();
    auto adding = makeInitialised (edit2);
    auto buffer = makeBuffer (2, 512, [] (int, int) { return 0.1f; });
    process (*adding, buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 100), 0.1f);
}

TEST_F (SoundFontPluginTest, FontChoiceNamesAndMissingFiles)
{
    auto& edit = createEdit();
    auto plugin = makePlugin<SoundFontPlugin> (edit);
    EXPECT_FALSE (plugin->hasSynth()); // nothing is loaded before it is needed
    EXPECT_EQ (plugin->getName(), "SoundFont");
    EXPECT_EQ (plugin->getFontDisplayName(), "gm.sf2 (default)");
    EXPECT_EQ (plugin->getFontFile(), juce::File());

    const auto folder = getTempFolder ("font-choice");
    const auto chosen = folder.getChildFile ("My Piano.sf2");
    ASSERT_TRUE (juce::File (timGM).copyFileTo (chosen));

    struct Case
    {
        const char* name;
        juce::String path, stored, pluginName, displayName;
    };

    // One plugin goes through these in order. The folder comes straight after a valid font, so it
    // shows that an unusable path drops the earlier choice instead of keeping it.
    const Case cases[] = {
        {"a file", chosen.getFullPathName(), chosen.getFullPathName(), "My Piano", "My Piano.sf2"},
        {"a folder", folder.getFullPathName(), {}, "SoundFont", "gm.sf2 (default)"},
        {"a missing file", folder.getChildFile ("none.sf2").getFullPathName(), {}, "SoundFont", "gm.sf2 (default)"},
        {"back to the default", {}, {}, "SoundFont", "gm.sf2 (default)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        plugin->setSoundFontFile (c.path);
        EXPECT_TRUE (plugin->hasSynth());
        EXPECT_EQ (plugin->getSoundFontFile(), c.stored);
        EXPECT_EQ (plugin->getName(), c.pluginName);
        EXPECT_EQ (plugin->getFontDisplayName(), c.displayName);
    }

    // A chosen file deleted after the project was saved: the default font plays under the file's name.
    auto& other = createEdit();
    auto loaded = makePlugin<SoundFontPlugin> (other);
    // Written straight into the state, as a loaded project would have it. setSoundFontFile() would
    // discard the missing path, as the cases above show, and the name with it.
    loaded->state.setProperty (IDs::soundFontFile, folder.getChildFile ("Deleted Strings.sf2").getFullPathName(),
                               nullptr);
    loaded->initialise ({rate, 512, 0.0});
    const auto rendered = play (*loaded, 20, {{0, {juce::MidiMessage::noteOn (1, 60, (juce::uint8)100)}}});
    EXPECT_TRUE (loaded->hasSynth());
    EXPECT_EQ (loaded->getName(), "Deleted Strings");
    EXPECT_GT (rendered.getMagnitude (0, 0, rendered.getNumSamples()), 0.01f);
}

TEST_F (SoundFontPluginTest, ANewRateRebuildsTheSynthesiserInTune)
{
    auto& edit = createEdit();
    auto& plugin = addSoundFontTrack (edit, 1, {{69, 0.0, 2.0}}, 73);

    struct Case
    {
        double rate, synthRate;
        int latency; // in samples of the rate
    };

    // Above 96 kHz FluidSynth plays at half the rate and is upsampled; back at 96 kHz it plays straight again.
    const Case cases[] = {{48000.0, 48000.0, 0},   {44100.0, 44100.0, 0}, {22050.0, 22050.0, 0},
                          {88200.0, 88200.0, 0},   {96000.0, 96000.0, 0}, {176400.0, 88200.0, 64},
                          {192000.0, 96000.0, 64}, {96000.0, 96000.0, 0}};
    std::map<double, double> pitchAt; // Hz by rate

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const auto rendered = renderOffline (edit, {0.0, 1.0}, c.rate);
        EXPECT_EQ (plugin.getSynthSampleRate(), c.synthRate);
        // The plugin reports seconds, so the samples depend on the rate: 64 samples at 176400 Hz
        // are about 0.36 ms.
        EXPECT_EQ (juce::roundToInt (plugin.getLatencySeconds() * c.rate), c.latency);

        auto file = getTempFolder ("renders").getChildFile ("rate-" + juce::String ((int)c.rate) + ".wav");
        ASSERT_TRUE (writeWav (rendered, file, c.rate));
        // The loudest frequency to a small fraction of a hertz: a Hann window, 16 times zero padding and a parabola
        // through the peak bin and its neighbours.
        const auto words = analyseWav (file, "x = s[:, 0] * np.hanning(len(s))\n"
                                             "f = np.abs(np.fft.rfft(x, 16 * len(x)))\n"
                                             "k = int(np.argmax(f))\n"
                                             "d = 0.5 * (f[k-1] - f[k+1]) / (f[k-1] - 2 * f[k] + f[k+1])\n"
                                             "print(round((k + d) * rate / (16 * len(x)), 4))");
        ASSERT_EQ (words.size(), 1);
        const auto hz = words[0].getDoubleValue();
        EXPECT_NEAR (hz, 440.0, 3.0);
        pitchAt.emplace (c.rate, hz);

        auto cents = [hz] (double reference) { return 1200.0 * std::log2 (hz / reference); };

        // FluidSynth itself plays this note 4 cents flatter at 88.2 and 96 kHz than at 48 kHz; upsampled, it must
        // play exactly as at its own rate.
        EXPECT_NEAR (cents (pitchAt[48000.0]), 0.0, 5.0) << hz;
        // 0.05 cents at 440 Hz is about 0.013 Hz, finer than the 0.0625 Hz bins of the padded
        // transform, which is why the analysis interpolates between bins. For rates that aren't
        // upsampled, this compares the pitch with the first reading at the same rate.
        EXPECT_NEAR (cents (pitchAt[c.synthRate]), 0.0, 0.05) << hz;
    }
}

TEST_F (SoundFontPluginTest, Above96kHzNotesStartOnTimeAndTheGraphAllowsForTheDelay)
{
    auto& edit = createEdit();
    auto& plugin = addSoundFontTrack (edit, 10, {{76, 1.0, 0.5}, {77, 3.0, 0.5}});

    /** Where the wood blocks at 0.5 s and 1.5 s start, in seconds. */
    auto onsetsAt = [&] (double renderRate)
    {
        const auto rendered = renderOffline (edit, {0.0, 2.0}, renderRate);
        const auto threshold = 0.02f * rendered.getMagnitude (0, rendered.getNumSamples());
        std::vector<double> onsets;

        // The search from 0.0 and the one from 0.4 should both find the first hit. The former
        // would also show stray sound before it, such as an early start from the upsampler.
        for (const auto seconds : {0.0, 0.4, 1.4})
            onsets.push_back (onsetAfter (rendered, (int)(seconds * renderRate), threshold) / renderRate);

        return onsets;
    };

    for (const auto renderRate : {176400.0, 192000.0})
    {
        SCOPED_TRACE (renderRate);
        const auto synthRate = renderRate / 2;
        // This render also leaves the plugin at a rate without delay, so the graph created next
        // gets 64 only if the plugin has been set up again for the higher rate.
        const auto direct = onsetsAt (synthRate);

        // Built after a render at the lower rate: the graph must read the delay for its own rate.
        engine::OfflineRenderOptions options;
        options.edit = &edit;
        options.time = {0.0, 2.0};
        options.sampleRate = renderRate;
        juce::String error;
        EXPECT_EQ (engine::OfflineGraphRenderer::create (options, error)->getLatencySamples(), 64);

        const auto upsampled = onsetsAt (renderRate);
        EXPECT_EQ (plugin.getSynthSampleRate(), synthRate);
        EXPECT_NEAR (upsampled[0], 0.5, 0.003); // nothing before the first note

        // Starts at 1, as entry 0 only served the check for early sound. Entries 1 and 2 are the
        // hits at 0.5 s and 1.5 s.
        for (size_t i = 1; i < direct.size(); ++i)
        {
            SCOPED_TRACE (i);
            // Where FluidSynth starts it at its own rate (within 3 ms of the beat), to a couple of samples.
            EXPECT_NEAR (direct[i], i == 1 ? 0.5 : 1.5, 0.003);
            EXPECT_NEAR (upsampled[i], direct[i], 2.0 / renderRate);
        }
    }
}

TEST_F (SoundFontPluginTest, Above96kHzBlocksAllocateNothingAfterTheFirst)
{
    auto& edit = createEdit();
    auto plugin = makePlugin<SoundFontPlugin> (edit);
    plugin->initialise ({192000.0, 512, 0.0});
    ASSERT_EQ (plugin->getSynthSampleRate(), 96000.0);

    juce::AudioBuffer<float> buffer (2, 512);
    engine::MidiMessageArray midi;
    long long allocations = 0;
    float peak = 0.0f;

    for (int b = 0; b < 300; ++b)
    {
        buffer.clear();
        midi.clear();

        // Notes at odd offsets into blocks of odd lengths, so that FluidSynth's frames straddle the blocks.
        if (b % 10 == 0)
            midi.addNoteOn (1, 48 + b / 10, 110, 1 + b % 7);

        // b / 10 is the same here as at the note-on five blocks earlier, so the keys match: block
        // 40 starts key 52 and block 45 ends it.
        if (b % 10 == 5)
            midi.addNoteOff (1, 48 + b / 10, 3);

        engine::PluginRenderContext context;
        context.destBuffer = &buffer;
        context.bufferStartSample = b % 3;
        // Start and length stay inside the 512 samples: block 5 starts at 2 and has 512 - 2 - 101
        // = 409, ending at 411.
        context.bufferNumSamples = 512 - b % 3 - (b % 2) * 101;
        context.bufferForMidiMessages = &midi;
        // The times advance by a full 512 samples whatever the length rendered, so each range
        // begins where the last one ended and no jump releases the notes.
        context.editTime = {b * 512 / 192000.0, (b + 1) * 512 / 192000.0};
        context.isPlaying = true;

        // Created after the buffer and MIDI have been prepared, so their own allocations aren't
        // counted.
        const engine::test::ScopedAllocationCounter counter;
        plugin->applyToBuffer (context);

        // The first block may still allocate; from the second on, a single allocation fails the
        // test.
        if (b > 0)
            allocations += counter.getCount();

        peak = std::max (peak, buffer.getMagnitude (0, 0, 512));
    }

    EXPECT_EQ (allocations, 0);
    // Without audible output, a plugin that did nothing would also show no allocations.
    EXPECT_GT (peak, 0.01f);
}

TEST_F (SoundFontPluginTest, AFullSixLaneBandDoesNotClip)
{
    auto& edit = createEdit();
    const auto seconds = addMidiFileAsTracks (edit, makeSixLaneBand (64));
    EXPECT_EQ (edit.getAudioTracks().size(), 6);
    const auto rendered = renderOffline (edit, {0.0, seconds});
    const auto peak = std::max (rendered.getMagnitude (0, 0, rendered.getNumSamples()),
                                rendered.getMagnitude (1, 0, rendered.getNumSamples()));
    EXPECT_LT (peak, 1.0f);
    // A lower bound as well, so that the band can't pass merely by being almost silent.
    EXPECT_GT (peak, 0.25f);
}

TEST_F (SoundFontPluginTest, NotesSpreadOverSeveralSynthesisersSumToWhatOnePlays)
{
    // The band never comes near a synthesiser's 256 voices, so no voice is stolen in either render. Each render
    // has an edit of its own, so no synthesiser starts with the tails of the other render.
    juce::AudioBuffer<float> renders[2];
    // The first render is the reference with one synthesiser, the second spreads the same notes
    // over six.
    const int spreads[] = {1, 6};
    int corrected[2]{}, notCorrected[2]{};

    for (int r = 0; r < 2; ++r)
    {
        auto& edit = createEdit();
        const auto seconds = addMidiFileAsTracks (edit, makeSixLaneBand (16));

        for (auto* track : edit.getAudioTracks())
            for (auto* plugin : track->pluginList.getPlugins())
                if (auto* font = dynamic_cast<SoundFontPlugin*> (plugin))
                    font->setSynthsForOfflineRender (spreads[r]);

        renders[r] = renderOffline (edit, {0.0, seconds});

        // The counts are read after the render, as the notes are placed while it runs.
        for (auto* track : edit.getAudioTracks())
            for (auto* plugin : track->pluginList.getPlugins())
                if (auto* font = dynamic_cast<SoundFontPlugin*> (plugin))
                {
                    corrected[r] += font->getSpreadNotesCorrected();
                    notCorrected[r] += font->getSpreadNotesNotCorrected();
                }
    }

    // The pad's voices are panned apart, so many of its notes start in slots another synthesiser's would not have
    // given them.
    EXPECT_EQ (corrected[0] + notCorrected[0], 0);
    // Shows that the second render really needed corrections; otherwise the match below could come
    // from notes that happened to land in suitable slots.
    EXPECT_GT (corrected[1], 10);
    EXPECT_EQ (notCorrected[1], 0);
    ASSERT_EQ (renders[0].getNumSamples(), renders[1].getNumSamples());
    ASSERT_GT (renders[0].getMagnitude (0, 0, renders[0].getNumSamples()), 0.25f);
    float worst = 0.0f;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < renders[0].getNumSamples(); ++i)
            worst = std::max (worst, std::abs (renders[0].getSample (ch, i) - renders[1].getSample (ch, i)));

    // -90 dB is a difference of about 0.00003 in the worst sample of either channel. The -200
    // floor only gives an exact match a finite value.
    EXPECT_LT (juce::Decibels::gainToDecibels (worst, -200.0f), -90.0f) << corrected[1] << " notes corrected";
}

} // namespace zell::test
