/*
 * Checks the mixer's text, pan and rename rules as plain functions, then a MixerPanel on an edit
 * built for each test. The fixture adds tracks, hands the edit to the panel with setEdit and
 * reaches the strips by track name. The tests act on a strip through its callbacks and controls
 * and then read the result from the track or its plugins. In the other direction, changes made to
 * the model are read from the controls after a call of tick(), which the tests make by hand.
 * Tracks moved on the edit itself need rebuildStrips() before positions in the row are used.
 */
#include "plugins/OwnPluginTestSupport.h"

#include "engine/model/AudioTrack.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "mixer/MixerChannelStrip.h"
#include "mixer/MixerIdentifiers.h"
#include "mixer/MixerStripRules.h"
#include "tracks/TakeTracks.h"

namespace
{
// The UTF-8 bytes of U+2192 and a space. They go through CharPointer_UTF8 because a juce::String
// made from a plain char pointer expects ASCII, and the space also ends the hex escape before it.
const juce::String arrow (juce::CharPointer_UTF8 ("\xe2\x86\x92 "));

TEST (MixerStripRules, RoutingSendsAutomationAndRenameTexts)
{
    // With the first argument true the bus name is dropped and only the MONO mark can remain.
    // Without a name or a mark the text is empty, with no arrow standing alone.
    EXPECT_EQ (zell::mixer::routingText (false, "Bus 1", true), "MONO " + arrow + "Bus 1");
    EXPECT_EQ (zell::mixer::routingText (false, "Bus 1", false), arrow + "Bus 1");
    EXPECT_EQ (zell::mixer::routingText (true, "Bus 1", true), "MONO");
    EXPECT_EQ (zell::mixer::routingText (false, {}, false), "");

    struct Case
    {
        const char* name;
        std::vector<zell::mixer::SendLine> sends;
        juce::String text, tooltip;
        bool anyActive;
    };

    // The text names the first heard send and counts the other heard ones, so three heard give "FX
    // 1 +2", while the two silent sends beside FX 2 add no count. With none heard it falls back to
    // the silent ones: FX 1 and FX 2 give "FX 1 +1". The send without a name is passed over
    // although it is on, so anyActive stays false there.
    const Case cases[] = {
        {"none", {}, "", "", false},
        {"one heard among silent ones",
         {{"FX 1", false}, {"FX 2", true}, {"FX 3", false}},
         arrow + "FX 2",
         "Sends to: FX 2.  Off: FX 1, FX 3",
         true},
        {"three heard",
         {{"FX 1", true}, {"FX 2", true}, {"FX 3", true}},
         arrow + "FX 1 +2",
         "Sends to: FX 1, FX 2, FX 3",
         true},
        {"all off", {{"", true}, {"FX 1", false}, {"FX 2", false}}, arrow + "FX 1 +1", "Off: FX 1, FX 2", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto summary = zell::mixer::summariseSends (c.sends);
        EXPECT_EQ (summary.text, c.text);
        EXPECT_EQ (summary.tooltip, c.tooltip);
        EXPECT_EQ (summary.anyActive, c.anyActive);
    }

    // The letter is taken before the mode steps on, so five rounds show the four modes and the
    // return to "read". A mode that is not known reads as R.
    juce::String mode = "read", letters;
    for (int i = 0; i < 5; ++i, mode = zell::mixer::nextAutomationMode (mode))
        letters << zell::mixer::automationLetter (mode);
    EXPECT_EQ (letters, "RTLWR");
    EXPECT_EQ (zell::mixer::automationLetter ("odd"), "R");

    // Names are compared after trimming: a blank one, or one equal to the present name, gives no
    // value, so there is nothing to rename. The limit of 64 counts characters, not bytes; 70 of
    // "ü" would be 140 bytes in UTF-8.
    EXPECT_FALSE (zell::mixer::renamedTrackName ("   ", "Bass").has_value());
    EXPECT_FALSE (zell::mixer::renamedTrackName (" Bass ", "Bass").has_value());
    EXPECT_EQ (zell::mixer::renamedTrackName (juce::String::repeatedString ("ü", 70), "Bass")->length(), 64);

    // The snap to the centre includes 0.005 itself on both sides; 0.0051 already passes unchanged.
    // Values beyond full left or right are held at -1 and 1.
    for (const auto pan : {0.005f, -0.005f, 0.004f})
        EXPECT_EQ (zell::mixer::snapPan (pan), 0.0f) << pan;
    EXPECT_FLOAT_EQ (zell::mixer::snapPan (0.0051f), 0.0051f);
    EXPECT_EQ (zell::mixer::snapPan (1.5f), 1.0f);
    EXPECT_EQ (zell::mixer::snapPan (-1.5f), -1.0f);
}

/** Outlives the engine, whose timers stop in its destructor. */
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

// The order of the bases matters: GuiFirst is built before the engine's fixture and destroyed
// after it. The panel is a member, so it goes before either of them.
struct MixerPanelTest : public GuiFirst, public zell::test::OwnPluginFixture
{
    engine::Edit& edit = createEdit();
    MixerPanel panel{engine};

    // The bounds expected below follow from this size. A fixed strip, for example, is 400 - 2 * 6
    // = 388 high.
    MixerPanelTest() { panel.setSize (1000, 400); }

    // Appends at the top level, behind the last audio track, so the order of the calls is the
    // order of the tracks.
    engine::AudioTrack& add (const juce::String& name)
    {
        auto track = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});
        track->setName (name);
        return *track;
    }

    /** A, B, a group bus, C and two FX channels. */
    void buildMixedEdit()
    {
        // The bus is made between B and C on purpose: the edit's order is A, B, Bus 1, C, FX 1, FX
        // 2, which differs from the order on screen. The panel gets the edit once the six tracks
        // are there.
        add ("A");
        add ("B");
        MixerPanel::createGroupBus (edit);
        add ("C");
        MixerPanel::createFxChannel (edit);
        MixerPanel::createFxChannel (edit);
        panel.setEdit (&edit);
    }

    // Goes by the present name, so a track that a test renames is no longer found under its old
    // one; null when no track matches.
    engine::AudioTrack* find (const juce::String& name) const
    {
        for (auto* t : edit.getAudioTracks())
            if (t->getName() == name)
                return t;

        return nullptr;
    }

    // The order in the edit, buses and FX channels included, not the order of the strips on
    // screen.
    juce::StringArray order() const
    {
        juce::StringArray names;
        for (auto* t : edit.getAudioTracks())
            names.add (t->getName());
        return names;
    }

    // Needs at least one strip, since a name without a match records a failure and returns the
    // first one to let the test go on. The reference holds until the next rebuild, so look the
    // strip up again after one.
    MixerPanel::ChannelStrip& stripOf (const juce::String& name)
    {
        for (auto* s : panel.getStrips())
            if (s->track->getName() == name)
                return *s;

        ADD_FAILURE() << "no strip for " << name;
        return *panel.getStrips().getFirst();
    }
};

TEST_F (MixerPanelTest, BusesAndReturnsStandAtTheRightAndNarrowTheRow)
{
    buildMixedEdit();
    ASSERT_EQ (panel.getStrips().size(), 6);

    for (auto* name : {"A", "B", "C"})
        EXPECT_EQ (stripOf (name).getParentComponent(), &panel.getStripHolder()) << name;

    struct Case
    {
        const char* name;
        int x;
    };

    // Strips are 116 wide and 4 apart, filling from the right edge inwards: 1000 - 6 - 116 = 878
    // for the bus, then 120 less for each FX channel, 758 and 638.
    for (const auto c : {Case{"Bus 1", 878}, Case{"FX 1", 758}, Case{"FX 2", 638}})
    {
        SCOPED_TRACE (c.name);
        auto& strip = stripOf (c.name);
        EXPECT_EQ (strip.getParentComponent(), &panel);
        EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (c.x, 6, 116, 388));
    }

    // The three fixed strips take 3 * 120 = 360 from the row's width. In the row, C is the third
    // strip, at 2 + 2 * 120 = 242, as the bus between B and C takes no place there.
    EXPECT_EQ (panel.getViewport().getWidth(), 992 - 360);
    EXPECT_EQ (stripOf ("C").getBounds(), juce::Rectangle<int> (242, 2, 116, panel.getStripHolder().getHeight() - 4));

    auto& strip = stripOf ("A");
    // The meter ends at 99 + 14 = 113, 3 short of the strip's edge at 116.
    EXPECT_EQ (strip.fader.getWidth(), 72);
    EXPECT_EQ (strip.meter.getBounds().getX(), 99);
    EXPECT_EQ (strip.meter.getWidth(), 14);
    EXPECT_EQ (strip.dbReadout.getWidth(), 68);
    EXPECT_EQ (strip.peakReadout.getWidth(), 44);
}

// Buses stand at the right, so they are no drop slots: a drop past the last ordinary strip lands behind it, not
// beside a bus lying between the tracks.
TEST_F (MixerPanelTest, ADroppedStripMovesItsTrackAmongTheRowOnly)
{
    struct Case
    {
        const char* moved;
        int x;
        std::vector<juce::String> expected;
    };

    // The row's strips start at 2, 122 and 242, so their centres are 60, 180 and 300. A at 250 is
    // past B's centre but short of C's and lands directly behind B, before the bus; C at 59 is
    // just short of A's centre and goes first. At 370 A is past the whole row and follows C, not
    // the FX channels.
    const Case cases[] = {
        {"A", 250, {"B", "A", "Bus 1", "C", "FX 1", "FX 2"}}, {"C", 59, {"C", "A", "B", "Bus 1", "FX 1", "FX 2"}},
        {"C", 0, {"C", "A", "B", "Bus 1", "FX 1", "FX 2"}},   {"A", 370, {"B", "Bus 1", "C", "A", "FX 1", "FX 2"}},
        {"B", 130, {"A", "B", "Bus 1", "C", "FX 1", "FX 2"}}, // its own slot: it stays behind A
    };

    buildMixedEdit();
    const auto original = order();
    int reorders = 0;
    panel.onTracksReordered = [&reorders] { ++reorders; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.moved) + " to " + juce::String (c.x));
        engine::Track* preceding = nullptr;

        // Puts the tracks back in their first order before each case: every track goes behind the
        // one placed before it, and the null at the start means the front.
        for (const auto& name : original)
        {
            edit.moveTrack (find (name), {nullptr, preceding});
            preceding = find (name);
        }

        // The moves above went to the edit directly, so the strips must be laid out anew before an
        // x can stand for a place among them.
        panel.rebuildStrips();
        panel.moveTrackToX (find (c.moved), c.x);
        EXPECT_EQ (order(), juce::StringArray (c.expected.data(), (int)c.expected.size()));
    }

    // One call for each of the five drops, the one onto its own slot included; the moves that
    // restore the order do not count.
    EXPECT_EQ (reorders, 5);
}

TEST_F (MixerPanelTest, AStripDragOfFivePixelsDropsAndLessIsAClick)
{
    buildMixedEdit();
    auto& strip = stripOf ("A");
    std::vector<int> moved, dropped;
    int clicks = 0;
    strip.onDragMoved = [&moved] (int x) { moved.push_back (x); };
    strip.onDropped = [&dropped] (int x) { dropped.push_back (x); };
    strip.onClicked = [&clicks] (juce::ModifierKeys) { ++clicks; };

    // The press position stays at x = 50 in each event, so the distance dragged is x - 50: 4 at 54
    // and 5 at 55.
    auto event = [&strip] (float x, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {x, 200.0f}, mods, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &strip, &strip, now, {50.0f, 200.0f}, now, 1, false);
    };

    strip.mouseDown (event (50.0f));
    strip.mouseDrag (event (54.0f));
    strip.mouseUp (event (54.0f));
    EXPECT_TRUE (moved.empty());
    EXPECT_EQ (clicks, 1);

    strip.mouseDown (event (50.0f));
    strip.mouseDrag (event (55.0f));
    strip.mouseDrag (event (80.0f));
    strip.mouseUp (event (80.0f));
    // Positions are reported in the row's coordinates: the strip's own x of 2 plus the pointer's x
    // within it. The drop repeats the last position and adds no click.
    EXPECT_EQ (moved, (std::vector<int>{2 + 55, 2 + 80}));
    EXPECT_EQ (dropped, std::vector<int>{2 + 80});
    EXPECT_EQ (clicks, 1);

    // The bus gets the same callback, so a drag started by its 40 pixels would add to moved.
    auto& bus = stripOf ("Bus 1");
    bus.onDragMoved = strip.onDragMoved;
    bus.mouseDown (event (50.0f));
    bus.mouseDrag (event (90.0f));
    EXPECT_EQ (moved.size(), 2u) << "a bus strip never starts a drag";
}

TEST_F (MixerPanelTest, OpeningTheMixerAddsNoUndoStepAndGivesMissingLevelPluginsQuietly)
{
    add ("A");
    // Adding the track is a change of its own, so the history and the changed flag are cleared
    // first; what shows up afterwards comes from the panel.
    edit.getUndoManager().clearUndoHistory();
    edit.resetChangedStatus();
    panel.setEdit (&edit);
    panel.tick();
    EXPECT_FALSE (edit.getUndoManager().canUndo());
    EXPECT_FALSE (edit.hasChangedSinceSaved());

    // A track with a volume plugin but no level meter. Setting the same edit again makes the panel
    // supply the meter at the end of the list, where it measures the signal behind the volume
    // plugin, and outside the undo history.
    auto bare = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()}, false);
    bare->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("volume", {}), -1);
    ASSERT_EQ (bare->getLevelMeterPlugin(), nullptr);
    edit.getUndoManager().clearUndoHistory();

    panel.setEdit (&edit);
    EXPECT_NE (bare->getLevelMeterPlugin(), nullptr);
    EXPECT_EQ (bare->pluginList.indexOf (bare->getLevelMeterPlugin()), bare->pluginList.size() - 1);
    EXPECT_FALSE (edit.getUndoManager().canUndo());
}

// A deleted track's strip lives until the next rebuild; it must not read the track any more.
TEST_F (MixerPanelTest, ADeletedFxChannelsStripIsNotPolledAgain)
{
    buildMixedEdit();
    auto& strip = stripOf ("FX 1");
    // The counted pointer keeps the track object alive after its deletion, so it can still be
    // renamed and asked for its mute state.
    const engine::AudioTrack::Ptr fx = strip.track;
    strip.meter.setLevels (-3.0f, -3.0f);
    edit.deleteTrack (fx.get());
    // A strip still reading the track would take over this name at the next tick. The level of -3
    // set above likewise makes the meter's fall to -60 visible.
    fx->setName ("Gone");

    panel.tick();
    EXPECT_EQ (strip.nameLabel.getText(), "FX 1");
    EXPECT_EQ (strip.meter.getLeftLevel(), -60.0f);

    // Stands for a user's click: the button's state changes first, then onClick runs and reads it.
    // Here the click must not reach the deleted track.
    strip.muteButton.setToggleState (true, juce::dontSendNotification);
    strip.muteButton.onClick();
    EXPECT_FALSE (fx->isMuted (false));
}

TEST_F (MixerPanelTest, AFaderDragAndAMuteClickAreOneUndoStepEach)
{
    buildMixedEdit();
    auto& strip = stripOf ("A");
    auto* volume = strip.track->getVolumePlugin();
    const auto before = volume->getVolumeDb();
    edit.getUndoManager().clearUndoHistory();

    // The start and end callbacks bracket the drag, so its three values become one undo step that
    // leads from -6 straight back to the level before it.
    strip.fader.onDragStart();
    for (const auto db : {-2.0, -4.0, -6.0})
        strip.fader.setValue (db, juce::sendNotificationSync);
    strip.fader.onDragEnd();
    EXPECT_NEAR (volume->getVolumeDb(), -6.0f, 1e-4f);
    EXPECT_NEAR (strip.lastFaderDb, -6.0f, 1e-4f);

    strip.muteButton.setToggleState (true, juce::dontSendNotification);
    strip.muteButton.onClick();
    EXPECT_TRUE (strip.track->isMuted (false));

    // Steps come back in reverse order: the first undo takes only the mute and leaves the fader at
    // -6, the second takes the whole drag.
    edit.getUndoManager().undo();
    EXPECT_FALSE (strip.track->isMuted (false));
    EXPECT_NEAR (volume->getVolumeDb(), -6.0f, 1e-4f);
    edit.getUndoManager().undo();
    EXPECT_NEAR (volume->getVolumeDb(), before, 1e-4f);
    EXPECT_FALSE (edit.getUndoManager().canUndo());

    panel.tick();
    EXPECT_NEAR (strip.fader.getValue(), before, 1e-3) << "the refresh follows the undo";
}

TEST_F (MixerPanelTest, FaderLawReadoutTypingAndPan)
{
    buildMixedEdit();
    auto& strip = stripOf ("A");
    auto* volume = strip.track->getVolumePlugin();

    // Parameter 0 is silence. The fader can only rest at its lower end of -60, so the readout is
    // what tells silence from a real -60 dB.
    volume->volParam->setParameter (0.0f, juce::sendNotification);
    panel.tick();
    EXPECT_EQ (strip.fader.getValue(), -60.0);
    EXPECT_EQ (strip.dbReadout.getText(), "-inf");

    strip.dbReadout.setText ("-6", juce::sendNotificationSync);
    // The parameter is a fader position, not a gain: exp((dB - 6) / 20), with +6 dB at position 1.
    // For -6 that is exp(-0.6), about 0.549.
    EXPECT_NEAR (volume->volParam->getCurrentValue(), std::exp (-0.6f), 1e-6f);

    strip.panSlider.setValue (0.004, juce::sendNotificationSync);
    EXPECT_EQ (volume->panParam->getCurrentValue(), 0.0f);
    strip.panSlider.setValue (-0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (volume->panParam->getCurrentValue(), -0.5f);
    volume->panParam->setParameter (0.25f, juce::sendNotification);
    panel.tick();
    EXPECT_FLOAT_EQ ((float)strip.panSlider.getValue(), 0.25f);
}

TEST_F (MixerPanelTest, SoloingAMutedTrackUnmutesItAndItsTakes)
{
    auto& source = add ("Vox");
    auto& take = add ("Vox (take 1)");
    zell::markAsTakeOf (take, source);
    panel.setEdit (&edit);
    auto& strip = stripOf ("Vox");

    strip.muteButton.setToggleState (true, juce::dontSendNotification);
    strip.muteButton.onClick();
    ASSERT_TRUE (source.isMuted (false));
    ASSERT_TRUE (take.isMuted (false));

    // Solo has to lift the mute from the take as well, since muting the source had muted both. The
    // mute button follows at once, without a tick.
    strip.soloButton.setToggleState (true, juce::dontSendNotification);
    strip.soloButton.onClick();
    EXPECT_TRUE (source.isSolo (false));
    EXPECT_FALSE (source.isMuted (false));
    EXPECT_FALSE (take.isMuted (false));
    EXPECT_FALSE (strip.muteButton.getToggleState());
}

TEST_F (MixerPanelTest, RenameCutsTo64AndNamesAnFxChannelsBus)
{
    buildMixedEdit();
    auto& a = stripOf ("A");
    a.applyRename (juce::String::repeatedString ("x", 70));
    EXPECT_EQ (a.track->getName(), juce::String::repeatedString ("x", 64));

    auto& fx = stripOf ("FX 1");
    fx.applyRename ("  Verb ");
    EXPECT_EQ (fx.track->getName(), "Verb");
    // The FX channel's name is also its aux bus's name, so both change, trimmed. Bus 1 belongs to
    // the second FX channel and keeps its own name.
    EXPECT_EQ (edit.getAuxBusName (0), "Verb");
    EXPECT_EQ (edit.getAuxBusName (1), "FX 2");
}

TEST_F (MixerPanelTest, SelectionHighlightAndTheBackgroundMenu)
{
    buildMixedEdit();
    // A null entry is passed over. The bus is highlighted but left out of getSelectedTracks(),
    // which therefore gives A alone.
    panel.setSelectedTracks ({find ("A"), nullptr, find ("Bus 1")});
    EXPECT_TRUE (stripOf ("A").selected);
    EXPECT_TRUE (stripOf ("Bus 1").selected);
    EXPECT_FALSE (stripOf ("B").selected);
    EXPECT_EQ (panel.getSelectedTracks(), juce::Array<engine::AudioTrack*> ({find ("A")}));

    panel.rebuildStrips();
    EXPECT_TRUE (stripOf ("A").selected) << "a rebuild keeps the highlight";

    // Gives an item's text and whether it is enabled; an id that is not in the menu reads as an
    // empty, disabled item.
    auto itemText = [] (const juce::PopupMenu& menu, int id)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == id)
                return std::make_pair (it.getItem().text, it.getItem().isEnabled);

        return std::make_pair (juce::String(), false);
    };

    EXPECT_EQ (itemText (MixerPanel::makeBackgroundMenu (1), 3),
               std::make_pair (juce::String ("New group bus from the 1 selected track"), true));
    EXPECT_EQ (itemText (MixerPanel::makeBackgroundMenu (3), 3),
               std::make_pair (juce::String ("New group bus from the 3 selected tracks"), true));
    EXPECT_FALSE (itemText (MixerPanel::makeBackgroundMenu (0), 3).second);

    int reorders = 0;
    panel.onTracksReordered = [&reorders] { ++reorders; };
    // Only A is routed into the new bus, as the selected Bus 1 is no ordinary track. The bus adds
    // a seventh strip and is reported as one reorder.
    panel.newGroupBusFromSelection();
    EXPECT_EQ (reorders, 1);
    ASSERT_NE (find ("Bus 2"), nullptr);
    EXPECT_EQ (find ("A")->getOutput().getDestinationTrack(), find ("Bus 2"));
    EXPECT_EQ (panel.getStrips().size(), 7);

    panel.tick();
    EXPECT_EQ (stripOf ("A").routingLabel.getText(), arrow + "Bus 2");

    // Deleting the bus must leave no track pointing at it: A's output has no destination track
    // afterwards.
    stripOf ("Bus 2").deleteGroupBus();
    EXPECT_EQ (find ("A")->getOutput().getDestinationTrack(), nullptr);
}
} // namespace
