/*
 * Drives the live performance screen on a real Riffmill panel that has no window. The fixture
 * clears the settings and scratch files, builds the panel, builds the screen on it and fills the
 * screen's hooks from the panel's section rows. State is checked in both directions: a test
 * changes the panel, its song or a settings key and calls refresh to see the screen follow, or it
 * works one of the screen's controls and looks at the panel, the settings and the recorded calls.
 * A refresh needs the screen to have a parent, so tests call addToPanel first. Button clicks
 * arrive through the message loop, so settle has to run before their effect is checked.
 */
#include "app/NotAvailable.h"
#include "app/Settings.h"
#include "app/Toast.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/PerformPanel.h"
#include "riffmill/ui/PerformRules.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

#include "../engine/RenderTestSongs.h"
#include "../model/ModelTestHost.h"

#include <gtest/gtest.h>

namespace
{
using rendertest::section;

/** The Perform screen on a windowless Riffmill panel, its part hooks filled from the panel's rows as the program
    fills them, and the panel hooks it calls writing down what they are asked. */
class PerformPanelTest : public ::testing::Test
{
protected:
    PerformPanelTest()
    {
        // The settings the screen reads and writes start at their defaults.
        zell::settings::settingsFile().deleteFile();
        // Both files go before the panel is constructed, so nothing an earlier test stored can
        // carry over.
        riffmill::scratchSketchFile().deleteFile();
        panel = std::make_unique<RiffmillNativePanel>();
        panel->previewCallAfter = [this] (int, std::function<void()>) { calls.add ("re-preview"); };
        panel->setSize (1000, 800);
        // The screen is built on a reference to the panel, so the panel has to exist first and
        // outlive it.
        perform = std::make_unique<PerformPanel> (*panel);
        perform->getPartNames = [this]
        {
            // The count lets a test prove that a refresh ran, or that it did not, even when
            // nothing visible changes.
            ++partQueries;
            juce::Array<riffmill::Section> sections;

            // Read from the rows and not from the song, so a test can edit row->section directly
            // and have the next refresh see it.
            for (auto* row : panel->getSectionRows())
                sections.add (row->section);

            return riffmill::performPartNames (sections);
        };
        perform->getPartLengths = [this]
        {
            juce::Array<riffmill::Section> sections;

            for (auto* row : panel->getSectionRows())
                sections.add (row->section);

            return riffmill::performPartLengths (sections);
        };
        // Part 0 is the whole song and part 1 the first section, so the row index moves up by one:
        // row 2 is part 3, and an index of -1 becomes the whole song.
        perform->getCurrentPart = [this] { return panel->currentPartIndex() + 1; };
        perform->onPlayPart = [this] (int index) { calls.add ("play part " + juce::String (index)); };
        perform->onBack = [this] { calls.add ("back"); };
        // Four sections give five blocks, the Song block included. Verse has two chords and the
        // others one.
        show (rendertest::songOf ({section ("Verse", {"C", "F"}), section ("Chorus", {"G"}), section ("Bridge", {"A"}),
                                   section ("Outro", {"C"})}));
    }

    ~PerformPanelTest() override
    {
        // The screen goes before the panel it refers to. The files go last, so whatever was
        // written while the objects were torn down goes with them.
        perform.reset();
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
        riffmill::scratchSketchFile().deleteFile();
        zell::settings::settingsFile().deleteFile();
    }

    void show (const riffmill::Song& song)
    {
        // Setting the song alone leaves the old rows in place, and the part hooks read the rows.
        // The screen is not refreshed here; a test that has already added it must call refresh
        // itself.
        panel->getState().song = song;
        panel->rebuildFromSong();
    }

    /** Adds the screen to the panel as the program does. */
    void addToPanel()
    {
        // addChildComponent leaves the screen hidden, so a test that needs it showing calls
        // setVisible itself. The refresh comes last because it does nothing until there is a
        // parent.
        panel->addChildComponent (*perform);
        perform->setBounds (panel->getLocalBounds());
        perform->refresh();
    }

    // Runs the message loop for the given time, which is what delivers the clicks queued by
    // triggerClick and lets timers fire.
    static void settle (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    static juce::Colour face (const juce::Button& button)
    {
        return button.findColour (juce::TextButton::buttonColourId);
    }

    static juce::StringArray itemsOf (const juce::ComboBox& box)
    {
        juce::StringArray items;

        // Goes by position and not by id, so the result is the list in the order the user sees it.
        for (int i = 0; i < box.getNumItems(); ++i)
            items.add (box.getItemText (i));

        return items;
    }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
    std::unique_ptr<PerformPanel> perform;
    juce::StringArray calls;
    int partQueries = 0;
};
} // namespace

TEST_F (PerformPanelTest, WithoutAParentARefreshChangesNothing)
{
    // Set without notification, so the panel's own handler stays out of it and only a refresh
    // could carry the value to the screen.
    panel->getLiveChordsButton().setToggleState (true, juce::dontSendNotification);
    perform->refresh();

    // No query at all means the refresh returned before it reached the hooks, not merely that it
    // dropped their answers.
    EXPECT_EQ (partQueries, 0);
    EXPECT_FALSE (perform->getLiveChordsButton().getToggleState());
    EXPECT_TRUE (perform->getPartBlocks().isEmpty());
    EXPECT_EQ (perform->getCapoBox().getNumItems(), 0);
    EXPECT_EQ (perform->getComponentID(), "perform");
    EXPECT_FALSE (panel->isPerformShowing());

    addToPanel();
    perform->setVisible (true);
    EXPECT_TRUE (panel->isPerformShowing());
    // The toggle was set while the screen had no parent; the refresh in addToPanel is the one that
    // picks it up.
    EXPECT_TRUE (perform->getLiveChordsButton().getToggleState());
}

TEST_F (PerformPanelTest, RefreshReadsThePanelsControlsSettingsAndHooksBack)
{
    panel->getFreeRunButton().setToggleState (true, juce::dontSendNotification);
    panel->getMomentaryButton().setToggleState (true, juce::dontSendNotification);
    panel->getSplitBox().setSelectedId (3, juce::dontSendNotification);
    panel->getLeadBox().setSelectedId (5, juce::dontSendNotification);
    panel->getMuteButtons()[5]->setToggleState (true, juce::dontSendNotification);
    // The song holds the capo number itself, while the box's ids start at 1 because JUCE reserves
    // 0 for no selection. Capo 2 is therefore expected as id 3.
    panel->getState().song.capo = 2;
    // The record mode is stored as a number counted from zero, so 1.0 selects the second item.
    zell::settings::setDouble ("perfRecordMode", 1.0);
    zell::settings::setBool ("liveChordSlashBass", true);
    // The hooks capture these by reference, so flipping them later is enough to change what the
    // next refresh reads.
    bool armed = true, recording = true;
    panel->isIntroArmed = [&armed] { return armed; };
    panel->isTakeRecording = [&recording] { return recording; };
    addToPanel();

    EXPECT_TRUE (perform->getFreeRunButton().getToggleState());
    EXPECT_TRUE (perform->getMomentaryButton().getToggleState());
    // With free run on, the on-bar button has to read off.
    EXPECT_FALSE (perform->getOnBarButton().getToggleState());
    EXPECT_EQ (perform->getSplitBox().getSelectedId(), 3);
    EXPECT_EQ (perform->getLeadBox().getSelectedId(), 5);
    EXPECT_EQ (perform->getCapoBox().getSelectedId(), 3);
    EXPECT_EQ (perform->getRecordModeBox().getText(), "Rec: MIDI");
    EXPECT_EQ (perform->getBassBox().getText(), "Bass: lowest key");
    EXPECT_TRUE (perform->getMuteButtons()[5]->getToggleState());
    EXPECT_FALSE (perform->getMuteButtons()[0]->getToggleState());
    EXPECT_EQ (perform->getIntroButton().getButtonText(), "INTRO ARMED");
    EXPECT_EQ (face (perform->getIntroButton()), juce::Colour (0xfff2c14eu));
    EXPECT_EQ (perform->getRecordButton().getButtonText(), "STOP REC");
    EXPECT_EQ (face (perform->getRecordButton()), juce::Colour (0xffe04848u));

    // Both texts and both colours must return to their resting values, so a refresh has to set
    // them in the off case as well as the on case.
    armed = recording = false;
    perform->refresh();
    EXPECT_EQ (perform->getIntroButton().getButtonText(), "INTRO");
    EXPECT_EQ (face (perform->getIntroButton()), juce::Colour (0xff70b070u));
    EXPECT_EQ (perform->getRecordButton().getButtonText(), "Record");
    EXPECT_EQ (face (perform->getRecordButton()), juce::Colour (0xff8a3a3au));
}

TEST_F (PerformPanelTest, TheCapoListNamesTheKeysTheBandPlaysIn)
{
    addToPanel();
    // Counts up in semitones from C: capo 5 lands on F. Eight items cover no capo up to capo 7.
    EXPECT_EQ (itemsOf (perform->getCapoBox()),
               juce::StringArray ({"No capo", "Capo 1 = C#", "Capo 2 = D", "Capo 3 = D#", "Capo 4 = E", "Capo 5 = F",
                                   "Capo 6 = F#", "Capo 7 = G"}));

    auto song = panel->getState().song;
    song.key = "A";
    show (song);
    // The names depend on the song's key, so the list has to be filled again on refresh. A plus
    // two semitones is B.
    perform->refresh();
    EXPECT_EQ (perform->getCapoBox().getItemText (2), "Capo 2 = B");

    // A key text that is no note name counts from C.
    song.key = "Bb";
    show (song);
    perform->refresh();
    // Had Bb been understood, capo 1 would read B. The C# shows the count starting from C instead.
    EXPECT_EQ (perform->getCapoBox().getItemText (1), "Capo 1 = C#");
    EXPECT_EQ (perform->getCapoBox().getItemText (7), "Capo 7 = G");
}

TEST_F (PerformPanelTest, PartBlocksAreColouredByKindAndSongModeLightsThePlayingSection)
{
    auto song = panel->getState().song;
    const juce::StringArray names{"Chorus 2", "HOOK", "Pre-Verse", "Prelude", "Middle 8", "Solo"};
    song.sections.clear();

    for (const auto& name : names)
        song.sections.add (section (name.toRawUTF8(), {"C"}));

    show (song);
    addToPanel();
    const auto& blocks = perform->getPartBlocks();
    // Six sections and the Song block in front. The assertion stops the test here, since the lines
    // below index the blocks directly.
    ASSERT_EQ (blocks.size(), 7);
    EXPECT_EQ (blocks[0]->getButtonText(), "Song");
    EXPECT_EQ (face (*blocks[0]), juce::Colour (0xff1abc9cu)) << "the whole song is the chosen part";

    // Block 0 is the whole song, so block j belongs to names[j - 1].
    for (int j = 1; j < blocks.size(); ++j)
        EXPECT_EQ (face (*blocks[j]), riffmill::partKindColour (riffmill::partKindOf (names[j - 1]))) << names[j - 1];

    // The loop takes its expected colours from the same rules the program uses, so a wrong colour
    // there would still pass. These literal values pin some of them down.
    EXPECT_EQ (face (*blocks[1]), juce::Colour (0xff3f4d6bu));
    EXPECT_EQ (face (*blocks[3]), juce::Colour (0xff3a5f52u));
    EXPECT_EQ (face (*blocks[4]), juce::Colour (0xff6b5a35u));

    // Song Mode in the third section lights block 3, whatever part was chosen.
    bool songMode = true;
    panel->isSongModePlaying = [&songMode] { return songMode; };
    // Rows count from 0 and blocks have Song in front, so lit row 2 is block 3.
    panel->getPreviewState().litRow = 2;
    perform->refresh();
    EXPECT_EQ (face (*blocks[3]), juce::Colour (0xff7ad090u));
    // The lit block's text turns black as well; both colours have to be put back when it goes
    // dark.
    EXPECT_EQ (blocks[3]->findColour (juce::TextButton::textColourOffId), juce::Colour (0xff000000u));
    EXPECT_EQ (face (*blocks[0]), juce::Colour (0xff3b414du));
    EXPECT_EQ (perform->getSongButton().getButtonText(), "SONG PLAYING  (tap to stop)");
    EXPECT_EQ (face (perform->getSongButton()), juce::Colour (0xff7ad090u));

    songMode = false;
    // litRow still says 2, so this also shows that the lit row counts only while Song Mode plays.
    perform->refresh();
    EXPECT_EQ (face (*blocks[0]), juce::Colour (0xff1abc9cu));
    EXPECT_EQ (blocks[3]->findColour (juce::TextButton::textColourOffId), juce::Colour (0xffeceef2u));
    EXPECT_EQ (perform->getSongButton().getButtonText(), "SONG  (play whole song, hands-free)");

    // A block's click plays its part.
    blocks[2]->triggerClick();
    settle (30);
    EXPECT_TRUE (calls.contains ("play part 2")) << calls.joinIntoString (", ");
}

TEST_F (PerformPanelTest, ARenameRebuildsTheBlocksALengthChangeOnlyLaysThemOut)
{
    addToPanel();
    // Kept only to compare identity. A rebuild may delete the block, so the pointer is not used
    // after the rename below.
    const auto* first = perform->getPartBlocks()[1];
    const auto width = first->getWidth();
    auto layouts = perform->getLayoutCount();

    perform->refresh();
    EXPECT_EQ (perform->getLayoutCount(), layouts) << "nothing changed, nothing laid out";

    // The first row's section goes from two chords to three. The song in the panel's state is left
    // alone, because the length hook reads the row.
    panel->getSectionRows()[0]->section.chords.add (panel->getSectionRows()[0]->section.chords[0]);
    perform->refresh();
    EXPECT_EQ (perform->getPartBlocks()[1], first) << "the same blocks";
    EXPECT_EQ (perform->getLayoutCount(), layouts + 1);
    EXPECT_GT (perform->getPartBlocks()[1]->getWidth(), width);

    layouts = perform->getLayoutCount();
    // The second row is block 2. A changed name needs new blocks, yet the layout count may still
    // go up by only one.
    panel->getSectionRows()[1]->section.id = "Hook";
    perform->refresh();
    EXPECT_EQ (perform->getPartBlocks()[2]->getButtonText(), "Hook");
    EXPECT_EQ (perform->getLayoutCount(), layouts + 1);

    // Blocks go where the layout puts them.
    const auto layout = perform->currentLayout();
    // Sizes are compared first so that the loop cannot index past the layout's blocks.
    ASSERT_EQ ((int)layout.blocks.size(), perform->getPartBlocks().size());

    for (int j = 0; j < perform->getPartBlocks().size(); ++j)
        EXPECT_EQ (perform->getPartBlocks()[j]->getBounds(), layout.blocks[(size_t)j]);
}

TEST_F (PerformPanelTest, AControlWhoseHookIsEmptySaysSoUntilItIsFilled)
{
    addToPanel();
    auto& panic = perform->getPanicButton();
    const juce::String own = "Silence stuck notes now - the band, your lead sound, a held sustain and the project's "
                             "instruments. The band keeps playing; use Stop to stop it. Can be put on a pad or "
                             "footswitch (Pad Mapping).";
    EXPECT_FALSE (panic.isEnabled());
    // The note is appended to the control's own tooltip, so the full text has to survive for the
    // time when the hook is filled.
    EXPECT_EQ (panic.getTooltip(), own + " (not available yet)");
    EXPECT_FALSE (perform->getSplitBox().isEnabled());
    EXPECT_TRUE (perform->getSplitBox().getTooltip().endsWith ("(not available yet)"));
    EXPECT_FALSE (perform->getMuteButtons()[0]->isEnabled());
    // These stay usable with no panel hook filled. Back goes by the screen's own onBack, which the
    // fixture sets.
    EXPECT_TRUE (perform->getBackButton().isEnabled());
    EXPECT_TRUE (perform->getCapoBox().isEnabled());
    EXPECT_TRUE (perform->getRecordModeBox().isEnabled());

    panel->onAllNotesOff = [this] { calls.add ("panic"); };
    panel->onSplitPoint = [this] (int) {};
    panel->onLaneMute = [this] (int, bool) {};
    // Filling a hook changes nothing on the screen by itself; the refresh is what looks at the
    // hooks and enables the controls.
    perform->refresh();
    EXPECT_TRUE (panic.isEnabled());
    // The note has to be taken off again, leaving exactly the original text.
    EXPECT_EQ (panic.getTooltip(), own);
    EXPECT_TRUE (perform->getSplitBox().isEnabled());
    EXPECT_TRUE (perform->getMuteButtons()[0]->isEnabled());

    // The set list and the chart come later.
    for (auto* button :
         {&perform->getSetListButton(), &perform->getChartButton(), &perform->getBigButton(), &perform->getSunButton()})
    {
        EXPECT_FALSE (button->isEnabled()) << button->getButtonText();
        EXPECT_TRUE (button->getTooltip().endsWith (" (not available yet)")) << button->getButtonText();
    }

    // Works in the other direction too: a hook emptied later disables its control at the next
    // refresh.
    perform->onBack = nullptr;
    perform->refresh();
    EXPECT_FALSE (perform->getBackButton().isEnabled());
}

TEST_F (PerformPanelTest, ControlsSetThePanelsOwnControlsWithNotification)
{
    juce::StringArray live;
    // The hooks are filled before addToPanel, because its refresh enables the controls by them and
    // JUCE ignores a queued click on a disabled button.
    panel->onLiveChords = [&live] (bool on) { live.add ("live " + juce::String ((int)on)); };
    panel->onFreeRun = [&live] (bool on) { live.add ("free " + juce::String ((int)on)); };
    panel->onSingleFinger = [&live] (bool on) { live.add ("one " + juce::String ((int)on)); };
    panel->onSplitPoint = [&live] (int note) { live.add ("split " + juce::String (note)); };
    panel->onLeadVoice = [&live] (int program) { live.add ("lead " + juce::String (program)); };
    panel->onLaneMute = [&live] (int channel, bool muted)
    { live.add ("mute " + juce::String (channel) + " " + juce::String ((int)muted)); };
    addToPanel();

    perform->getLiveChordsButton().triggerClick();
    perform->getFreeRunButton().triggerClick();
    perform->getOneFingerButton().triggerClick();
    // One wait serves all three clicks, which arrive in the order they were queued. The joined
    // text below depends on that order.
    settle (30);
    EXPECT_TRUE (panel->getLiveChordsButton().getToggleState());
    EXPECT_TRUE (panel->getFreeRunButton().getToggleState());
    EXPECT_TRUE (panel->getSingleFingerButton().getToggleState());
    EXPECT_TRUE (perform->getLiveChordsButton().getToggleState());

    // Synchronous notification runs the change handler before the call returns, so no settle is
    // needed.
    perform->getSplitBox().setSelectedId (2, juce::sendNotificationSync);
    perform->getLeadBox().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (panel->getSplitBox().getSelectedId(), 2);

    // Index 5 is the drums' lane, as muteDrums below shows. The hook gets a channel from
    // laneChannel and not this index.
    perform->getMuteButtons()[5]->triggerClick();
    settle (30);
    EXPECT_TRUE (panel->getMuteButtons()[5]->getToggleState());
    EXPECT_TRUE (panel->getState().song.muteDrums);
    EXPECT_TRUE (perform->getMuteButtons()[5]->getToggleState());
    // Item 2 of the split box means note 48 and item 4 of the lead box program 73. Each entry
    // appears once, so copying values back to the screen must not fire the hooks a second time.
    EXPECT_EQ (live.joinIntoString (", "), "live 1, free 1, one 1, split 48, lead 73, mute " +
                                               juce::String (RiffmillNativePanel::laneChannel (5)) + " 1")
        << "the panel's handlers do the work";
}

TEST_F (PerformPanelTest, TheBoxesStoreTheirChoicesAndTheCapoChangesOnlyWhenItDiffers)
{
    bool slashBass = false;
    int capoCalls = 0;
    panel->onSlashBass = [&slashBass] (bool on) { slashBass = on; };
    panel->onCapoChanged = [&capoCalls] { ++capoCalls; };
    addToPanel();

    auto& record = perform->getRecordModeBox();
    // Item id minus one is stored, so id 3 gives 2.0. Id 0, which clears the selection, must give
    // 0.0 and not -1.0.
    record.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (zell::settings::getDouble ("perfRecordMode", -1.0), 2.0);
    record.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (zell::settings::getDouble ("perfRecordMode", -1.0), 0.0);

    perform->getBassBox().setSelectedId (2, juce::sendNotificationSync);
    // The default passed is the opposite of what is expected, so a missing key would fail the
    // check. The same holds for the -1.0 above.
    EXPECT_TRUE (zell::settings::getBool ("liveChordSlashBass", false));
    EXPECT_TRUE (slashBass);
    perform->getBassBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (zell::settings::getBool ("liveChordSlashBass", true));
    EXPECT_FALSE (slashBass);

    // A capo the song already has (set elsewhere since the last refresh) only refreshes.
    panel->getState().song.capo = 2;
    const auto title = panel->getTitleLabel().getText();
    const auto queries = partQueries;
    // Without a refresh the box still shows no capo, so choosing id 3 does count as a change and
    // its handler runs. It then finds capo 2 already in the song.
    perform->getCapoBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (capoCalls, 0);
    EXPECT_EQ (panel->getTitleLabel().getText(), title);
    EXPECT_GT (partQueries, queries) << "refreshed all the same";

    // Capo 4 while the preview plays: the song, the title, a new render and the hook.
    panel->getPreviewState().playing = true;
    // Only the flag is set and nothing sounds, but it is enough for a new render to be asked for.
    calls.clear();
    // Id 5 is capo 4, and C plus four semitones is E, the key named in the title.
    perform->getCapoBox().setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (panel->getState().song.capo, 4);
    EXPECT_TRUE (panel->getTitleLabel().getText().endsWith ("(Capo 4: band sounds in E)"))
        << panel->getTitleLabel().getText();
    EXPECT_TRUE (calls.contains ("re-preview"));
    EXPECT_EQ (capoCalls, 1);
    // Put back so that the panel is not torn down believing a preview still plays.
    panel->getPreviewState().playing = false;
}

TEST_F (PerformPanelTest, SpaceTogglesATakeAndTSwallowedOnlyAlone)
{
    int takes = 0;
    panel->onSavePerformTake = [&takes] { ++takes; };
    addToPanel();

    const juce::KeyPress space (juce::KeyPress::spaceKey);
    // Called directly, so the test needs no keyboard focus. True means the key was swallowed.
    EXPECT_TRUE (perform->keyPressed (space));
    EXPECT_EQ (takes, 1);

    for (const auto mods :
         {juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier})
    {
        // With a modifier the key must be passed on, so that shortcuts elsewhere can still use it.
        // The unchanged take count afterwards shows that Space did nothing here either.
        EXPECT_FALSE (perform->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, mods, ' '))) << mods;
        EXPECT_FALSE (perform->keyPressed (juce::KeyPress ('T', mods, 'T'))) << mods;
    }

    EXPECT_EQ (takes, 1);
    EXPECT_TRUE (perform->keyPressed (juce::KeyPress ('T', 0, 't')));
    EXPECT_FALSE (perform->keyPressed (juce::KeyPress ('X', 0, 'x')));

    // Only the screen takes the focus.
    EXPECT_TRUE (perform->getWantsKeyboardFocus());

    // A child holding the focus would be offered each key before the screen is, so clicking a
    // control must not move the focus to it.
    for (auto* child : perform->getChildren())
        EXPECT_FALSE (child->getWantsKeyboardFocus()) << child->getName();
}

TEST_F (PerformPanelTest, FlashesEndInTheLaterColourAndOutliveNoPanel)
{
    addToPanel();
    auto& stop = perform->getStopButton();
    // White shows at once, without the message loop. The colour passed in is the one the button
    // ends up with.
    perform->flashButton (stop, juce::Colours::red);
    EXPECT_EQ (face (stop), juce::Colours::white);
    settle (60);
    // The second flash begins 60 ms after the first, and the long wait covers the end of both.
    perform->flashButton (stop, juce::Colours::blue);
    settle (600);
    EXPECT_EQ (face (stop), juce::Colours::blue);

    // Stop calls its hook, then flashes back to its own colour.
    int stops = 0;
    panel->onStopAllPlayback = [&stops] { ++stops; };
    // onStopAllPlayback was filled after addToPanel, so a refresh is needed before Stop can be
    // clicked.
    perform->refresh();
    stop.triggerClick();
    settle (600);
    EXPECT_EQ (stops, 1);
    EXPECT_EQ (face (stop), juce::Colour (0xff5b6472u));

    perform->flashButton (perform->getPanicButton(), juce::Colours::green);
    // The screen goes while a flash is under way, and the loop then runs on so that a pending end
    // would have its chance to touch a deleted button. The fixture's own reset later finds the
    // pointer empty and does nothing.
    perform.reset();
    settle (500);
}

TEST_F (PerformPanelTest, TheScreenCoversItsParent)
{
    addToPanel();
    // Only the parent is resized. The screen has to follow by itself and lay its children out
    // again.
    panel->setSize (1200, 700);
    EXPECT_EQ (perform->getBounds(), juce::Rectangle<int> (0, 0, 1200, 700));
    EXPECT_EQ (perform->getSongButton().getBounds(), perform->currentLayout().song);
    EXPECT_TRUE (perform->getScope().isVisible());
    // Hidden altogether, unlike the disabled buttons that stay on view with a note in their
    // tooltip.
    EXPECT_FALSE (perform->getPrevButton().isVisible()) << "no set list yet";
    EXPECT_FALSE (perform->getSmallerButton().isVisible());
}
