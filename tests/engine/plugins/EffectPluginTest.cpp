/*
 * Checks the built-in effect plugins through their common interface and then some of them by ear,
 * so to speak: harmonics, band reduction and MIDI routing. A table of expected parameters and
 * properties drives the save and reload test, while the tests for finite output and for
 * allocations walk effectTypes(). Audio tests create a plugin on a track, set its parameters, pass
 * a signal through processDirect and measure the result. The allocation test is compiled only
 * where its counter header can be found, and otherwise reports itself as skipped.
 */
#include "engine/plugins/ChorusPlugin.h"
#include "engine/plugins/DeEssPlugin.h"
#include "engine/plugins/DelayPlugin.h"
#include "engine/plugins/EffectTestSupport.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/LowPassPlugin.h"
#include "engine/plugins/MidiPatchBayPlugin.h"
#include "engine/plugins/PhaserPlugin.h"

#if __has_include("engine/AllocationCounter.h")
#include "engine/AllocationCounter.h"
#define ZELLBOX_HAS_ALLOCATION_COUNTER 1
#endif

namespace engine::test
{

// Creating several plugins in one edit puts them all on its first audio track; a track is added
// only when the edit has none.
struct EffectPluginTest : public EffectFixture
{
    Plugin::Ptr create (Edit& edit, const juce::String& type)
    {
        auto track = edit.getAudioTracks().isEmpty() ? addTrack (edit) : AudioTrack::Ptr (edit.getAudioTracks()[0]);
        return addPlugin (*track, type);
    }

    // Three notes on channel 1 at sample 10, with no note-offs, so that an instrument has
    // something to sound. Effects that ignore MIDI are not affected.
    static void addChord (MidiMessageArray& midi)
    {
        for (int note : {60, 64, 67})
            midi.addNoteOn (1, note, 100, 10.0);
    }
};

namespace
{
// One row per plugin type. `params` is compared in order, `props` in any order, and `checkProps`
// may be empty when there are no plain properties to read back.
struct TypeSpec
{
    const char* type;
    juce::StringArray params;
    std::vector<std::pair<const char*, juce::var>> props; // the plain properties with a value to store
    std::function<void (Plugin&)> checkProps;             // reads them back through the plugin's own getters
};

std::vector<TypeSpec> typeSpecs()
{
    return {
        {"4bandEq",
         {"Low-pass freq", "Low-pass gain", "Low-pass Q", "Mid freq 1", "Mid gain 1", "Mid Q 1", "Mid freq 2",
          "Mid gain 2", "Mid Q 2", "High-pass freq", "High-pass gain", "High-pass Q"},
         {},
         {}},
        {"compressor", {"threshold", "ratio", "attack", "release", "output gain", "input gain"}, {}, {}},
        {"reverb", {"room size", "damping", "wet level", "dry level", "width", "mode"}, {}, {}},
        {"delay",
         {"feedback", "mix proportion"},
         {{"length", 420}},
         [] (Plugin& p) { EXPECT_EQ (dynamic_cast<DelayPlugin&> (p).getLengthMs(), 420); }},
        {"chorus",
         {},
         {{"depthMs", 6.5}, {"speedHz", 2.5}, {"width", 0.8}, {"mixProportion", 0.7}},
         [] (Plugin& p)
         {
             auto& c = dynamic_cast<ChorusPlugin&> (p);
             EXPECT_FLOAT_EQ (c.getDepthMs(), 6.5f);
             EXPECT_FLOAT_EQ (c.getSpeedHz(), 2.5f);
             EXPECT_FLOAT_EQ (c.getWidth(), 0.8f);
             EXPECT_FLOAT_EQ (c.getMixProportion(), 0.7f);
         }},
        {"phaser",
         {},
         {{"depth", 7.0}, {"rate", 1.5}, {"feedback", 0.8}},
         [] (Plugin& p)
         {
             auto& ph = dynamic_cast<PhaserPlugin&> (p);
             EXPECT_FLOAT_EQ (ph.getDepth(), 7.0f);
             EXPECT_FLOAT_EQ (ph.getRate(), 1.5f);
             EXPECT_FLOAT_EQ (ph.getFeedback(), 0.8f);
         }},
        {"lowpass",
         {"frequency"},
         {{"mode", "HighPass"}},
         [] (Plugin& p) { EXPECT_FALSE (dynamic_cast<LowPassPlugin&> (p).isLowPass()); }},
        {"midipatchbay",
         {},
         {{"mappings", "0,2,1,0,4,5,6,7,8,9,10,11,12,13,14,15,16"}},
         [] (Plugin& p)
         {
             // The list is indexed by source channel and holds the destination, with 0 for a
             // blocked channel. Here 1 and 2 are swapped, 3 is blocked, and the rest map to
             // themselves.
             const auto m = dynamic_cast<MidiPatchBayPlugin&> (p).getMapping();
             EXPECT_EQ (m[1], 2);
             EXPECT_EQ (m[2], 1);
             EXPECT_EQ (m[3], 0);
             EXPECT_EQ (m[16], 16);
         }},
        {"4osc",
         {"level", "attack", "decay", "sustain", "release", "filterFreq", "filterRes"},
         {{"osc1Wave", 1},
          {"osc2Wave", 3},
          {"osc3Wave", 4},
          {"osc4Wave", 2},
          {"osc1Tune", -12},
          {"osc2Tune", 7},
          {"osc3Tune", 0},
          {"osc4Tune", 12}},
         [] (Plugin& p)
         {
             auto& s = dynamic_cast<FourOscPlugin&> (p);
             // The getters count oscillators from 0 and the property names from 1, so getWave (1)
             // reads osc2Wave, which is 3, and getTune (3) reads osc4Tune, which is 12.
             EXPECT_EQ (s.getWave (1), 3);
             EXPECT_EQ (s.getWave (2), 4);
             EXPECT_EQ (s.getTune (0), -12);
             EXPECT_EQ (s.getTune (3), 12);
         }},
        {"airwindows_drive", {"drive", "highpass", "outlevel", "dry level", "wet level"}, {}, {}},
        {"airwindows_totape5", {"louder", "softer", "fatter", "flutter", "output", "dry level", "wet level"}, {}, {}},
        {"airwindows_deess", {"intense", "maxds", "freq", "dry level", "wet level"}, {}, {}},
    };
}
} // namespace

// Saves a plugin with altered values and loads it into a second edit, where nothing can be carried
// over except through the saved element. Values are then checked both in the state and through the
// typed getters.
TEST_F (EffectPluginTest, EachTypeHasItsParametersAndPropertiesAndTheyRoundTripThroughItsElement)
{
    const auto specs = typeSpecs();
    // A type added to effectTypes() without a row in the table fails here rather than going
    // untested.
    ASSERT_EQ ((int)specs.size(), effectTypes().size());

    for (const auto& spec : specs)
    {
        SCOPED_TRACE (spec.type);
        auto& edit = createEdit();
        auto plugin = create (edit, spec.type);
        ASSERT_NE (plugin, nullptr);

        juce::StringArray ids;

        for (auto* p : plugin->getAutomatableParameters())
            ids.add (p->paramID);

        // This comparison depends on order, and the check after reloading relies on that:
        // values[i] is matched to the i-th parameter of the reloaded plugin.
        EXPECT_EQ (ids, spec.params);

        juce::StringArray expectedProps, props;

        for (auto& [name, value] : spec.props)
            expectedProps.add (name);

        for (auto& name : plugin->getPropertyNames())
            props.add (name.toString());

        // Property order carries no meaning, so both lists are sorted before they are compared.
        expectedProps.sort (false);
        props.sort (false);
        EXPECT_EQ (props, expectedProps);

        // Every parameter a third of the way up its range, every property its value.
        std::vector<float> values;

        for (auto* p : plugin->getAutomatableParameters())
        {
            values.push_back (p->valueRange.convertFrom0to1 (0.3f));
            p->setParameter (values.back(), juce::sendNotification);
        }

        for (auto& [name, value] : spec.props)
            plugin->state.setProperty (name, value, &edit.getUndoManager());

        const auto xml = toXml (plugin->state);
        auto parsed = juce::ValueTree::fromXml (xml);
        ASSERT_TRUE (parsed.isValid());
        // Without its id the element goes into the other edit as a new plugin, not under the
        // identity of the first one.
        parsed.removeProperty (IDs::id, nullptr);

        auto& other = createEdit();
        auto track = addTrack (other);
        auto reloaded = track->pluginList.insertPlugin (parsed, 0);
        ASSERT_NE (reloaded, nullptr);
        ASSERT_EQ (reloaded->getPluginType(), juce::String (spec.type));
        const auto params = reloaded->getAutomatableParameters();

        for (int i = 0; i < params.size(); ++i)
            EXPECT_FLOAT_EQ (params[i]->getCurrentValue(), values[(size_t)i]) << params[i]->paramID;

        // Values come back from XML as text. The comparison still works because juce::var compares
        // across types, so "420" equals 420; whether the plugin converts them properly is left to
        // checkProps.
        for (auto& [name, value] : spec.props)
            EXPECT_EQ (reloaded->state[name], value) << name;

        if (spec.checkProps)
            spec.checkProps (*reloaded);
    }
}

// Feeds 0.2 s of full-level noise followed by 2.8 s of silence. Filters and feedback paths decay
// towards zero during the silence, which is where subnormal floats would appear and slow the
// processing down.
TEST_F (EffectPluginTest, EveryTypeStaysFiniteAndFreeOfDenormalsOnALoudBurstThenSilence)
{
    for (auto& type : effectTypes())
    {
        SCOPED_TRACE (type);
        auto& edit = createEdit();
        auto plugin = create (edit, type);
        ASSERT_NE (plugin, nullptr);

        if (type == "delay")
            setParam (*plugin, "feedback", 0.0f); // endless repeats

        auto input = noise (3.0, 1.0f, 11);
        input.clear ((int)(0.2 * rate), input.getNumSamples() - (int)(0.2 * rate));
        MidiMessageArray midi (16);
        addChord (midi);
        const auto out = processDirect (*plugin, input, &midi);
        int nonFinite = 0, subnormal = 0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const auto v = out.getSample (ch, i);
                nonFinite += std::isfinite (v) ? 0 : 1;
                subnormal += std::fpclassify (v) == FP_SUBNORMAL ? 1 : 0;
            }

        EXPECT_EQ (nonFinite, 0);
        EXPECT_EQ (subnormal, 0);
        // A wide limit that catches runaway gain or feedback; it says nothing about the right
        // level of any type.
        EXPECT_LT (out.getMagnitude (0, out.getNumSamples()), 8.0f);

        // A flat equaliser and the patch bay leave the audio as it is; every other type changes the sound.
        juce::AudioBuffer<float> difference (out);
        difference.addFrom (0, 0, input, 0, 0, input.getNumSamples(), -1.0f);
        const auto changed = difference.getMagnitude (0, 0, (int)(0.2 * rate));

        if (type == "4bandEq" || type == "midipatchbay")
            EXPECT_EQ (changed, 0.0f);
        else
            EXPECT_GT (changed, 1.0e-3f);
    }
}

// A pure 220 Hz tone has no energy at 660 Hz, so whatever is found there was added by the plugin.
// The demand rises with the drive: -45 dB is a barely present harmonic, while -15 dB is nearly a
// fifth of the fundamental.
TEST_F (EffectPluginTest, DriveAddsHarmonicsAndItsOutLevelBoundsThePeak)
{
    struct Case
    {
        float drive, outlevel;
        double minThirdDb; // the third harmonic against the fundamental
    };

    const Case cases[] = {{0.15f, 0.9f, -45.0}, {0.6f, 0.6f, -20.0}, {1.0f, 0.5f, -15.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("drive " + juce::String (c.drive));
        auto& edit = createEdit();
        auto plugin = create (edit, "airwindows_drive");
        setParam (*plugin, "drive", c.drive);
        setParam (*plugin, "outlevel", c.outlevel);
        const auto out = processDirect (*plugin, sine (220.0, 1.0, 0.5f));
        // The first 0.2 s are left out to let the plugin settle. The remaining 0.8 s hold whole
        // cycles of both tones, 176 and 528, so neither leaks into the other's reading.
        const auto first = amplitudeAt (out, 220.0, 0.2, 1.0), third = amplitudeAt (out, 660.0, 0.2, 1.0);
        EXPECT_GT (juce::Decibels::gainToDecibels (third / first), c.minThirdDb);
        // The peak may pass the out level by 15 percent, so 0.6 allows 0.69. The lower limit on
        // the next line keeps a silent output from passing.
        EXPECT_LE (out.getMagnitude (0, 0, out.getNumSamples()), c.outlevel * 1.15f);
        EXPECT_GT (out.getMagnitude (0, (int)(0.2 * rate), (int)(0.8 * rate)), c.outlevel * 0.3f);
    }

    // Dry only passes the input, delayed by the plugin's latency.
    auto& edit = createEdit();
    auto plugin = create (edit, "airwindows_drive");
    setParam (*plugin, "dry level", 1.0f);
    setParam (*plugin, "wet level", 0.0f);
    const auto input = sine (220.0, 0.5, 0.5f);
    const auto out = processDirect (*plugin, input);
    const auto latency = juce::roundToInt (plugin->getLatencySeconds() * rate);
    EXPECT_GT (latency, 0);
    // Sample 10000 of the input must come out `latency` samples later, which also ties the
    // reported latency to the real delay of the dry path.
    EXPECT_NEAR (out.getSample (0, 10000 + latency), input.getSample (0, 10000), 1.0e-6f);
}

TEST_F (EffectPluginTest, DeEsserTurnsDownTheSibilantBandNotTheLowTone)
{
    struct Case
    {
        double frequency;
        double minCutDb, maxCutDb;
    };

    // Default settings: threshold -18.6 dBFS, at most 12 dB.
    const Case cases[] = {{6000.0, 6.0, 12.5}, {300.0, 0.0, 0.2}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frequency) + " Hz");
        auto& edit = createEdit();
        auto plugin = create (edit, "airwindows_deess");
        const auto input = sine (c.frequency, 1.0, 0.5f);
        const auto out = processDirect (*plugin, input);
        // Input over output, so a positive figure is a reduction. The measurement starts at 0.3 s,
        // when the gain has settled.
        const auto cut = juce::Decibels::gainToDecibels (rmsBetween (input, 0.3, 1.0) / rmsBetween (out, 0.3, 1.0));
        EXPECT_GE (cut, c.minCutDb);
        EXPECT_LE (cut, c.maxCutDb);
    }

    // maxds 0 allows no reduction at all.
    auto& edit = createEdit();
    auto plugin = create (edit, "airwindows_deess");
    setParam (*plugin, "maxds", 0.0f);
    const auto input = sine (6000.0, 0.5, 0.5f);
    const auto out = processDirect (*plugin, input);
    EXPECT_NEAR (rmsBetween (out, 0.2, 0.5), rmsBetween (input, 0.2, 0.5), 1.0e-3);
}

TEST_F (EffectPluginTest, PatchBayRemapsAndBlocksChannelsAndFollowsUndo)
{
    auto& edit = createEdit();
    auto plugin = create (edit, "midipatchbay");
    auto* bay = dynamic_cast<MidiPatchBayPlugin*> (plugin.get());
    ASSERT_NE (bay, nullptr);
    // Both connections fall into one transaction, so the single undo() further down takes back the
    // two together.
    edit.getUndoManager().beginNewTransaction();
    bay->connect (1, 5);
    bay->connect (3, 0);

    // Runs four messages through the plugin with MIDI only and no audio buffer. The plugin
    // rewrites the list in place, so the result is read from the same array.
    auto run = [&]
    {
        MidiMessageArray midi (16);
        midi.addNoteOn (1, 60, 100, 0.0);
        midi.addController (2, 7, 90, 1.0);
        midi.addNoteOn (3, 62, 100, 2.0);
        const juce::uint8 clock = 0xf8;
        midi.addRaw (&clock, 1, 3.0);
        PluginRenderContext context;
        context.bufferForMidiMessages = &midi;
        context.bufferNumSamples = 64;
        bay->applyToBuffer (context);
        std::vector<std::pair<int, double>> result; // channel (0 for system) and time

        // Status bytes from 0xf0 up are system messages and have no channel; they are reported as
        // 0 to keep them apart from channels 1 to 16.
        for (const auto& e : midi)
            result.push_back ({e.data[0] >= 0xf0 ? 0 : e.getChannel(), e.sampleOffset});

        return result;
    };

    // Channel 1 comes out as 5, 2 is untouched, and the note on 3 is gone because its destination
    // is 0. The clock byte passes whatever the mapping. After the undo all four messages keep
    // their channels.
    EXPECT_EQ (run(), (std::vector<std::pair<int, double>>{{5, 0.0}, {2, 1.0}, {0, 3.0}}));
    edit.getUndoManager().undo();
    EXPECT_EQ (run(), (std::vector<std::pair<int, double>>{{1, 0.0}, {2, 1.0}, {3, 2.0}, {0, 3.0}}));
}

TEST_F (EffectPluginTest, ApplyToBufferAllocatesNothingAfterTheFirstBlock)
{
#ifndef ZELLBOX_HAS_ALLOCATION_COUNTER
    GTEST_SKIP() << "this test binary has no allocation counter";
#else
    for (auto& type : effectTypes())
    {
        SCOPED_TRACE (type);
        auto& edit = createEdit();
        auto plugin = create (edit, type);
        ASSERT_NE (plugin, nullptr);
        plugin->initialise ({rate, blockSize, 0.0});
        juce::AudioBuffer<float> buffer (2, blockSize);
        MidiMessageArray midi (64);
        const auto source = noise (1.0, 0.5f, 5);
        long long allocations = 0;

        for (int b = 0; b < 40; ++b)
        {
            // Parameter and property moves between blocks, on the message thread.
            if (b % 10 == 5)
            {
                for (auto* p : plugin->getAutomatableParameters())
                    p->setParameter (p->valueRange.convertFrom0to1 (b % 20 == 5 ? 0.7f : 0.2f), juce::sendNotification);

                for (auto& name : plugin->getPropertyNames())
                    if (name != IDs::mappings && name != IDs::mode)
                        plugin->state.setProperty (name, b % 20 == 5 ? 3 : 2, &edit.getUndoManager());
            }

            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, source, 0, (b * blockSize) % (source.getNumSamples() - blockSize), blockSize);

            midi.clear();
            midi.addNoteOn (1, 48 + b % 24, 100, 3.0);
            // (b + 12) % 24 is the note started 12 blocks earlier: block 12 releases note 48 from
            // block 0. Up to a dozen notes are thus held at once. In the first 12 blocks the
            // note-off is for a note that was never started, which must not allocate either.
            midi.addNoteOff (1, 48 + (b + 12) % 24, 100.0);

            PluginRenderContext context;
            context.destBuffer = &buffer;
            context.bufferStartSample = b % 3 == 0 ? 100 : 0; // split blocks too
            context.bufferNumSamples = blockSize - context.bufferStartSample;
            context.bufferForMidiMessages = &midi;
            context.isPlaying = true;

            // Created last, so that only what applyToBuffer allocates is counted and not the setup
            // above. The first block is left out of the sum because a plugin may still size its
            // buffers there.
            const ScopedAllocationCounter counter;
            plugin->applyToBuffer (context);

            if (b > 0)
                allocations += counter.getCount();
        }

        EXPECT_EQ (allocations, 0);
    }
#endif
}

} // namespace engine::test
