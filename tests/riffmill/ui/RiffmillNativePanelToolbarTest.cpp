/*
 * Drives a RiffmillNativePanel without a window through its buttons, boxes and slider, and checks
 * what reaches its hooks. The fixture fills those hooks with lambdas that add a word to calls or
 * keep the bed in handedOver, and it answers toolbar menus with menuAnswer. Most tests call show
 * first, which sets the song, rebuilds the rows and clears calls, then work a control and compare
 * the recorded text. Notifications are sent synchronously, so the results can be read on the next
 * line. handedOver, menuTexts and menuAnswer survive show, so a test with several rounds has to
 * set them itself where it reads them.
 */
#include "app/Settings.h"
#include "app/Toast.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"
#include "riffmill/ui/ToolbarRules.h"

#include "../engine/RenderTestSongs.h"
#include "../model/ModelTestHost.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using rendertest::section;

/** A windowless panel whose hooks write down what they get, and whose toolbar menus a test answers. */
class PanelToolbarTest : public ::testing::Test
{
protected:
    PanelToolbarTest()
    {
        // Made in the body, when the members host and gui already exist.
        panel = std::make_unique<RiffmillNativePanel>();
        // Drops the callback, so nothing the panel puts off through this hook runs during a test.
        panel->previewCallAfter = [] (int, std::function<void()>) {};
        // The MIDI is ignored; one "preview" in calls stands for one call of the hook, which lets
        // a test count restarts.
        panel->onPlayBandMidi = [this] (const juce::MemoryBlock&) { calls.add ("preview"); };
        panel->onStopAllPlayback = [this] { calls.add ("stop all"); };
        panel->onSetProjectPlaying = [this] (bool on) { calls.add (on ? "project plays" : "project stops"); };
        panel->onSyncPlay = [this] (const riffmill::Bed& bed, bool on)
        {
            calls.add (on ? "sync on" : "sync off");
            // Keeps a copy, so the bed can still be read after the hook has returned.
            handedOver = bed;
        };
        panel->onSendBed = [this] (const riffmill::Bed& bed)
        {
            calls.add ("send");
            handedOver = bed;
        };
        // Stands in for a real popup: it notes the target and the items, then answers at once, so
        // the choice has been dealt with when the button's onClick returns.
        panel->showToolbarMenu =
            [this] (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> chosen)
        {
            menuTarget = &target;
            menuTexts.clear();

            // Writes each item as its id and text, such as "1 Intro", and a separator as "-", so
            // one string shows ids, order and grouping.
            for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
                menuTexts.add (items.getItem().isSeparator
                                   ? juce::String ("-")
                                   : juce::String (items.getItem().itemID) + " " + items.getItem().text);
            // An answer of 0 is what JUCE reports for a menu dismissed without a choice.
            chosen (menuAnswer);
        };
    }

    ~PanelToolbarTest() override
    {
        // Members are destroyed in reverse order, so calls and handedOver would go before the
        // panel whose hooks write to them. The reset makes the panel go first, and the toasts
        // follow while gui still exists.
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
    }

    // Clears calls last, so anything the rebuild itself sets off is not counted as the result of a
    // later click.
    void show (const riffmill::Song& song)
    {
        panel->getState().song = song;
        panel->rebuildFromSong();
        calls.clear();
    }

    /** Three 4-bar sections of one-bar chords at 120 BPM. */
    static riffmill::Song threeSections()
    {
        // With four bars each, Verse takes song bars 1 to 4, Chorus 5 to 8 and Bridge 9 to 12.
        return rendertest::songOf ({section ("Verse", {"C", "G", "Am", "F"}), section ("Chorus", {"F", "C", "G", "G"}),
                                    section ("Bridge", {"Am", "F", "C", "G"})});
    }

    /** Chooses the part box's item showing that text, as a click on it does. */
    void choosePart (const juce::String& text)
    {
        // Looks the item up by its text so that tests need not know the ids. With duplicate names
        // the first match is taken, and a missing name fails the test without changing the
        // selection.
        auto& box = panel->getPartBox();

        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
            {
                box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
                return;
            }

        ADD_FAILURE() << "no part " << text;
    }

    // Reads the names from the rows the panel built, in their order, and not from the song that
    // was put in.
    juce::StringArray rowNames() const
    {
        juce::StringArray names;

        for (auto* row : panel->getSectionRows())
            names.add (row->section.id);

        return names;
    }

    // host and gui stand before panel because they have to be built before it and outlive it.
    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
    juce::StringArray calls, menuTexts;
    juce::Component* menuTarget = nullptr;
    int menuAnswer = 0;
    std::optional<riffmill::Bed> handedOver;
};

// The project is driven only when the toggle is on and onSetProjectPlaying is filled; with either
// missing, both buttons fall back to the preview.
TEST_F (PanelToolbarTest, PlayAndStopDriveTheProjectWhileSyncPlayIsOnElseThePreview)
{
    struct Case
    {
        const char* name;
        bool syncPlay, hookFilled;
        const char *playCalls, *stopCalls;
        // The preview's playing flag after Play, clicked with it false, and after Stop, clicked
        // with it true. When the project is driven both clicks leave it alone, hence false and
        // then true.
        bool previewAfterPlay, previewAfterStop;
    };

    const Case cases[] = {
        {"Sync Play on", true, true, "project plays", "project stops", false, true},
        {"Sync Play on, no project hook", true, false, "preview", "stop all", true, false},
        {"Sync Play off", false, true, "preview", "stop all", true, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        show (threeSections());
        panel->getPreviewState().playing = false;
        // Set without a notification, so that no "sync on" gets into calls ahead of what Play
        // adds.
        panel->getSyncPlayButton().setToggleState (c.syncPlay, juce::dontSendNotification);
        // All cases share one panel, so the hook is saved here and put back at the end of the
        // round for the next case.
        auto projectHook = panel->onSetProjectPlaying;

        if (!c.hookFilled)
            panel->onSetProjectPlaying = nullptr;

        panel->getPlayButton().onClick();
        EXPECT_EQ (calls.joinIntoString (", "), c.playCalls);
        EXPECT_EQ (panel->getPreviewState().playing, c.previewAfterPlay);

        // The project's Stop leaves a preview's state as it was.
        panel->getPreviewState().playing = true;
        calls.clear();
        panel->getStopButton().onClick();
        EXPECT_EQ (calls.joinIntoString (", "), c.stopCalls);
        EXPECT_EQ (panel->getPreviewState().playing, c.previewAfterStop);

        panel->onSetProjectPlaying = projectHook;
        calls.clear();
    }
}

// Switching Sync Play off hands over a default Bed, which replaces the rendered song with an empty
// one.
TEST_F (PanelToolbarTest, SyncPlayHandsOverTheRenderedSongAndAnEmptyBedInCWhenOff)
{
    auto song = threeSections();
    // A minor differs from the default bed's key and mode, so the C and the major checked after
    // switching off cannot come from the song.
    song.key = "A";
    song.mode = "minor";
    show (song);

    panel->getSyncPlayButton().setToggleState (true, juce::sendNotificationSync);
    // Has to stop the test on failure, because the next lines read handedOver, which is empty
    // until the hook was called.
    ASSERT_EQ (calls.joinIntoString (", "), "sync on");
    EXPECT_GT (handedOver->trackCount, 0);
    EXPECT_EQ (*handedOver, riffmill::renderSong (panel->currentSong()));

    panel->getSyncPlayButton().setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (calls.joinIntoString (", "), "sync on, sync off");
    EXPECT_EQ (*handedOver, riffmill::Bed{});
    EXPECT_EQ (handedOver->key, "C");
    EXPECT_FALSE (handedOver->minor);
    EXPECT_TRUE (handedOver->midiData.isEmpty());
}

// Choosing a part stores its name and finds the row from it; a preview is started again only if
// one is playing.
TEST_F (PanelToolbarTest, ThePartBoxPicksTheFirstRowOfItsNameAndRestartsOnlyAPlayingPreview)
{
    show (rendertest::songOf ({section ("Verse", {"C", "G"}), section ("Chorus", {"F"}), section ("Verse", {"Am"})}));
    ASSERT_EQ (rowNames().joinIntoString (","), "Verse,Chorus,Verse");

    // The second "Verse" item of the box names the first such row.
    panel->getPartBox().setSelectedId (4, juce::sendNotificationSync);
    // The state holds a name and no row number, so choosing the later Verse still leads to row 0.
    EXPECT_EQ (panel->getSongState().currentPart, "Verse");
    EXPECT_EQ (panel->getCurrentPartRow(), panel->getSectionRows()[0]);
    EXPECT_TRUE (calls.isEmpty()) << "nothing previews, so the rows are only repainted";

    panel->getPlayButton().onClick();
    ASSERT_TRUE (panel->getPreviewState().playing);
    // Removes the "preview" that Play added, so the one checked below is the restart.
    calls.clear();
    choosePart ("Chorus");
    EXPECT_EQ (panel->getCurrentPartRow(), panel->getSectionRows()[1]);
    EXPECT_EQ (calls.joinIntoString (", "), "preview") << "the playing preview restarts once, on the new part";

    choosePart ("Whole song");
    // The whole song is stored as an empty part name, for which there is no current row.
    EXPECT_TRUE (panel->getSongState().currentPart.isEmpty());
    EXPECT_EQ (panel->getCurrentPartRow(), nullptr);
}

// Sets each control as a click would and compares the values its hook receives, after a first
// round with the hooks empty.
TEST_F (PanelToolbarTest, TheHiddenLiveControlsHandTheirHooksWhatThePerformScreenSets)
{
    juce::StringArray got;
    // Makes a hook that writes its name and state: recordBool ("live") called with true adds "live
    // on". The name is copied into the lambda, while got is shared by all the hooks.
    const auto recordBool = [&got] (const char* name)
    { return [&got, name] (bool on) { got.add (juce::String (name) + (on ? " on" : " off")); }; };
    const auto recordInt = [&got] (const char* name)
    { return [&got, name] (int value) { got.add (juce::String (name) + " " + juce::String (value)); }; };

    // Empty hooks: the controls do nothing.
    panel->getLiveChordsButton().setToggleState (true, juce::sendNotificationSync);
    panel->getSplitBox().setSelectedId (2, juce::sendNotificationSync);
    // A JUCE toggle or box that already holds a value does not notify, so both are put back
    // quietly; otherwise the recorded rounds below would miss their first change.
    panel->getLiveChordsButton().setToggleState (false, juce::dontSendNotification);
    panel->getSplitBox().setSelectedId (1, juce::dontSendNotification);

    panel->onLiveChords = recordBool ("live");
    panel->onSingleFinger = recordBool ("one finger");
    panel->onMomentaryChords = recordBool ("momentary");
    panel->onFreeRun = recordBool ("free run");
    panel->onChordOnBar = recordBool ("on bar");
    panel->onSplitPoint = recordInt ("split");
    panel->onLeadVoice = recordInt ("lead");

    for (auto* toggle : {&panel->getLiveChordsButton(), &panel->getSingleFingerButton(), &panel->getMomentaryButton(),
                         &panel->getFreeRunButton(), &panel->getOnBarButton()})
    {
        toggle->setToggleState (true, juce::sendNotificationSync);
        toggle->setToggleState (false, juce::sendNotificationSync);
    }

    EXPECT_EQ (got.joinIntoString (", "), "live on, live off, one finger on, one finger off, momentary on, momentary "
                                          "off, free run on, free run off, on bar on, on bar off");
    got.clear();

    // Each box starts at its first item, so that one comes last.
    for (int id : {2, 3, 4, 1})
        panel->getSplitBox().setSelectedId (id, juce::sendNotificationSync);

    for (int id : {2, 3, 4, 5, 6, 7, 1})
        panel->getLeadBox().setSelectedId (id, juce::sendNotificationSync);

    // Pairs ids with values in the order chosen: split ids 2, 3, 4, 1 give 48, 60, 72, 0, and the
    // lead box's id 1, chosen last, gives -1.
    EXPECT_EQ (got.joinIntoString (", "), "split 48, split 60, split 72, split 0, lead 0, lead 4, lead 73, lead 65, "
                                          "lead 80, lead 48, lead -1");

    // An id the box does not hold leaves it without a selection, which calls nothing.
    got.clear();
    panel->getSplitBox().setSelectedId (9, juce::sendNotificationSync);
    panel->getLeadBox().setSelectedId (0, juce::sendNotificationSync);
    EXPECT_TRUE (got.isEmpty()) << got.joinIntoString (", ");
    // The boxes have four and seven items, so 5 and 8 are the first ids past their ends, and the
    // lookup gives an empty optional for them.
    EXPECT_FALSE (riffmill::splitPointFor (5).has_value());
    EXPECT_FALSE (riffmill::leadVoiceFor (8).has_value());
}

TEST_F (PanelToolbarTest, AddSectionsMenuAddsEachNameMadeUnique)
{
    show (rendertest::songOf ({section ("Verse", {"C"})}));

    // Starting from one Verse, answer 2 adds "Verse 2", 100 adds a custom section named "Section"
    // and 0 adds nothing, so eight answers make seven new rows.
    for (int id : {1, 2, 3, 4, 5, 6, 100, 0})
    {
        menuAnswer = id;
        panel->getAddSectionButton().onClick();
    }

    EXPECT_EQ (menuTarget, &panel->getAddSectionButton());
    // showToolbarMenu clears menuTexts at each call, so this is the menu of the last click alone.
    EXPECT_EQ (menuTexts.joinIntoString (", "),
               "1 Intro, 2 Verse, 3 Pre-Chorus, 4 Chorus, 5 Bridge, 6 Outro, -, 100 Custom section");
    EXPECT_EQ (rowNames().joinIntoString (","), "Verse,Intro,Verse 2,Pre-Chorus,Chorus,Bridge,Outro,Section");
}

TEST_F (PanelToolbarTest, TheMasterVolumeStartsAtItsSettingAndWritesEveryChange)
{
    // Written before the panel is made, because the slider takes its starting value from the
    // setting at construction.
    zell::settings::setDouble ("rmMasterGain", 0.4);
    std::vector<float> gains;
    // Replaces the fixture's panel, so this one has none of the hooks filled in the constructor.
    panel = std::make_unique<RiffmillNativePanel>();
    panel->onMasterGain = [&gains] (float gain) { gains.push_back (gain); };
    EXPECT_DOUBLE_EQ (panel->getMasterSlider().getValue(), 0.4);
    EXPECT_TRUE (gains.empty());

    // A drag changes the value many times; each change is written.
    for (double value : {0.35, 0.3, 0.25})
    {
        panel->getMasterSlider().setValue (value, juce::sendNotificationSync);
        // The fallback of 0.75 differs from every value set here, so a change that was not written
        // would show.
        EXPECT_DOUBLE_EQ (zell::settings::getDouble ("rmMasterGain", 0.75), value);
    }

    EXPECT_EQ (gains, (std::vector<float>{0.35f, 0.3f, 0.25f}));
    // A further panel starts at 0.25, the last value of the drag.
    EXPECT_DOUBLE_EQ (RiffmillNativePanel().getMasterSlider().getValue(), 0.25);
}

//==============================================================================
TEST_F (PanelToolbarTest, SendOffersTheSongOrThePartAndEverySendIsChecked)
{
    struct Case
    {
        const char* name;
        const char* part; // chosen in the part box; "~" names a section since renamed
        int menuAnswer;
        const char* menu; // "" = no menu
        bool sent, oneSection;
    };

    // In the first case no menu opens, so the answer 5 goes unused. In the last, answer 2 asks for
    // the section "Gone", which the song does not have, and the whole song is sent instead.
    const Case cases[] = {
        {"whole song, no menu", "Whole song", 5, "", true, false},
        {"the whole song from the menu", "Chorus", 1, "1 Send whole song, 2 Send section: Chorus", true, false},
        {"the section from the menu", "Chorus", 2, "1 Send whole song, 2 Send section: Chorus", true, true},
        {"dismissed", "Chorus", 0, "1 Send whole song, 2 Send section: Chorus", false, false},
        {"a part that names no section now", "~", 2, "1 Send whole song, 2 Send section: Gone", true, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        show (threeSections());
        // show leaves these alone; a bed kept from the case before would make the dismissed menu
        // look like a send.
        handedOver.reset();
        menuTexts.clear();
        menuAnswer = c.menuAnswer;

        // "Gone" is written straight into the state, since the part box has no such item to
        // choose.
        if (juce::String (c.part) == "~")
            panel->getSongState().currentPart = "Gone";
        else
            choosePart (c.part);

        panel->getSendButton().onClick();
        EXPECT_EQ (menuTexts.joinIntoString (", "), c.menu);
        ASSERT_EQ (handedOver.has_value(), c.sent);

        // Nothing was handed over, so the checks below would read an empty optional.
        if (!c.sent)
            continue;

        EXPECT_EQ (handedOver->oneSection, c.oneSection);
        EXPECT_EQ (panel->getStatusLabel().getText(), "Sent: " + handedOver->summary);

        if (!c.oneSection)
            EXPECT_EQ (*handedOver, riffmill::renderSong (panel->currentSong()));
    }
}

// Sends the Chorus from the middle of a song and checks its chords, its length and the place of a
// pattern block, all counted from where the part starts.
TEST_F (PanelToolbarTest, APartSentIsThatSectionAloneAtItsSongBarsWithoutTheEnding)
{
    // The block plays once at song bar 6: the Chorus's second bar.
    auto song = threeSections();
    // Gives the song an ending, so that its absence from the part can be seen in the length.
    song.endingStyle = "hold";
    song.patternBlocks.resize (1);
    song.patternBlocks.getReference (0).midi = rendertest::midiOf ({{0, 240, 60, 100}});
    song.patternBlocks.getReference (0).atBars = {6};
    show (song);
    choosePart ("Chorus");
    menuAnswer = 2;
    panel->getSendButton().onClick();
    ASSERT_TRUE (handedOver.has_value());
    const auto& bed = *handedOver;

    EXPECT_TRUE (bed.oneSection);
    ASSERT_EQ (bed.sectionMarks.size(), 1);
    EXPECT_EQ (bed.sectionMarks[0].id, "Chorus");
    const auto start = bed.sectionMarks[0].startBeat; // after a lead-in bar, when the render plays one
    juce::StringArray chords;

    // Beats are taken relative to the section mark, so a lead-in does not matter; one-bar chords
    // of four beats fall on 0, 4, 8 and 12.
    for (const auto& chord : bed.chords)
        chords.add (chord.label + "@" + juce::String (chord.startBeat - start));

    EXPECT_EQ (chords.joinIntoString (" "), "F@0 C@4 G@8 G@12");
    // Four bars plus the lead-in: a start at beat 4 would make 5 bars, a start at beat 0 exactly
    // 4.
    EXPECT_DOUBLE_EQ (bed.lengthBars, 4.0 + start / 4.0) << "no ending after the part";
    // The same section as a song of its own with the same ending has to come out longer, which
    // shows that "hold" does add bars and the check above means something.
    auto chorusWithEnding = rendertest::songOf ({song.sections[1]});
    chorusWithEnding.endingStyle = song.endingStyle;
    EXPECT_GT (riffmill::renderSong (chorusWithEnding).lengthBars, bed.lengthBars) << "the ending would add bars";
    EXPECT_EQ (bed, riffmill::renderPartAlone (panel->currentSong(), "Chorus")) << "the part sent is the part heard";

    const auto read = rendertest::readBedWithMido (bed);
    const auto* lanes = read["lanes"].getArray();
    ASSERT_NE (lanes, nullptr);
    // Points into the array that read holds, so read has to stay alive while block is used.
    const juce::var* block = nullptr;

    for (const auto& lane : *lanes)
        if (lane["name"].toString().startsWith ("Pattern 1"))
            block = &lane;

    ASSERT_NE (block, nullptr) << juce::JSON::toString (read);
    const int ticks = read["ticks"];
    EXPECT_EQ ((int)(*block)["notes"], 1);
    // Bar 6 starts at song beat 20 and the Chorus at beat 16, so the note lies 4 beats into the
    // part; the lead-in is added and the sum turned into ticks.
    EXPECT_EQ ((double)(*block)["first_note"], (start + 4.0) * ticks) << "the part's second bar";
}

TEST_F (PanelToolbarTest, ASongWithoutChordsIsNotSentAndASendSavesTheSketch)
{
    auto empty = rendertest::songOf ({section ("Verse", {})});
    show (empty);

    // Answers 1 and 2 are the whole song and the section; both have to be refused with the same
    // message.
    for (int answer : {1, 2})
    {
        SCOPED_TRACE (answer);
        menuAnswer = answer;
        choosePart ("Verse");
        panel->getSendButton().onClick();
        EXPECT_EQ (panel->getStatusLabel().getText(), "Add some chords first.");
        EXPECT_FALSE (handedOver.has_value());
    }

    // Calls the send directly, past the button and its menu, to show that the refusal does not
    // depend on them.
    panel->sendWholeSong();
    EXPECT_FALSE (handedOver.has_value());

    const auto sketch = riffmill::scratchSketchFile();
    // Deleted first, so that what Python reads below was written after this point.
    sketch.deleteFile();
    show (threeSections());
    panel->sendWholeSong();
    ASSERT_TRUE (handedOver.has_value());

    // Python's json module reads the sketch, so the check does not lean on the program's own
    // reader.
    juce::ChildProcess python;
    ASSERT_TRUE (python.start (juce::StringArray{
        ZELLBOX_TEST_PYTHON, "-c",
        "import json, sys; print(','.join(s['id'] for s in json.load(open(sys.argv[1]))['sections']))",
        sketch.getFullPathName()}));
    // Reads until the output ends before waiting for the process, which could otherwise block on a
    // full pipe.
    const auto output = python.readAllProcessOutput();
    python.waitForProcessToFinish (30000);
    EXPECT_EQ (output.trim(), "Verse,Chorus,Bridge");
}
} // namespace
