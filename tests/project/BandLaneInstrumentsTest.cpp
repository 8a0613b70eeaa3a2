/*
 * Checks how the lanes of a band rig get plugin instruments in a player, and the text key that
 * tells one lane's sound from another's. A test edits a lane of the rig, calls load() and looks at
 * what the player then holds. An unchanged lane keeps its instance, a changed one gets a new
 * instance, and a lane set back to the default loses it. A lane that fails leaves its key in the
 * failed keys, and a second load with the same key adds no further message.
 */
#include "../engine/EngineTestSupport.h"
#include "../engine/plugins/TestVst3Support.h"

#include "project/BandLaneInstruments.h"
#include "riffmill/band/SongPreviewPlayer.h"

#include <gtest/gtest.h>

namespace
{
// Indexes into the rig's lanes, the player's lanes and the failed keys alike, so the three must
// keep the same order.
constexpr int pad = 0, bass = 1, guitar = 3, drums = 5;

BandLane vstLane (const juce::String& id, int program, const juce::String& state, const juce::String& name = {})
{
    BandLane lane;
    lane.kind = 2;
    lane.pluginId = id;
    lane.pluginProgram = program;
    lane.pluginState = state;
    lane.pluginName = name;
    return lane;
}

/** A band player, not started, on a headless engine that knows the test sine instrument. */
struct BandLaneInstrumentsTest : public ::testing::Test
{
    void load()
    {
        bandlanes::loadInto (player, engine, rig, failed, [this] (const juce::String& m) { told.add (m); });
    }

    // Members are built from top to bottom and destroyed in reverse: JUCE has to be up before the
    // engine, and the player has to go before the engine it refers to.
    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<engine::test::HeadlessBehaviour>()};
    const juce::PluginDescription sine = engine::test::addKnownTestPlugin (engine, "ZellTestSine");
    const juce::String sineId = sine.createIdentifierString();
    SongPreviewPlayer player{engine};
    BandRig rig;
    bandlanes::FailedKeys failed;
    juce::StringArray told;
};
} // namespace

TEST (BandLaneInstrumentKey, NamesThePluginItsProgramAndItsStateHash)
{
    const juce::String state ("c3RhdGU=");
    // A key joins identifier, program and state hash with "|". An empty state gives 0, so program
    // -1 without a state ends in "|-1|0". Without an identifier the key is empty, whatever the
    // program and state say.
    const struct
    {
        const char* what;
        BandLane lane;
        juce::String key;
    } cases[] = {
        {"General MIDI", BandLane(), {}},
        {"no identifier", vstLane ({}, 1, state), {}},
        {"a state", vstLane ("VST3-Sine-1", 2, state), "VST3-Sine-1|2|" + juce::String::toHexString (state.hashCode64())},
        {"no program, no state", vstLane ("VST3-Sine-1", -1, {}), "VST3-Sine-1|-1|0"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (bandlanes::instrumentKey (c.lane), c.key);
    }

    // Lower-case hex without leading zeros, of all 64 bits.
    const auto key = bandlanes::instrumentKey (vstLane ("id", 0, state));
    const auto hex = key.fromLastOccurrenceOf ("|", false, false);
    EXPECT_EQ (hex, hex.toLowerCase());
    EXPECT_EQ ((juce::uint64)hex.getHexValue64(), (juce::uint64)state.hashCode64());
    // This holds for a state whose hash isn't 0; a hash of 0 is itself written as "0", as in the
    // last case above.
    EXPECT_FALSE (hex.startsWith ("0"));

    // Another state is another sound.
    EXPECT_NE (bandlanes::instrumentKey (vstLane ("id", 0, "b3RoZXI=")), key);
}

TEST_F (BandLaneInstrumentsTest, AnUnchangedRigMakesNoSecondInstanceAndANewStateReplacesIt)
{
    rig.lanes[bass] = vstLane (sineId, 2, {}, "ZellTestSine");
    load();
    const auto* first = player.getLaneInstrument (bass);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (player.getLaneInstrumentKey (bass), bandlanes::instrumentKey (rig.lanes[bass]));
    EXPECT_EQ (player.getLaneInstrumentName (bass), "ZellTestSine");
    // The lane has no state here, so program 2 comes from its program number. The cast is needed
    // because JUCE declares getCurrentProgram as non-const.
    EXPECT_EQ (const_cast<juce::AudioProcessor*> (first)->getCurrentProgram(), 2);

    load();
    EXPECT_EQ (player.getLaneInstrument (bass), first) << "an unchanged lane was made again";

    // The sine keeps its program in its state: a state of program 1, as its window keeps it, over no program.
    juce::String error;
    auto saved = engine.getPluginManager().pluginFormatManager.createPluginInstance (sine, 48000.0, 512, error);
    ASSERT_NE (saved, nullptr) << error;
    saved->setCurrentProgram (1);
    juce::MemoryBlock state;
    saved->getStateInformation (state);
    saved = nullptr;
    rig.lanes[bass].pluginState = state.toBase64Encoding();
    // With no program named by the lane, the 1 read back below can only come from the state.
    rig.lanes[bass].pluginProgram = -1;
    load();
    const auto* second = player.getLaneInstrument (bass);
    ASSERT_NE (second, nullptr);
    // Only the addresses are compared; the first instrument may already be gone, so it must not be
    // dereferenced from here on.
    EXPECT_NE (second, first);
    EXPECT_EQ (const_cast<juce::AudioProcessor*> (second)->getCurrentProgram(), 1);

    // Back to General MIDI: the lane plays its SoundFont sound again.
    rig.lanes[bass] = BandLane();
    load();
    EXPECT_EQ (player.getLaneInstrument (bass), nullptr);
    EXPECT_TRUE (player.getLaneInstrumentKey (bass).isEmpty());
    EXPECT_TRUE (told.isEmpty()) << told.joinIntoString ("\n");
}

TEST_F (BandLaneInstrumentsTest, AMissingPluginIsToldOnceAndTheDrumsNeverGetOne)
{
    rig.lanes[guitar] = vstLane ("VST3-Gone-0-0", 0, {}, "Gone Guitar");
    rig.lanes[drums] = vstLane (sineId, 0, {}, "ZellTestSine");
    load();
    load();

    // Comparing the whole list proves two things: the second load stayed quiet about the guitar,
    // and the drum lane was passed over without a message although its plugin is known.
    EXPECT_EQ (told, juce::StringArray ("Gone Guitar didn't load for the Guitar lane, so it plays its GM sound in "
                                        "Riffmill."));
    EXPECT_EQ (failed[(size_t)guitar], bandlanes::instrumentKey (rig.lanes[guitar]));
    EXPECT_EQ (player.getLaneInstrument (guitar), nullptr);
    EXPECT_EQ (player.getLaneInstrument (drums), nullptr) << "the drum lane plays the SoundFont's kit";

    // Once the lane loads, its failure is forgotten.
    rig.lanes[guitar] = vstLane (sineId, 0, {}, "ZellTestSine");
    load();
    EXPECT_NE (player.getLaneInstrument (guitar), nullptr);
    EXPECT_TRUE (failed[(size_t)guitar].isEmpty());
    EXPECT_EQ (player.getLaneInstrument (pad), nullptr);
}
