/*
 * Checks how a channel strip is built, completed, found and bypassed inside a track's plugin list.
 * A strip is a run of ordinary plugins that carry a mark, so the same types may also sit unmarked
 * in the list, and many cases mix the two to show that only marked ones count. The tests build a
 * list, let the strip functions change it, and compare its layout or the plugins' switches. Bypass
 * takes two steps: a property is set on a plugin's state, then applyBypassState carries it to the
 * plugins.
 */
#include "plugins/OwnPluginTestSupport.h"

#include "engine/Identifiers.h"
#include "engine/model/AudioTrack.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "mixer/MixerIdentifiers.h"
#include "mixer/StripParts.h"
#include "plugins/GatePlugin.h"
#include "plugins/StripMeterPlugin.h"

namespace
{
struct StripPartsTest : public zell::test::OwnPluginFixture
{
    // Belongs to the fixture, so each test gets a fresh edit and undo history.
    engine::Edit& edit = createEdit();

    /** A track with no default plugins holding the given types in order. */
    engine::AudioTrack::Ptr trackWith (std::initializer_list<const char*> types)
    {
        auto track = edit.insertNewAudioTrack ({}, false);

        // Index -1 appends, which keeps the plugins in the order given.
        for (auto* type : types)
            track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin (type, {}), -1);

        return track;
    }

    /** The list's types, a strip part written with a leading '*'. */
    static std::vector<juce::String> layout (const engine::PluginList& list)
    {
        std::vector<juce::String> result;

        // A marked equaliser reads "*4bandEq" and a plain one "4bandEq", so one comparison covers
        // type, order and mark.
        for (auto* p : list.getPlugins())
            result.push_back ((zell::isChannelStripPlugin (*p) ? "*" : "") + p->getPluginType());

        return result;
    }
};

const std::vector<juce::String> stripTypes{"*volume", "*zellGate", "*4bandEq", "*compressor", "*zellStripMeter"};

TEST_F (StripPartsTest, AddsAWholeStripAtAnIndexOrAtTheEnd)
{
    struct Case
    {
        int index;
        std::vector<juce::String> expected;
    };

    // Index 2 puts the whole strip in front of "chorus", its parts in their fixed order; -1 puts
    // it after the last plugin, here even after the track's fader.
    const Case cases[] = {
        {2,
         {"reverb", "delay", "*volume", "*zellGate", "*4bandEq", "*compressor", "*zellStripMeter", "chorus", "volume"}},
        {-1,
         {"reverb", "delay", "chorus", "volume", "*volume", "*zellGate", "*4bandEq", "*compressor", "*zellStripMeter"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        auto track = trackWith ({"reverb", "delay", "chorus", "volume"});
        zell::addChannelStrip (track->pluginList, c.index);
        EXPECT_EQ (layout (track->pluginList), c.expected);

        const auto parts = zell::findStripParts (track->pluginList);
        EXPECT_TRUE (parts.volume != nullptr && parts.gate != nullptr && parts.eq != nullptr && parts.comp != nullptr &&
                     parts.meter != nullptr);
        // Checked only for a strip in front of the fader. The casts bring both pointers to the
        // same base type for the comparison.
        if (c.index >= 0)
            EXPECT_NE ((engine::Plugin*)parts.volume, (engine::Plugin*)track->getVolumePlugin())
                << "in front of the fader, the fader stays the track's own";
    }
}

TEST_F (StripPartsTest, CompletesAnOlderStripOnceAndLeavesOtherListsAlone)
{
    // The index is size() - 1 at each pass, so 0, 1 and 2: each part lands just before the fader
    // and after the one inserted earlier. The result is a strip without a gate or a meter.
    auto older = trackWith ({"volume"});
    for (auto* type : {"volume", "4bandEq", "compressor"})
        zell::insertStripPlugin (older->pluginList, type, older->pluginList.size() - 1);

    EXPECT_TRUE (zell::completeChannelStrip (older->pluginList));
    const std::vector<juce::String> completed{"*volume",     "*zellGate",       "*4bandEq",
                                              "*compressor", "*zellStripMeter", "volume"};
    EXPECT_EQ (layout (older->pluginList), completed);
    // The return value tells whether the list was changed, so a second call on a complete strip
    // gives false and adds no duplicates.
    EXPECT_FALSE (zell::completeChannelStrip (older->pluginList));
    EXPECT_EQ (layout (older->pluginList), completed);

    struct Case
    {
        const char* name;
        std::vector<const char*> marked;
    };

    // A strip needs both a marked equaliser and a marked compressor to be completed. The unmarked
    // pair already in each track must not stand in for a missing one.
    const Case untouched[] = {
        {"no strip", {}},
        {"no equaliser", {"volume", "compressor"}},
        {"no compressor", {"volume", "4bandEq"}},
    };

    for (const auto& c : untouched)
    {
        SCOPED_TRACE (c.name);
        auto track = trackWith ({"4bandEq", "compressor", "volume"}); // unmarked: not a strip
        for (auto* type : c.marked)
            zell::insertStripPlugin (track->pluginList, type, -1);

        const auto before = layout (track->pluginList);
        EXPECT_FALSE (zell::completeChannelStrip (track->pluginList));
        EXPECT_EQ (layout (track->pluginList), before);
    }
}

TEST_F (StripPartsTest, TheLastMarkedPluginOfAClassIsTheStripsAndCarriesTheBypass)
{
    auto track = trackWith ({});
    auto first = zell::insertStripPlugin (track->pluginList, "4bandEq", -1);
    auto second = zell::insertStripPlugin (track->pluginList, "4bandEq", -1);
    auto parts = zell::findStripParts (track->pluginList);
    EXPECT_EQ ((engine::Plugin*)parts.eq, second.get());

    EXPECT_FALSE (parts.isBypassed());
    // Set after the parts were found: isBypassed reads the plugin's state at each call, so the
    // same parts object sees the change.
    second->state.setProperty (zell::IDs::zellStripBypassed, true, nullptr);
    EXPECT_TRUE (parts.isBypassed());
    first->state.removeProperty (zell::IDs::zellStripBypassed, nullptr);
    EXPECT_TRUE (parts.isBypassed()) << "the earlier equaliser's state is not read";

    EXPECT_FALSE (zell::StripParts{}.isBypassed()) << "no equaliser reads as not bypassed";
    EXPECT_FALSE (zell::isStripSectionOn (nullptr));
    // The value decides, not the property's presence: a section marked off = false is on.
    second->state.setProperty (zell::IDs::zellStripSectionOff, false, nullptr);
    EXPECT_TRUE (zell::isStripSectionOn (second.get()));
}

// The marks are not undo steps, so neither are the switches they drive: one undo after a bypass must not leave the
// plugins running while the mark still says bypassed.
TEST_F (StripPartsTest, BypassFollowsTheMarksAndUndoLeavesThemAgreeing)
{
    auto track = trackWith ({"4bandEq", "volume"}); // an unmarked equaliser is never switched
    zell::addChannelStrip (track->pluginList, 1);
    auto* unmarked = track->pluginList[0];
    const auto parts = zell::findStripParts (track->pluginList);

    // The gate stays enabled and is bypassed through its own flag, while volume, equaliser and
    // compressor are switched by isEnabled. The meter and the unmarked equaliser must stay on in
    // every state.
    auto expectState = [&] (bool volume, bool gateBypassed, bool eq, bool comp)
    {
        EXPECT_EQ (parts.volume->isEnabled(), volume);
        EXPECT_TRUE (parts.gate->isEnabled());
        EXPECT_EQ (parts.gate->isGateBypassed(), gateBypassed);
        EXPECT_EQ (parts.eq->isEnabled(), eq);
        EXPECT_EQ (parts.comp->isEnabled(), comp);
        EXPECT_TRUE (parts.meter->isEnabled());
        EXPECT_TRUE (unmarked->isEnabled());
    };

    edit.getUndoManager().beginNewTransaction();
    // The compressor's own switch is turned off first, so that later steps can tell it apart from
    // the bypass of the whole strip.
    parts.comp->state.setProperty (zell::IDs::zellStripSectionOff, true, nullptr);
    parts.applyBypassState();
    expectState (true, false, true, false);

    auto* fader = track->getVolumePlugin();
    const auto faderDb = fader->getVolumeDb();
    // The fader move gets a transaction of its own, which makes it the newest undoable action
    // before the bypass.
    edit.getUndoManager().beginNewTransaction();
    fader->setVolumeDb (-6.0f);

    edit.getUndoManager().beginNewTransaction();
    parts.eq->state.setProperty (zell::IDs::zellStripBypassed, true, nullptr);
    parts.applyBypassState();
    {
        SCOPED_TRACE ("bypassed");
        expectState (false, true, false, false);
    }

    edit.getUndoManager().beginNewTransaction();
    // The bypass recorded nothing undoable, so this reverts the fader move. Had the switches been
    // recorded, they would come back on while the mark still said bypassed.
    edit.getUndoManager().undo();
    {
        SCOPED_TRACE ("one undo after the bypass");
        EXPECT_TRUE (parts.isBypassed());
        EXPECT_NEAR (fader->getVolumeDb(), faderDb, 1e-4f) << "the undo took back the fader move before the bypass";
        expectState (false, true, false, false);
    }

    // Only the bypass mark goes; the compressor's section mark remains, so applying the state
    // again brings back volume, gate and equaliser but not the compressor.
    parts.eq->state.removeProperty (zell::IDs::zellStripBypassed, nullptr);
    parts.applyBypassState();
    {
        SCOPED_TRACE ("back on: the compressor keeps its own switch");
        expectState (true, false, true, false);
        EXPECT_FALSE (parts.eq->state.hasProperty (zell::IDs::zellStripBypassed));
    }
}
} // namespace
