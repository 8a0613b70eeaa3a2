/*
 * Drives the Pattern Blocks window and the panel behind it as a user would, and checks the stored
 * block, the labels, the undo count and finally the notes in the rendered band. The phrase to
 * import and the reading of the band are both done by Python's mido, outside the code under test.
 * Edits made in the window land in the panel's song, from which the strip's buttons and the
 * renderer take their state. Button clicks and typed text arrive through the message loop, so the
 * loop must run before their effect can be checked; combo boxes and the slider are set with
 * synchronous notification and need no wait.
 */
#include "app/Toast.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/PatternBlocksWindow.h"
#include "riffmill/ui/RiffmillMenuBarModel.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include "../engine/RenderTestSongs.h"
#include "../model/ModelTestHost.h"
#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
/** Writes a phrase with python3-mido: a bar of quarter notes from A2 at 480 ticks per quarter. */
const char* const writePhrase = R"(
import sys, mido
song = mido.MidiFile(ticks_per_beat=480)
track = mido.MidiTrack()
song.tracks.append(track)
for note in (57, 60, 64, 60):
    track.append(mido.Message('note_on', note=note, velocity=100, time=0))
    track.append(mido.Message('note_off', note=note, velocity=0, time=480))
song.save(sys.argv[1])
)";

/** Per track of a rendered band, as mido reads it: "name|channels from 1|bars (from 1, 4/4) where notes start|first
    volume", one line each. */
const char* const readBand = R"(
import sys, mido
song = mido.MidiFile(sys.argv[1])
bar = song.ticks_per_beat * 4
for track in song.tracks[1:]:
    tick, name, channels, bars, volume = 0, '', set(), set(), ''
    for m in track:
        tick += m.time
        if m.type == 'track_name':
            name = m.name
        if hasattr(m, 'channel'):
            channels.add(m.channel + 1)
        if m.type == 'note_on' and m.velocity > 0:
            bars.add(tick // bar + 1)
        if m.type == 'control_change' and m.control == 7 and volume == '':
            volume = str(m.value)
    print('%s|%s|%s|%s' % (name, ','.join(map(str, sorted(channels))), ','.join(map(str, sorted(bars))), volume))
)";

/** A windowless panel on a 32-bar A minor song, with a MIDI phrase written by mido. */
class PatternBlocksTest : public ::testing::Test
{
protected:
    // The members below, including both file paths, are already initialised here; the body fills
    // the song and writes the phrase.
    PatternBlocksTest()
    {
        panel = std::make_unique<RiffmillNativePanel>();
        // Swallows the delayed re-preview, so an edit cannot start playback later in a test. What
        // the play button sends is caught in "played".
        panel->previewCallAfter = [] (int, std::function<void()>) {};
        panel->onPlayBandMidi = [this] (const juce::MemoryBlock& midi) { played = midi; };
        model = std::make_unique<RiffmillMenuBarModel> (*panel);

        auto song = rendertest::songOf ({rendertest::section ("Verse", {"Am", "F", "C", "G"}, 8)});
        song.key = "A";
        song.mode = "minor";
        panel->getState().song = song;
        // The song was replaced directly in the state, so the panel has to rebuild from it. The
        // history is cleared last, so that undo counts in the tests start at 0.
        panel->rebuildFromSong();
        panel->clearUndoHistory();

        // The script saves into this folder, so it must exist first. The check is an EXPECT
        // because googletest's fatal assertions cannot be used in a constructor; a failed script
        // is reported and the test still runs.
        folder.createDirectory();
        juce::String output;
        EXPECT_EQ (engine::test::runPython (writePhrase, {riff.getFullPathName()}, output), 0) << output;
    }

    // The menu model holds on to the panel and therefore goes first. Panel and toasts are removed
    // here, while the JUCE initialiser, a member, is still alive.
    ~PatternBlocksTest() override
    {
        model.reset();
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
        riffmill::scratchSketchFile().deleteFile();
        folder.deleteRecursively();
    }

    // Needs an open window: the pointer is null before the first opening and again after closing.
    PatternBlocksPanel& blocks() { return panel->getPatternBlocksWindow()->getPanel(); }
    int undoSteps() { return panel->getSongState().history.undoCount(); }

    // Text of the newest live toast, empty when there is none. Older toasts stay in the list, so a
    // test that expects the same text twice must delete them in between.
    juce::String lastToast()
    {
        const auto& toasts = zell::Toast::liveToasts();
        return toasts.isEmpty() ? juce::String() : toasts.getLast()->getText();
    }

    /** Types into the play-at field as a user does, change messages included. */
    void type (const juce::String& text)
    {
        blocks().getBarField().setText (text, true);
        // The editor posts its change message.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // Calls the field's handler directly, so no keyboard focus is needed.
    void pressReturn() { blocks().getBarField().onReturnKey(); }

    /** The rendered band's tracks as mido reads them. */
    juce::StringArray bandTracks (const riffmill::Bed& bed)
    {
        // Each call overwrites the same file. The script skips the first track, so the lines
        // returned are those of the tracks after it.
        const auto file = folder.getChildFile ("band.mid");
        EXPECT_TRUE (file.replaceWithData (bed.midiData.getData(), bed.midiData.getSize()));
        juce::String output;
        EXPECT_EQ (engine::test::runPython (readBand, {file.getFullPathName()}, output), 0) << output;
        return juce::StringArray::fromLines (output.trim());
    }

    /** The fields after the name (channels, bars, volume) of the track whose name begins so; empty when none. */
    static juce::StringArray trackNamed (const juce::StringArray& tracks, const juce::String& name)
    {
        // Matches by beginning, because the track name can go on after "Pattern 2"; the first
        // match wins.
        for (const auto& line : tracks)
            if (line.startsWith (name))
            {
                auto fields = juce::StringArray::fromTokens (line, "|", "");
                // With the name gone, index 0 is the channels, 1 the bars and 2 the volume. For a
                // missing track the array is empty, and JUCE then returns an empty string for an
                // index, so a comparison fails without a crash.
                fields.remove (0);
                return fields;
            }

        return {};
    }

    // Declaration order matters: members are destroyed in reverse, so the panel and model go
    // before the JUCE initialiser and the host. "riff" is built from "folder" and must stay below
    // it.
    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
    std::unique_ptr<RiffmillMenuBarModel> model;
    juce::MemoryBlock played;
    // This picks an unused path but creates nothing on disk.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("zellbox-blocks", {}, false);
    const juce::File riff = folder.getChildFile ("riff.mid");
};
} // namespace

// Opens the window from the menu and checks that an untouched song offers four slots where
// importing is the one edit possible.
TEST_F (PatternBlocksTest, ANewSongShowsFourEmptySlots)
{
    model->menuItemSelected (RiffmillMenuBarModel::patternBlocks, 2);
    ASSERT_NE (panel->getPatternBlocksWindow(), nullptr);
    EXPECT_EQ (panel->getPatternBlocksWindow()->getName(), "Pattern Blocks");
    EXPECT_EQ (panel->getState().song.patternBlocks.size(), 4);
    EXPECT_EQ (blocks().getSlotLabel().getText(), "Empty slot - Import a MIDI phrase.");
    EXPECT_EQ (blocks().getSummaryLabel().getText(), "No blocks loaded yet - each Block slot layers with the others.");

    // The controls have different types, so the list is spelled out as pointers to their common
    // base. Everything that edits a block is off while the slot is empty.
    for (auto* control : std::initializer_list<juce::Component*>{
             &blocks().getClearButton(), &blocks().getInstrumentButton(), &blocks().getRootBox(),
             &blocks().getQualityBox(), &blocks().getLengthBox(), &blocks().getBarField(), &blocks().getLevelSlider(),
             &blocks().getMuteToggle(), &blocks().getKeepInKeyToggle()})
        EXPECT_FALSE (control->isEnabled());

    EXPECT_TRUE (blocks().getImportButton().isEnabled());
    EXPECT_TRUE (blocks().getBlockBox().isEnabled());

    blocks().getClearButton().triggerClick();
    // Calling the panel directly bypasses the disabled button and shows that the panel itself
    // takes no undo step when there is nothing to clear.
    panel->clearPatternBlock (0);
    EXPECT_EQ (undoSteps(), 0) << "clearing an empty slot takes no step";
}

// Covers the file chooser's path, dropped files, refused files and clearing, with the undo count
// showing which of them changed the song.
TEST_F (PatternBlocksTest, ImportsAPhraseIntoTheShownSlot)
{
    panel->openPatternBlocks();
    // Combo box ids start at 1 and slots at 0: id 2 is patternBlock (1), which the labels call
    // block 2.
    blocks().getBlockBox().setSelectedId (2, juce::sendNotificationSync);
    blocks().importFile (riff);

    const auto& block = panel->patternBlock (1);
    EXPECT_EQ (block.name, "riff");
    EXPECT_EQ (block.refNote, "A");
    EXPECT_EQ (block.refQuality, "min");
    EXPECT_FALSE (block.muted);
    // The block has as many bytes as the file on disk.
    EXPECT_EQ (block.midi.getSize(), (size_t)riff.getSize());
    EXPECT_EQ (lastToast(), "Pattern block 2: riff");
    EXPECT_EQ (blocks().getSummaryLabel().getText(), "Blocks playing: 2   (switch Block to add/edit another)");
    EXPECT_EQ (blocks().getSlotLabel().getText(), "riff  -  loaded");
    EXPECT_EQ (blocks().getRootBox().getText(), "A");
    EXPECT_EQ (blocks().getQualityBox().getText(),
               blocks().getQualityBox().getItemText (blocks().getQualityBox().getSelectedItemIndex()));
    EXPECT_EQ (panel->getBlockButtons()[1]->getButtonText(), "B2: riff (whole song)");
    EXPECT_EQ (undoSteps(), 1);

    // Of two dropped files the first phrase goes in; a text file alone is refused.
    const auto dotted = folder.getChildFile ("a.b.mid");
    ASSERT_TRUE (riff.copyFileTo (dotted));
    const auto notes = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("words"));
    blocks().getBlockBox().setSelectedId (3, juce::sendNotificationSync);
    // One usable file among those dragged is enough to show interest.
    EXPECT_FALSE (blocks().isInterestedInFileDrag ({notes.getFullPathName()}));
    EXPECT_TRUE (blocks().isInterestedInFileDrag ({notes.getFullPathName(), dotted.getFullPathName()}));
    // The text file is skipped and "a.b.mid" goes into the shown slot, losing just its last
    // extension. The third file is ignored and does not spill into slot 4, and the whole drop is
    // one undo step.
    blocks().filesDropped ({notes.getFullPathName(), dotted.getFullPathName(), riff.getFullPathName()}, 0, 0);
    EXPECT_EQ (panel->patternBlock (2).name, "a.b");
    EXPECT_TRUE (panel->patternBlock (3).midi.isEmpty());
    EXPECT_EQ (undoSteps(), 2);

    // An empty, unreadable or over-size file says so and changes nothing.
    const auto empty = folder.getChildFile ("empty.mid");
    ASSERT_TRUE (empty.create());
    const auto oversize = folder.getChildFile ("huge.mid");
    ASSERT_TRUE (riff.copyFileTo (oversize));
    // Stretched to one byte above the limit, the smallest size that must be refused.
    std::filesystem::resize_file (oversize.getFullPathName().toStdString(), riffmill::maxSongMidiBytes + 1);

    struct Case
    {
        juce::File file;
        const char* toast;
    };

    // A file that is empty, too large or missing gives the "couldn't read" message; the text file
    // can be read but is no MIDI, and has a message of its own.
    const Case bad[] = {{empty, "Couldn't read that MIDI file."},
                        {notes, "That isn't a readable MIDI file."},
                        {oversize, "Couldn't read that MIDI file."},
                        {folder.getChildFile ("gone.mid"), "Couldn't read that MIDI file."}};

    for (const auto& c : bad)
    {
        SCOPED_TRACE (c.file.getFileName());
        // Three of the cases share a message, so a toast left from the one before could make the
        // next check pass.
        zell::Toast::deleteAllLiveToasts();
        panel->importPatternBlock (3, c.file);
        EXPECT_EQ (lastToast(), c.toast);
        EXPECT_TRUE (panel->patternBlock (3).midi.isEmpty());
        EXPECT_EQ (undoSteps(), 2);
    }

    blocks().getBlockBox().setSelectedId (2, juce::sendNotificationSync);
    blocks().getClearButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Clearing resets every field to its default, not just the MIDI data, and counts as one step.
    EXPECT_EQ (panel->patternBlock (1), riffmill::PatternBlock());
    EXPECT_EQ (undoSteps(), 3);
    EXPECT_EQ (panel->getBlockButtons()[1]->getButtonText(), juce::String::fromUTF8 ("B2: \xe2\x80\x94"));
}

// Separates typing, which changes just the description, from Return, which stores the bars, and
// then checks which edits take an undo step.
TEST_F (PatternBlocksTest, PlayAtBarsAreStoredOnReturnAndEachEditTakesItsStep)
{
    panel->openPatternBlocks();
    blocks().importFile (riff);
    // The import has already taken a step, so the counts below are relative to it.
    const auto base = undoSteps();

    // Spaces separate bars as well as commas do. The repeated 25 is stored once, and 0 and -3 are
    // dropped because bars count from 1, which leaves 5, 25, 40.
    type ("5 25 25 0 -3 40");
    EXPECT_EQ (blocks().getDescriptionLabel().getText(), "= at each of those bars");
    EXPECT_TRUE (panel->patternBlock (0).atBars.isEmpty()) << "typing alone stores nothing";
    pressReturn();
    EXPECT_EQ (blocks().getBarField().getText(), "5, 25, 40");
    EXPECT_EQ (panel->patternBlock (0).atBars, juce::Array<int> ({5, 25, 40}));
    EXPECT_EQ (panel->getBlockButtons()[0]->getButtonText(), "B1: riff @5,25,40");
    EXPECT_EQ (undoSteps(), base + 1);

    // Different text but the same list after parsing, and the list is what is compared.
    type ("5,25 , 40");
    pressReturn();
    EXPECT_EQ (undoSteps(), base + 1) << "the same bars take no step";

    // 12 is shown but not stored, as Return is not pressed. The step counted below is the change
    // from 5, 25, 40 to an empty list, which means looping.
    type ("12");
    EXPECT_EQ (blocks().getDescriptionLabel().getText(), "= once, at that bar");
    type ("");
    EXPECT_EQ (blocks().getDescriptionLabel().getText(), "= loops the whole song");
    pressReturn();
    EXPECT_TRUE (panel->patternBlock (0).atBars.isEmpty());
    EXPECT_EQ (undoSteps(), base + 2);

    blocks().getLevelSlider().setValue (40, juce::sendNotificationSync);
    EXPECT_EQ (panel->patternBlock (0).level, 40);
    EXPECT_EQ (undoSteps(), base + 2) << "the level slider takes no step";

    auto steps = base + 2;
    // Raises the expected count by one per call, so it must be called once after each edit, in
    // order; an edit that took no step or two would fail here.
    const auto expectStep = [&] (const char* what)
    {
        SCOPED_TRACE (what);
        EXPECT_EQ (undoSteps(), ++steps);
    };

    blocks().getMuteToggle().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (panel->patternBlock (0).muted);
    expectStep ("mute");
    blocks().getKeepInKeyToggle().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (panel->patternBlock (0).followMode, 0);
    expectStep ("keep in key");
    blocks().getLengthBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (panel->patternBlock (0).lengthBars, 2);
    expectStep ("length");
    // The choice number is one above the stored patch: 34 gives 33.
    blocks().applyInstrumentChoice (34);
    EXPECT_EQ (panel->patternBlock (0).patch, 33);
    expectStep ("instrument");
    blocks().getRootBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (panel->patternBlock (0).refNote, "D");
    expectStep ("reference root");
    blocks().getQualityBox().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (panel->patternBlock (0).refQuality, "maj");
    expectStep ("reference quality");

    // A stored length of 3 is offered by no item.
    panel->patternBlock (0).lengthBars = 3;
    blocks().refresh();
    EXPECT_EQ (blocks().getLengthBox().getSelectedId(), 0);

    // The strip's block mute takes no step and the window follows it.
    panel->getBlockMuteButtons()[0]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (panel->patternBlock (0).muted);
    EXPECT_FALSE (blocks().getMuteToggle().getToggleState());
    EXPECT_EQ (undoSteps(), steps);

    // Closing builds a fresh window on block 1; a block button picks its block.
    blocks().showSlot (2);
    // The window goes away through the message loop, so blocks() must not be used until a block
    // button has opened a new one. Button index 3 opens slot 3, shown as id 4.
    panel->getPatternBlocksWindow()->closeButtonPressed();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (panel->getPatternBlocksWindow(), nullptr);
    panel->getBlockButtons()[3]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_NE (panel->getPatternBlocksWindow(), nullptr);
    EXPECT_EQ (blocks().currentSlot, 3);
    EXPECT_EQ (blocks().getBlockBox().getSelectedId(), 4);
}

// Checks where parts sound by rendering the song and asking mido for the bars in which notes
// start.
TEST_F (PatternBlocksTest, TheBandPlaysFeaturePartsAndBlocksWhereTheySay)
{
    auto& feature = panel->featureTrackAt (0);
    // Two quarter notes starting at bar 3 stay within that bar, so the expected fields are channel
    // 6, bar 3 and volume 90.
    feature.midi = rendertest::midiOf ({{0, 480, 72, 100}, {480, 480, 74, 100}});
    feature.name = "Keys";
    feature.startBar = 3;
    feature.level = 90;

    panel->openPatternBlocks();
    blocks().showSlot (1);
    blocks().importFile (riff);
    type ("5, 25");
    pressReturn();

    auto tracks = bandTracks (riffmill::renderSong (panel->currentSong()));
    EXPECT_EQ (trackNamed (tracks, "Feature 1"), juce::StringArray ({"6", "3", "90"})) << tracks.joinIntoString ("\n");
    // The phrase is one bar long, so placed at 5 and 25 it starts notes in those two bars and
    // nowhere else.
    EXPECT_EQ (trackNamed (tracks, "Pattern 2")[1], "5,25") << tracks.joinIntoString ("\n");

    // A muted part is left out of the band.
    panel->getFeatureMuteButtons()[0]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    tracks = bandTracks (riffmill::renderSong (panel->currentSong()));

    // These fields still have the name in front, so index 1 is the channels here, not the bars as
    // with trackNamed. No track may be left on channel 6, the feature's channel.
    for (const auto& line : tracks)
        EXPECT_NE (juce::StringArray::fromTokens (line, "|", "")[1], "6") << line;

    // Bars typed but not entered are in the next preview's band.
    type ("9");
    panel->getPlayButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Fatal, because the reading below needs the MIDI that the play callback delivered.
    ASSERT_FALSE (played.isEmpty());
    // Wraps the captured bytes, since bandTracks takes a Bed but reads nothing of it except
    // midiData.
    riffmill::Bed bed;
    bed.midiData = played;
    tracks = bandTracks (bed);
    EXPECT_EQ (trackNamed (tracks, "Pattern 2")[1], "9") << tracks.joinIntoString ("\n");
    EXPECT_EQ (panel->patternBlock (1).atBars, juce::Array<int> ({9}));
}
