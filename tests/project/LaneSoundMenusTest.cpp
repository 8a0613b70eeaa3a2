/*
 * Turns popup menus into lines of text and compares them with expected strings, then passes menu
 * result ids straight to the functions that change a BandLane. Small helpers make the inputs,
 * plugin descriptions and lanes built from lists of names, and read a lane's chain back as
 * comma-joined names. The tests share no changing state, since each builds its own lanes and
 * plugin lists. The ids tie the two halves together: those expected in the menu text are also the
 * ones handed to the result functions, so a new numbering has to be changed in both.
 */
#include "project/LaneSoundMenus.h"

#include <gtest/gtest.h>

// The lane's instrument and effects menus as the user sees them (a line per row) and what their results do to the
// rig lane, without a menu on screen.
namespace
{
/** A menu as lines: "[header]", "-" for a separator, "id text" (with " (off)" when disabled) and "text > a | b" for
    a sub-menu with its rows. */
juce::StringArray linesOf (const juce::PopupMenu& menu)
{
    juce::StringArray lines;

    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        const auto& item = items.getItem();

        // Separators and headers are picked out first, or they would fall through to the last
        // branch and print as an id with text. A sub-menu row prints its text and, by recursion,
        // its rows, but not its own id or whether it is enabled.
        if (item.isSeparator)
            lines.add ("-");
        else if (item.isSectionHeader)
            lines.add ("[" + item.text + "]");
        else if (item.subMenu != nullptr)
            lines.add (item.text + " > " + linesOf (*item.subMenu).joinIntoString (" | "));
        else
            lines.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)"));
    }

    return lines;
}

// The path and both uids come from the name, so the same name gives an equal description each
// time, while different names stay separate entries in a KnownPluginList.
juce::PluginDescription plugin (const juce::String& name, bool instrument)
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/plugins/" + name + ".vst3";
    d.uniqueId = d.deprecatedUid = name.hashCode();
    d.isInstrument = instrument;
    return d;
}

// The identifier is the name in lower case, so a test can tell which of the two a menu row shows:
// "Delay" is stored with the id "delay".
BandLane laneWith (const juce::StringArray& names)
{
    BandLane lane;

    for (const auto& name : names)
    {
        BandFxSlot slot;
        slot.pluginId = name.toLowerCase();
        slot.name = name;
        lane.fx.add (slot);
    }

    return lane;
}

// Compares by name, not by identifier, and gives an empty string for an empty chain.
juce::String chainOf (const BandLane& lane)
{
    juce::StringArray names;

    for (const auto& slot : lane.fx)
        names.add (slot.name);

    return names.joinIntoString (",");
}

// Ends without a comma or separator, because the cases put it last after a chain or continue it
// with the VST section.
const juce::String builtIns = "[Add built-in effect],1 Reverb,2 Compressor,3 Delay,4 EQ,5 Chorus";
} // namespace

TEST (LaneSoundMenus, TheKnownListIsSplitIntoInstrumentsAndEffectsInListOrder)
{
    juce::KnownPluginList list;

    // Added as B, Gain, A, the list holds A, Gain, B, and taking out the effect leaves A before B.
    for (const auto& d : {plugin ("Synth B", true), plugin ("Gain", false), plugin ("Synth A", true)})
        list.addType (d);

    juce::StringArray instruments, effects;

    for (const auto& d : lanemenus::knownPlugins (list, true))
        instruments.add (d.name);

    for (const auto& d : lanemenus::knownPlugins (list, false))
        effects.add (d.name);

    // (The list puts each new type first.)
    EXPECT_EQ (instruments.joinIntoString (","), "Synth A,Synth B");
    EXPECT_EQ (effects.joinIntoString (","), "Gain");
}

TEST (LaneSoundMenus, TheInstrumentMenuListsTheInstrumentsOrSaysThereAreNone)
{
    // With nothing to choose, the menu still has one row, disabled and with the id -1, which
    // chooseInstrument must refuse as well.
    EXPECT_EQ (linesOf (lanemenus::instrumentMenu ({})).joinIntoString (","),
               "-1 No VST instruments found - scan plugins first (off)");
    EXPECT_EQ (
        linesOf (lanemenus::instrumentMenu ({plugin ("Sine", true), plugin ("Band", true)})).joinIntoString (","),
        "1 Sine,2 Band");
}

// The same instrument keeps the lane's sound, another starts from its defaults; a result outside the list (a
// dismissed menu, or a list that changed) leaves the lane alone.
TEST (LaneSoundMenus, ChoosingAnInstrumentKeepsTheSoundOnlyForTheSameOne)
{
    const juce::Array<juce::PluginDescription> instruments{plugin ("Sine", true), plugin ("Band", true)};
    BandLane lane;
    lane.pluginState = "12.abc";
    lane.pluginProgram = 3;

    // 0 is what JUCE gives for a dismissed menu, -1 is the id of the "none found" row, and 3 is
    // one past the two instruments.
    for (const auto result : {0, -1, 3})
    {
        EXPECT_FALSE (lanemenus::chooseInstrument (lane, instruments, result)) << result;
        EXPECT_EQ (lane.kind, 0);
    }

    // Results count from 1, so 1 means instruments[0]. The lane has no plugin id yet, so Sine
    // counts as another instrument and the old state and program 3 are reset to empty and -1.
    ASSERT_TRUE (lanemenus::chooseInstrument (lane, instruments, 1));
    EXPECT_EQ (lane.kind, BandLane::vstInstrumentKind);
    EXPECT_EQ (lane.pluginId, instruments[0].createIdentifierString());
    EXPECT_EQ (lane.pluginName, "Sine");
    EXPECT_TRUE (lane.pluginState.isEmpty()) << "another instrument than the lane had";
    EXPECT_EQ (lane.pluginProgram, -1);

    // The lane now holds Sine, so choosing it again must leave these new values as they are.
    lane.pluginState = "4.kept";
    lane.pluginProgram = 2;
    ASSERT_TRUE (lanemenus::chooseInstrument (lane, instruments, 1));
    EXPECT_EQ (lane.pluginState, "4.kept");
    EXPECT_EQ (lane.pluginProgram, 2);

    ASSERT_TRUE (lanemenus::chooseInstrument (lane, instruments, 2));
    EXPECT_EQ (lane.pluginName, "Band");
    EXPECT_TRUE (lane.pluginState.isEmpty());
    EXPECT_EQ (lane.pluginProgram, -1);
}

TEST (LaneSoundMenus, TheEffectsMenuShowsTheChainAndWhatCanBeAdded)
{
    // Only the name is emptied; the slot keeps the id "delay", which the menu is expected to show
    // in its place.
    BandLane unnamed = laneWith ({"Reverb", "Delay"});
    unnamed.fx.getReference (1).name = {};

    struct Case
    {
        const char* name;
        BandLane lane;
        juce::Array<juce::PluginDescription> effects;
        juce::String lines;
    };

    // Row numbers count from 1 but ids from 0: Remove is 2000 plus the slot's index, Move up 3000
    // and Move down 4000, so "2. B" has 2001, 3001 and 4001. The first slot has no Move up, the
    // last no Move down, and a single slot only Remove. VST effects are 1000 plus their index in
    // the list.
    const Case cases[] = {
        {"no effects", {}, {}, builtIns},
        {"one effect",
         laneWith ({"EQ"}),
         {},
         "[Effects on this lane (in order)],1. EQ > 2000 Remove,9 Clear all effects,-," + builtIns},
        {"three effects",
         laneWith ({"A", "B", "C"}),
         {},
         "[Effects on this lane (in order)],1. A > 2000 Remove | 4000 Move down,"
         "2. B > 2001 Remove | 3001 Move up | 4001 Move down,3. C > 2002 Remove | 3002 Move up,9 Clear all effects,-," +
             builtIns},
        {"an empty name shows the identifier",
         unnamed,
         {},
         "[Effects on this lane (in order)],1. Reverb > 2000 Remove | 4000 Move down,2. delay > 2001 Remove | 3001 "
         "Move "
         "up,9 Clear all effects,-," +
             builtIns},
        {"VST3 effects known",
         {},
         {plugin ("Gain", false), plugin ("Echo", false)},
         builtIns + ",-,[Add VST effect],1000 Gain,1001 Echo"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (linesOf (lanemenus::effectsMenu (c.lane, c.effects)).joinIntoString (","), c.lines);
    }
}

TEST (LaneSoundMenus, EffectsResultsChangeTheChain)
{
    const juce::Array<juce::PluginDescription> effects{plugin ("Gain", false)};

    struct Case
    {
        const char* name;
        juce::StringArray chain;
        int result;
        juce::String after;
        // The expected return value of applyEffectsChoice.
        bool save;
    };

    // Every result but 0 returns true, even when the chain stays as it was. Ids past the end must
    // change nothing: 2005 means index 5 in a chain of one, and 1001 means index 1 in a list
    // holding only Gain.
    const Case cases[] = {
        {"move up the second of three", {"1", "2", "3"}, 3001, "2,1,3", true},
        {"move down the first", {"1", "2", "3"}, 4000, "2,1,3", true},
        {"move down the last: nothing", {"1", "2", "3"}, 4002, "1,2,3", true},
        {"move up the first: nothing", {"1", "2", "3"}, 3000, "1,2,3", true},
        {"remove the middle", {"1", "2", "3"}, 2001, "1,3", true},
        {"remove beyond the chain", {"1"}, 2005, "1", true},
        {"clear all", {"1", "2"}, 9, "", true},
        {"add a VST effect", {"1"}, 1000, "1,Gain", true},
        {"a VST effect no longer listed", {"1"}, 1001, "1", true},
        {"an unknown id", {"1"}, 77, "1", true},
        {"dismissed", {"1", "2"}, 0, "1,2", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh lane for each case, so no result builds on the one before.
        auto lane = laneWith (c.chain);
        EXPECT_EQ (lanemenus::applyEffectsChoice (lane, effects, c.result), c.save);
        EXPECT_EQ (chainOf (lane), c.after);
    }

    // EQ on an empty chain is stored as the engine's equaliser under its menu name, a new slot neither saved nor off.
    BandLane lane;
    ASSERT_TRUE (lanemenus::applyEffectsChoice (lane, effects, 4));
    ASSERT_EQ (lane.fx.size(), 1);
    EXPECT_EQ (lane.fx[0].pluginId, "4bandEq");
    EXPECT_EQ (lane.fx[0].name, "EQ");
    EXPECT_TRUE (lane.fx[0].stateXml.isEmpty());
    EXPECT_FALSE (lane.fx[0].bypassed);
    // Row 0 is the section header, so the first effect is row 1. Only its start is compared, as
    // its sub-menu rows follow on the same line.
    const auto shown = linesOf (lanemenus::effectsMenu (lane, {}));
    EXPECT_TRUE (shown[1].startsWith ("1. EQ > ")) << shown.joinIntoString (",");

    // A VST effect goes to the end of the chain, after the EQ, and is stored under its full
    // identifier string, unlike the short id of a built-in one.
    ASSERT_TRUE (lanemenus::applyEffectsChoice (lane, effects, 1000));
    EXPECT_EQ (lane.fx[1].pluginId, effects[0].createIdentifierString());
}
