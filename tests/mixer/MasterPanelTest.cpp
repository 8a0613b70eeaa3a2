/*
 * Exercises the master panel against a real edit: menu answers, slot drags and fader moves go in
 * through the panel, and the edit's master plugin list, the volume plugin or an offline render
 * shows what came of them. The rack is rebuilt asynchronously after the list changes, so the rows
 * are read only after settling, whereas the list itself can be read at once. The channel strip is
 * several plugins in that list but a single row in the rack, which is why tests compare both
 * views. Toasts and the panel's open requests are recorded instead of shown.
 */
#include "mixer/MixerRackTestSupport.h"

#include "engine/plugins/EqualiserPlugin.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/TestVst3Support.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/MasterPanel.h"
#include "mixer/MixerIdentifiers.h"
#include "mixer/MixerRackRules.h"
#include "mixer/StripParts.h"
#include "timeline/BuiltInEffectMenu.h"

namespace
{
/** A master panel bound to the fixture's edit, 140 x 600, recording what it asks to open. */
struct MasterPanelTest : public mixertest::RackFixture
{
    MasterPanel panel{engine};
    int masterStripWindows = 0;

    MasterPanelTest()
    {
        panel.setSize (140, 600);
        panel.onOpenPlugin = [this] (engine::Plugin& p) { opened.add (p.getName()); };
        panel.onOpenMasterStrip = [this] { ++masterStripWindows; };
        // Bound last, when the size and both callbacks are in place.
        panel.setEdit (&edit);
    }

    // Unbinds the panel while the edit, a member of the base fixture, still exists.
    ~MasterPanelTest() override { panel.setEdit (nullptr); }

    engine::PluginList& master() { return edit.getMasterPluginList(); }

    /** Answers a fresh add menu with an id. */
    void choose (int id) { panel.handleAddMenuResult (panel.buildAddMenu(), id); }

    engine::Plugin::Ptr append (const juce::String& type)
    {
        // The index -1 puts the plugin at the end of the list.
        return master().insertPlugin (edit.getPluginCache().createNewPlugin (type, {}), -1);
    }

    /** The rack's rows as the panel shows them, after the pending rebuild. */
    juce::String rows()
    {
        // Without this the slots could still be those from before the last change to the list.
        settle();
        juce::StringArray names;
        for (auto* s : panel.getSlots())
            names.add (s->isMasterStrip ? juce::String ("Master Strip") : s->plugin->getName());
        return names.joinIntoString (",");
    }

    // Reads the list directly, so the parts of a strip appear one by one here, where rows() shows
    // them as one.
    juce::String masterTypes()
    {
        juce::StringArray types;
        for (auto* p : master().getPlugins())
            types.add (p->getPluginType());
        return types.joinIntoString (",");
    }
};

TEST_F (MasterPanelTest, TheMasterStripNeedsFivePlacesAndAFullMasterRefusesEffects)
{
    const auto limiterId = zell::builtInEffectMenu()[0].menuId;

    // Eleven effects and the strip's five make exactly 16, the most the master takes, so the strip
    // still goes in.
    while (master().size() < 11)
        append ("reverb");

    choose (zell::mixer::masterStripId);
    EXPECT_EQ (master().size(), 16);
    EXPECT_EQ (masterStripWindows, 1);
    EXPECT_EQ (rows().upToFirstOccurrenceOf (",", false, false), "Master Strip");

    // A seventeenth plugin is refused with a toast and the list stays as it was.
    choose (limiterId);
    EXPECT_EQ (master().size(), 16);
    EXPECT_TRUE (toasts().contains ("The master is full - remove an effect from it first."));

    // Removing the strip leaves 11 and the reverb makes 12; 12 + 5 = 17 is one too many. The strip
    // is refused whole, with none of its parts inserted and no window opened.
    zell::mixer::removeChannelStrip (master());
    append ("reverb");
    ASSERT_EQ (master().size(), 12);
    choose (zell::mixer::masterStripId);
    EXPECT_EQ (master().size(), 12);
    EXPECT_EQ (masterStripWindows, 1);
    EXPECT_TRUE (toasts().contains ("The master is too full for the Master Strip - remove an effect from it first."));

    // The menu offers the strip only while there is none.
    const auto hasStripItem = [this]
    {
        // A new menu is built on each call, since an earlier one keeps the entries it was built
        // with.
        for (const auto& e : panel.buildAddMenu().entries)
            if (e.id == zell::mixer::masterStripId)
                return true;
        return false;
    };
    EXPECT_TRUE (hasStripItem());
    zell::addChannelStrip (master(), 0);
    EXPECT_FALSE (hasStripItem());
}

TEST_F (MasterPanelTest, TheStripShowsFirstWhereverItsPartsStandAndGoesWhole)
{
    append ("reverb");
    // Added behind the reverb, yet its row is expected in front of it.
    zell::addChannelStrip (master(), -1);
    // A sixth marked plugin, as a strip of another version may carry.
    append ("delay")->state.setProperty (zell::IDs::zellChannelStrip, true, nullptr);
    EXPECT_EQ (rows(), "Master Strip,Reverb");

    // Removal goes by the mark and not by a fixed count of five, so the marked delay goes too and
    // only the reverb stays.
    panel.getSlots()[0]->handleMenuResult (1);
    EXPECT_EQ (masterTypes(), "reverb");
    EXPECT_EQ (rows(), "Reverb");
}

TEST_F (MasterPanelTest, DraggedSlotsMoveTheSameInstance)
{
    // A real external plugin is used because it has an instance and parameter values that a
    // removal and new creation would lose.
    const auto gainDescription = engine::test::addKnownTestPlugin (engine, "ZellTestGain");
    auto gain = master().insertPlugin (
        edit.getPluginCache().createNewPlugin (engine::ExternalPlugin::xmlTypeName, gainDescription), -1);
    auto* external = dynamic_cast<engine::ExternalPlugin*> (gain.get());
    ASSERT_NE (external, nullptr);
    // The instance is available only once loading has finished.
    external->finishLoading();
    ASSERT_NE (external->getAudioPluginInstance(), nullptr) << external->getLoadError();
    append ("reverb");
    append ("delay");
    ASSERT_EQ (rows(), "ZellTestGain,Reverb,Delay");

    auto* parameter = engine::test::findInstanceParameter (*external, "Gain");
    ASSERT_NE (parameter, nullptr);
    parameter->setValueNotifyingHost (0.75f);
    // Kept to compare after the drag: the same pointer and the value 0.75 show that the plugin was
    // moved and not created again.
    auto* instance = external->getAudioPluginInstance();

    // Onto the upper half of the third row: in front of it.
    const auto* third = panel.getSlots()[2];
    auto& content = dynamic_cast<MasterPanel::RackContent&> (*panel.getRackViewport().getViewedComponent());
    // The slots are fetched anew for every drop, because rows() lets the rebuild run in between.
    // Dropped in front of the delay, the gain ends between the reverb and the delay.
    panel.dropSlot (*panel.getSlots()[0], content.dropIndexAt (third->getY() + 3));
    EXPECT_EQ (rows(), "Reverb,ZellTestGain,Delay");
    EXPECT_EQ (external->getAudioPluginInstance(), instance);
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.75f);

    // Over the add button: to the end.
    panel.dropSlot (*panel.getSlots()[0], content.dropIndexAt (panel.getAddButton().getY() + 5));
    EXPECT_EQ (rows(), "ZellTestGain,Delay,Reverb");

    // Onto its own upper half: nothing moves.
    panel.dropSlot (*panel.getSlots()[0], content.dropIndexAt (panel.getSlots()[0]->getY() + 3));
    EXPECT_EQ (rows(), "ZellTestGain,Delay,Reverb");
}

TEST_F (MasterPanelTest, TheAnswerInsertsTheEffectTheMenuShowed)
{
    auto& known = engine.getPluginManager().knownPluginList;
    const auto gain = engine::test::addKnownTestPlugin (engine, "ZellTestGain");
    known.addType (mixertest::fakePlugin ("Big Synth", true, 7));
    // The position in the live list, or -1; menu ids are knownPluginFirstId plus this position at
    // the time the menu was built.
    const auto indexOf = [&known] (const juce::String& name)
    {
        const auto types = known.getTypes();
        for (int i = 0; i < types.size(); ++i)
            if (types.getReference (i).name == name)
                return i;
        return -1;
    };

    // The instrument is counted in the ids but not offered.
    const auto menu = panel.buildAddMenu();
    ASSERT_EQ (menu.knownPlugins.size(), 1u);
    const auto gainId = menu.knownPlugins.begin()->first;
    EXPECT_EQ (gainId, zell::mixer::knownPluginFirstId + indexOf ("ZellTestGain"));

    // A scan changes the list while the menu stands open: another entry now has that index.
    known.clear();
    known.addType (gain);
    known.addType (mixertest::fakePlugin ("Big Synth", true, 7));
    known.addType (mixertest::fakePlugin ("Scanned meanwhile", false, 9));
    // Guards the test's premise: if the plugin had kept its index, an answer looked up in the live
    // list would pass as well.
    ASSERT_NE (indexOf ("ZellTestGain"), gainId - zell::mixer::knownPluginFirstId);
    // The old menu is handed back with the id, so the answer is resolved by the descriptions
    // stored in it and not by the changed list.
    panel.handleAddMenuResult (menu, gainId);
    EXPECT_EQ (opened.joinIntoString (","), "ZellTestGain");
    EXPECT_EQ (rows(), "ZellTestGain");
}

TEST_F (MasterPanelTest, FaderPanAndPeakFollowTheMaster)
{
    auto* volume = edit.getMasterVolumePlugin();
    ASSERT_NE (volume, nullptr);

    panel.getFader().setValue (-6.0, juce::sendNotificationSync);
    EXPECT_NEAR (volume->getVolumeDb(), -6.0f, 0.01f);

    // Pan values very near the centre snap to exactly 0, from both sides, while 0.3 is stored as
    // it is.
    for (const auto [typed, stored] : {std::pair{0.004, 0.0f}, {-0.004, 0.0f}, {0.3, 0.3f}})
    {
        panel.getPan().setValue (typed, juce::sendNotificationSync);
        EXPECT_EQ (volume->panParam->getCurrentValue(), stored) << typed;
    }

    // An undone fader move shows on the next tick.
    edit.getUndoManager().beginNewTransaction();
    panel.getFader().setValue (-20.0, juce::sendNotificationSync);
    // A transaction begun before and after the move limits the undo to this one step, from -20
    // back to -6; otherwise it could take back the earlier moves too.
    edit.getUndoManager().beginNewTransaction();
    edit.getUndoManager().undo();
    ASSERT_NEAR (volume->getVolumeDb(), -6.0f, 0.01f);
    panel.refresh();
    EXPECT_NEAR (panel.getFader().getValue(), -6.0, 0.01);

    EXPECT_EQ (panel.getPeakButton().getButtonText(), "Peak  --");
}

TEST_F (MasterPanelTest, TheFaderTakesSixDecibelsAndABypassedStripLeavesTheMixAlone)
{
    auto track = addTrack (edit);
    addWaveClip (*track, makeSine ("master-sine", 1000.0, 1.0), 0.0, 1.0);
    auto render = [this] { return renderOffline (edit, {0.0, 1.0}); };
    const auto dry = render();
    panel.getFader().setValue (-6.0, juce::sendNotificationSync);
    const auto quieter = render();
    // Back to 0 dB, so that the renders below differ from the dry one only by the strip.
    panel.getFader().setValue (0.0, juce::sendNotificationSync);

    choose (zell::mixer::masterStripId);
    const auto parts = zell::findStripParts (master());
    ASSERT_NE (parts.eq, nullptr);
    // Pushes every equaliser parameter to 90 % of its range, so the running strip must change the
    // sound; otherwise a bypass that does nothing could pass.
    for (auto* p : parts.eq->getAutomatableParameters())
        p->setParameter (p->valueRange.convertFrom0to1 (0.9f), juce::sendNotification);
    const auto running = render();
    // The property only records the bypass; applyBypassState() carries it over to the plugins.
    parts.eq->state.setProperty (zell::IDs::zellStripBypassed, true, nullptr);
    parts.applyBypassState();
    const auto bypassed = render();

    // Prints the fader's change in dB from the RMS values without their first 4410 samples, then
    // whether the running and the bypassed strip equal the dry render sample for sample. The size
    // check is needed because two empty arrays also compare equal.
    const auto script = "import sys, numpy as np\n"
                        "d, q, r, b = (np.fromfile(f, dtype=np.float32) for f in sys.argv[1:5])\n"
                        "rms = lambda x: np.sqrt(np.mean(x[4410:] ** 2))\n"
                        "print(round(20 * np.log10(rms(q) / rms(d)), 2), np.array_equal(d, r), "
                        "d.size > 0 and np.array_equal(d, b))\n";
    juce::String out;
    ASSERT_EQ (engine::test::runPython (script,
                                        {writeRaw (dry, "dry").getFullPathName(),
                                         writeRaw (quieter, "quieter").getFullPathName(),
                                         writeRaw (running, "running").getFullPathName(),
                                         writeRaw (bypassed, "bypassed").getFullPathName()},
                                        out),
               0)
        << out;
    EXPECT_EQ (out.trim(), "-6.0 False True");
}

TEST (MasterPanelRules, PeakTextColourAndRackHeight)
{
    using namespace zell::mixer;

    struct Case
    {
        float db;
        const char* text;
        juce::uint32 colour;
    };

    // Values down at -60 and below show dashes. Red starts above 0 dB by value, so 0.04 is red
    // although it rounds to "+0.0".
    for (const auto& c : {Case{-100.0f, "Peak  --", 0xffeceef2}, Case{-60.0f, "Peak  --", 0xffeceef2},
                          Case{-6.0f, "Peak  -6.0", 0xffeceef2}, Case{0.04f, "Peak  +0.0", 0xffff2a2a},
                          Case{1.3f, "Peak  +1.3", 0xffff2a2a}})
    {
        EXPECT_EQ (peakText (c.db), c.text) << c.db;
        EXPECT_EQ (peakTextColour (c.db).getARGB(), c.colour) << c.db;
    }

    // Three rows get 104 px when 168 are available but only 54 of 100, where an empty rack takes
    // 29; even with 40 available, 10 px remain.
    EXPECT_EQ (masterRackHeight (3, 168), 104);
    EXPECT_EQ (masterRackHeight (3, 100), 54);
    EXPECT_EQ (masterRackHeight (0, 100), 29);
    EXPECT_EQ (masterRackHeight (3, 40), 10);
}
} // namespace
