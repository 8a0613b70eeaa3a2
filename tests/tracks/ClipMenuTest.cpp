/*
 * Builds a clip's context menu from a component and checks its rows, then hands chosen ids back to
 * the component and checks what follows. A component gets its callbacks from the fixture, which
 * writes their calls and arguments as text into one shared list and counts rebuild requests apart.
 * buildClipMenu reads the component and its clip at the moment of the call, so a test changes the
 * clip or the gesture first and builds again to see the effect. handleMenuResult goes the other
 * way, from an id to a callback or to a change of the clip, its undo history or a setting. Sound
 * levels and saved songs are checked from outside with sox and python.
 */
#include "../engine/playback/PlaybackTestSupport.h"
#include "ClipComponentTestSupport.h"

#include "app/Settings.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/MidiClip.h"
#include "engine/model/MidiList.h"
#include "engine/model/WaveAudioClip.h"
#include "tracks/ClipMenu.h"
#include "tracks/TakeTracks.h"

#include <gtest/gtest.h>

namespace
{
using namespace zell;
using Kind = HeaderMenuEntry::Kind;

// GuiFirst is the first base, so it is constructed before the playback fixture and destroyed after
// it.
struct ClipMenuTest : protected cliptest::GuiFirst, public engine::test::PlaybackFixture
{
    // The order of these fields matters: the track is made in the edit, the cache inside the
    // folder, and the components, which are given the cache, come after it and so are destroyed
    // before it.
    engine::Edit& edit = createEdit();
    engine::AudioTrack::Ptr track = addTrack (edit);
    juce::File folder = getTempFolder ("clip-menu");
    WaveformCache cache{folder.getChildFile ("WaveCache")};
    juce::OwnedArray<ClipComponent> components;

    // The fixture owns the component. The array holds pointers, so a reference returned earlier
    // stays good when more components are added, and a test can keep two side by side.
    ClipComponent& componentFor (engine::Clip& clip)
    {
        auto& c = *components.add (std::make_unique<ClipComponent> (clip, cache));
        c.setSize (100, 60);
        return c;
    }

    // A two-second clip at the start of the track with one note per pitch. An empty list gives a
    // clip without notes, which the drum test needs.
    engine::MidiClip& midiClip (std::initializer_list<int> pitches)
    {
        auto midi = track->insertMIDIClip ({0.0, 2.0}, "");
        double beat = 0.0;

        // The counter goes up after its use, so notes start at beats 0, 0.25, 0.5 and so on. Each
        // lasts a quarter beat and ends where the next begins; ten pitches fill 2.5 beats.
        for (auto pitch : pitches)
            midi->getSequence().addNote (pitch, beat++ * 0.25, 0.25, 100, 0, nullptr);

        return *midi;
    }

    /** A sox-made 1 s sine at 441 Hz whose peak is at the given level. */
    juce::File sineAt (const juce::String& name, double peakDb)
    {
        // At 44100 samples a second, 441 Hz takes exactly 100 samples a cycle, so the same sample
        // values, peak included, come round in each cycle. A failing sox is reported here, but the
        // file is still returned and the test goes on.
        auto file = folder.getChildFile (name + ".wav");
        EXPECT_TRUE (runSox ({"-n", "-r", "44100", "-b", "32", "-e", "floating-point", "-c", "1",
                              file.getFullPathName(), "synth", "1", "sine", "441", "norm", juce::String (peakDb)}));
        return file;
    }

    /** Every callback a clip offers, each recording its call and arguments. */
    void fillAll (ClipComponent& c)
    {
        // The text is copied into the callback, while the list is reached through the fixture, so
        // the calls of several components land in the same list.
        const auto note = [this] (juce::String text) { return [this, text] { calls.add (text); }; };
        c.onUndo = note ("undo");
        c.onRedo = note ("redo");
        c.onSplitAtPlayhead = note ("split");
        // Reads the flag when it is asked, not when it is set up, so a test can switch the range
        // on after this and before building a menu.
        c.hasRangeSelection = [this] { return range; };
        c.onSplitAtLeftEdge = note ("split left");
        c.onSplitAtRightEdge = note ("split right");
        c.onSplitAtBothEdges = note ("split both");
        c.onGlueSelected = note ("glue");
        c.onGlueWithLeft = note ("glue left");
        c.onGlueWithRight = note ("glue right");
        c.onBounceSelected = note ("bounce");
        c.onDetectChords = [this] (double beats) { calls.add ("chords " + juce::String (beats)); };
        c.onDetectChordsToRiffmill = note ("riffmill");
        c.onDetectKey = note ("key");
        c.onConformToChords = note ("conform");
        // The suffix tells a transpose of the song from one of the clip: 1 with the flag gives
        // "transpose 1 song", without it "transpose 1".
        c.onTranspose = [this] (int n, bool song)
        { calls.add ("transpose " + juce::String (n) + (song ? " song" : "")); };
        c.onExplodeNotes = note ("explode");
        c.onMergeMidiClips = note ("merge");
        c.onSaveMidiFile = note ("save midi");
        c.getDrumFillNames = [] { return juce::StringArray{"Roll", "Flam"}; };
        c.onInsertDrumFill = [this] (const juce::String& name) { calls.add ("fill " + name); };
        c.onSendRegionToComp = note ("comp");
        c.onSaveAudioFile = note ("save audio");
        c.onFollowTempo = [this] (bool on) { calls.add ("tempo " + juce::String ((int)on)); };
        c.onFitToSongTempo = note ("fit");
        c.onSetSongTempoFromClip = note ("set tempo");
        c.onEvenOut = [this] (double f) { calls.add ("even " + juce::String (f)); };
        c.onFollowChordTrack = [this] (int k) { calls.add ("chord loop " + juce::String (k)); };
        c.onFollowSongKey = [this] (int k) { calls.add ("key loop " + juce::String (k)); };
        c.onAudioAction = [this] (int a, int v) { calls.add ("audio " + juce::String (a) + " " + juce::String (v)); };
        c.onWarpMarkerAction = [this] (int a) { calls.add ("warp " + juce::String (a)); };
        c.onEditInMelodyne = note ("melodyne");
        c.onCopy = note ("copy");
        c.onCut = note ("cut");
        c.onPaste = note ("paste");
        c.onPasteToNewTrack = note ("paste new");
        c.onDuplicate = note ("duplicate");
        c.onDuplicateMultiple = [this] (int n) { calls.add ("copies " + juce::String (n)); };
        c.onDelete = note ("delete");
        c.onCloseGap = note ("close gap");
        // Counted apart from the calls, so that a rebuild request does not disturb the exact
        // comparison of the recorded texts.
        c.onNeedsRebuild = [this] { ++rebuilds; };
    }

    /** The top-level texts in order, submenus by their titles, separators as "-". */
    static juce::StringArray topTexts (const HeaderMenu& menu)
    {
        juce::StringArray texts;

        for (const auto& e : menu)
            texts.add (e.kind == Kind::separator ? juce::String ("-") : e.text);

        return texts;
    }

    // Searches depth first and returns the first submenu whose title starts with the prefix, or
    // null. A prefix is enough because some titles end in a count or a reason, such as "Takes
    // (3)". The result points into the given menu: keep that menu in a variable, and look again
    // after assigning a new one to it.
    static const HeaderMenuEntry* submenuOf (const HeaderMenu& menu, const juce::String& prefix)
    {
        for (const auto& e : menu)
        {
            if (e.kind == Kind::submenu && e.text.startsWith (prefix))
                return &e;

            // A title that does not match may still hold the wanted submenu, so its entries are
            // searched before moving on to the next row.
            if (e.kind == Kind::submenu)
                if (auto* inside = submenuOf (e.entries, prefix))
                    return inside;
        }

        return nullptr;
    }

    // What the hasRangeSelection callback answers.
    bool range = false;
    // The recorded calls, oldest first; a test clears the list before each id it checks.
    juce::StringArray calls;
    // How often a component asked to be rebuilt since the fixture was made; it is not reset within
    // a test.
    int rebuilds = 0;
};

// Compares the whole row list as one string, so a missing, extra or moved row fails as well as a
// changed text.
TEST_F (ClipMenuTest, MidiAndAudioClipsGetTheirOwnItemsInOrder)
{
    auto& midi = componentFor (midiClip ({20, 100})); // no drums
    fillAll (midi);
    const auto midiTexts = topTexts (buildClipMenu (midi));
    // The three splits at the edges of a range are absent, although their callbacks are set,
    // because there is no range selection yet.
    EXPECT_EQ (midiTexts.joinIntoString ("|"),
               "Undo|Redo|-|Split at Playhead|Glue selected clips|Glue with left neighbour|Glue with right neighbour|"
               "Bounce selected to new track|Detect chords -> chord track|Detect chords -> Riffmill|Detect key...|"
               "Conform to chord track|Transpose|Explode notes to tracks (per pitch)|"
               "Merge selected MIDI clips to a new track|Save clip as MIDI file...|-|Copy|Cut|Paste|Paste to new track|"
               "Duplicate|Duplicate multiple|-|Delete|Close gap (ripple delete)|-|"
               "No takes - loop-record over a region to create them");

    // From here on the range callback answers yes, which adds the three edge splits to the audio
    // clip's rows below.
    range = true;
    auto& audio = componentFor (*addWaveClip (*track, sineAt ("audio", -6.0), 3.0, 1.0));
    fillAll (audio);
    const auto audioTexts = topTexts (buildClipMenu (audio));
    EXPECT_EQ (audioTexts.joinIntoString ("|"),
               "Undo|Redo|-|Split at Playhead|Split at left edge|Split at right edge|Split at both edges|"
               "Glue selected clips|Glue with left neighbour|Glue with right neighbour|Bounce selected to new track|"
               "Send region to Comp track|Gain|-|Save clip as audio file...|"
               "Follow project tempo (stretch the whole clip)|Fit this clip to the song tempo (detect)...|"
               "Set the song tempo from this clip (detect)...|Even out (tap along)...|"
               "Follow chord track (moves with every chord)|Clip effects|Warp markers (timing)|"
               "Follow song key (moves only at key changes)|Edit in Melodyne (ARA)...|-|Copy|Cut|Paste|"
               "Paste to new track|Duplicate|Duplicate multiple|-|Delete|Close gap (ripple delete)|-|"
               "No takes - loop-record over a region to create them");

    // Without its callbacks an item stays, disabled; the items shown only with their callback go.
    auto& bare = componentFor (midiClip ({60}));
    // This component has no callbacks. Undo and Delete are kept but greyed out, while Explode is
    // left out altogether.
    const auto bareMenu = buildClipMenu (bare);
    EXPECT_FALSE (findHeaderMenuEntry (bareMenu, clipUndoId)->enabled);
    EXPECT_FALSE (findHeaderMenuEntry (bareMenu, clipDeleteId)->enabled);
    EXPECT_EQ (findHeaderMenuEntry (bareMenu, clipExplodeNotesId), nullptr);
    EXPECT_TRUE (findHeaderMenuEntry (bareMenu, clipSlashChordsId)->enabled) << "the component's own switch";
}

// Covers both sides of the threshold: 8 of 10 notes in the range is just enough, 7 of 10 is not.
// Channel 10 is enough by itself, even with both notes outside the range, and a clip without notes
// on channel 1 does not count as drums.
TEST_F (ClipMenuTest, TheDrumFillNeedsEightInTenNotesInTheDrumRange)
{
    struct Case
    {
        std::initializer_list<int> pitches;
        int channel;
        bool offered;
    } cases[] = {
        {{36, 38, 42, 46, 49, 51, 40, 44, 20, 100}, 1, true},  // 8 of 10
        {{36, 38, 42, 46, 49, 51, 40, 20, 100, 90}, 1, false}, // 7 of 10
        {{20, 100}, 10, true},                                 // channel 10
        {{}, 1, false},
    };

    for (const auto& test : cases)
    {
        auto& clip = midiClip (test.pitches);
        // Set before the check, since the third case depends on the channel alone.
        clip.getSequence().setMidiChannel (test.channel, nullptr);
        // The rule is checked by itself and then through the menu, so a failure shows whether the
        // judgement or the menu's use of it is wrong.
        EXPECT_EQ (looksLikeDrums (clip), test.offered);

        auto& c = componentFor (clip);
        fillAll (c);
        // Put in place directly, with the same two names that the callback from fillAll returns.
        c.gesture.fillNames = {"Roll", "Flam"};
        const auto menu = buildClipMenu (c);
        const auto* fills = submenuOf (menu, "Insert drum fill at playhead");
        ASSERT_EQ (fills != nullptr, test.offered);

        if (fills != nullptr)
            EXPECT_EQ (topTexts (fills->entries).joinIntoString ("|"), "Random|-|Roll|Flam");
    }
}

// The same clip is looked at twice, first unwarped and then reversed, because the two states
// disable different items.
TEST_F (ClipMenuTest, AReversedOrUnwarpedClipDisablesWhatItCannotDo)
{
    auto& clip = *addWaveClip (*track, sineAt ("warp", -6.0), 0.0, 1.0);
    auto& c = componentFor (clip);
    fillAll (c);

    // With warp timing off, the third and fourth warp actions are disabled and the first is
    // enabled. No marker was right-clicked, so there is no row for deleting one.
    auto menu = buildClipMenu (c);
    for (int id : {clipWarpActionFirstId + 2, clipWarpActionFirstId + 3})
        EXPECT_FALSE (findHeaderMenuEntry (menu, id)->enabled) << id << ": warp timing is off";
    EXPECT_TRUE (findHeaderMenuEntry (menu, clipWarpActionFirstId)->enabled);
    EXPECT_EQ (findHeaderMenuEntry (menu, clipDeleteMarkerId), nullptr);

    clip.setIsReversed (true);
    // A menu is a snapshot of the clip, so the reversal shows only in one built afterwards.
    menu = buildClipMenu (c);
    // Not a top-level row: the search finds it inside another submenu. The title itself carries
    // the reason why it is disabled.
    const auto* add = submenuOf (menu, "Add an effect");
    ASSERT_NE (add, nullptr);
    EXPECT_EQ (add->text, "Add an effect (not on a reversed clip)");
    EXPECT_FALSE (add->enabled);
    EXPECT_TRUE (findHeaderMenuEntry (menu, clipReverseId)->ticked);

    const auto* warp = submenuOf (menu, "Warp markers");
    ASSERT_NE (warp, nullptr);
    // The last row is a disabled line of text that explains why the actions above it cannot be
    // used.
    EXPECT_EQ (warp->entries.back().text, "Not on a reversed clip");
    EXPECT_FALSE (warp->entries.back().enabled);
    EXPECT_FALSE (findHeaderMenuEntry (menu, clipWarpActionFirstId)->enabled);

    // Twelve steps up, the original pitch and twelve down make 25 rows, highest first: row i
    // stands for 12 - i semitones, so row 11 is +1 and row 13 is -1. The ids run the other way,
    // with the shift added to clipPitchZeroId.
    const auto* pitch = submenuOf (menu, "Pitch");
    ASSERT_NE (pitch, nullptr);
    EXPECT_EQ (pitch->text, "Pitch (keeps the timing)");
    ASSERT_EQ (pitch->entries.size(), 25u);
    EXPECT_EQ (pitch->entries[0].id, clipPitchZeroId + 12);
    EXPECT_EQ (pitch->entries[0].text, "+12 semitones");
    EXPECT_EQ (pitch->entries[11].text, "+1 semitone");
    EXPECT_EQ (pitch->entries[12].text, "0  (original pitch)");
    EXPECT_TRUE (pitch->entries[12].ticked);
    EXPECT_EQ (pitch->entries[13].text, "-1 semitone");
}

// Many ids carry an argument as their distance from a first id, and the tables pin how each family
// turns it into a value. Up-transpose offset 11 means 12 semitones and down offset 2 means -3, but
// duplicate offset 3 means 6 copies, so offsets are not simply counts.
TEST_F (ClipMenuTest, EveryIdReachesItsCallbackWithItsArguments)
{
    auto& midi = componentFor (midiClip ({36}));
    fillAll (midi);
    midi.gesture.fillNames = {"Roll", "Flam"};
    auto& audio = componentFor (*addWaveClip (*track, sineAt ("ids", -6.0), 3.0, 1.0));
    fillAll (audio);
    // A quarter of the way along the clip; the "even 0.25" row below expects this value to be
    // passed on.
    audio.gesture.menuClickFraction = 0.25;

    const std::pair<int, const char*> table[] = {
        {clipUndoId, "undo"},
        {clipRedoId, "redo"},
        {clipSplitAtPlayheadId, "split"},
        {clipSplitLeftEdgeId, "split left"},
        {clipSplitRightEdgeId, "split right"},
        {clipSplitBothEdgesId, "split both"},
        {clipGlueSelectedId, "glue"},
        {clipGlueLeftId, "glue left"},
        {clipGlueRightId, "glue right"},
        {clipBounceId, "bounce"},
        {clipChordsPerBarId, "chords 4"},
        {clipChordsHalfBarId, "chords 2"},
        {clipChordsPerBeatId, "chords 1"},
        {clipChordsToRiffmillId, "riffmill"},
        {clipDetectKeyId, "key"},
        {clipConformId, "conform"},
        {clipTransposeSongUpId, "transpose 1 song"},
        {clipTransposeSongDownId, "transpose -1 song"},
        {clipTransposeUpFirstId + 11, "transpose 12"},
        {clipTransposeDownFirstId + 2, "transpose -3"},
        {clipExplodeNotesId, "explode"},
        {clipMergeMidiId, "merge"},
        {clipSaveMidiId, "save midi"},
        {clipRandomFillId, "fill "},
        {clipFillFirstId + 1, "fill Flam"},
        {clipCopyId, "copy"},
        {clipCutId, "cut"},
        {clipPasteId, "paste"},
        {clipPasteToNewTrackId, "paste new"},
        {clipDuplicateId, "duplicate"},
        {clipDuplicateFirstId + 3, "copies 6"},
        {clipDeleteId, "delete"},
        {clipCloseGapId, "close gap"},
    };

    // Joining the recorded calls makes a second, unwanted callback fail the comparison too.
    for (const auto& [id, expected] : table)
    {
        calls.clear();
        midi.handleMenuResult (id);
        EXPECT_EQ (calls.joinIntoString (";"), expected) << "id " << id;
    }

    calls.clear();
    midi.handleMenuResult (clipFillFirstId + 2); // past the names shown
    EXPECT_TRUE (calls.isEmpty());

    // Audio actions record an action number and a value, which is 0 for those that need none.
    // Pitch passes the signed shift, so 12 below the zero id gives -12, and the effect rows pass
    // their index. Switching a chord or key loop off is sent as -1, since 0 upwards are loop
    // choices.
    const std::pair<int, const char*> audioTable[] = {
        {clipSendToCompId, "comp"},
        {clipSaveAudioId, "save audio"},
        {clipFollowTempoId, "tempo 1"},
        {clipFitToTempoId, "fit"},
        {clipSetSongTempoId, "set tempo"},
        {clipEvenOutId, "even 0.25"},
        {clipChordLoopFirstId + 7, "chord loop 7"},
        {clipChordFollowOffId, "chord loop -1"},
        {clipKeyLoopFirstId + 11, "key loop 11"},
        {clipKeyFollowOffId, "key loop -1"},
        {clipReverseId, "audio 1 0"},
        {clipPitchZeroId - 12, "audio 2 -12"},
        {clipPitchZeroId + 5, "audio 2 5"},
        {clipTapeStopId, "audio 3 0"},
        {clipTapeStartId, "audio 4 0"},
        {clipRemoveFadesId, "audio 5 0"},
        {clipAddEffectFirstId + 11, "audio 6 11"},
        {clipOpenEffectFirstId + 1, "audio 7 1"},
        {clipRemoveEffectFirstId, "audio 8 0"},
        {clipWarpActionFirstId, "warp 1"},
        {clipWarpActionFirstId + 3, "warp 4"},
        {clipEditInMelodyneId, "melodyne"},
    };

    for (const auto& [id, expected] : audioTable)
    {
        calls.clear();
        audio.handleMenuResult (id);
        EXPECT_EQ (calls.joinIntoString (";"), expected) << "id " << id;
    }

    // A JUCE popup menu reports 0 when it closes without a choice, so 0 must not reach a callback.
    calls.clear();
    audio.handleMenuResult (0);
    EXPECT_TRUE (calls.isEmpty());
}

// The switch lives in the settings, not in the clip, so it outlasts this component. Choosing the
// item twice checks both directions and leaves the setting as it was found.
TEST_F (ClipMenuTest, TheSlashChordItemFlipsTheSetting)
{
    auto& c = componentFor (midiClip ({60}));
    const auto before = settings::getBool ("detectSlashChords", true);
    // The entry points into a temporary menu that lives until the end of this statement; read it
    // here, do not store it.
    EXPECT_EQ (findHeaderMenuEntry (buildClipMenu (c), clipSlashChordsId)->ticked, before);
    c.handleMenuResult (clipSlashChordsId);
    EXPECT_EQ (settings::getBool ("detectSlashChords", true), !before);
    EXPECT_EQ (findHeaderMenuEntry (buildClipMenu (c), clipSlashChordsId)->ticked, !before);
    c.handleMenuResult (clipSlashChordsId);
    EXPECT_EQ (settings::getBool ("detectSlashChords", true), before);
}

// The new gain follows from the file's own peak: from -6 dB up to -0.3 dB takes +5.7 dB. The gain
// already set must not enter the sum, so three different starting gains have to end at the same
// value.
TEST_F (ClipMenuTest, NormaliseBringsTheFilesPeakToMinusPointThreeWhateverTheGain)
{
    auto clip = addWaveClip (*track, sineAt ("minus6", -6.0), 0.0, 1.0);
    auto& c = componentFor (*clip);
    fillAll (c);

    for (float gain : {-20.0f, 0.0f, 9.0f})
    {
        clip->setGainDB (gain);
        c.handleMenuResult (clipNormaliseId);
        EXPECT_NEAR (clip->getGainDB(), 5.7f, 0.01f) << "from " << gain;
    }

    EXPECT_EQ (rebuilds, 3);
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Normalise clip");

    // Checks the sound as well as the number: the second is rendered and numpy takes 20 * log10 of
    // the largest sample. The file's -6 dB plus 5.7 dB of gain must come out at -0.3 dB.
    const auto raw = writeRaw (renderOffline (edit, {0.0, 1.0}), "normalised");
    juce::String output;
    ASSERT_EQ (engine::test::runPython ("import sys, numpy as np\n"
                                        "x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)\n"
                                        "print(f'{20 * np.log10(np.abs(x).max()):.4f}')\n",
                                        {raw.getFullPathName()}, output),
               0)
        << output;
    EXPECT_NEAR (output.trim().getDoubleValue(), -0.3, 0.05);
}

// A silent file has no peak to raise, a missing one cannot be read, and a folder exists but is not
// audio. In each case the gain must stay exactly as set, and no rebuild may be asked for.
TEST_F (ClipMenuTest, NormaliseLeavesAMissingOrSilentFileAlone)
{
    auto silent = folder.getChildFile ("silent.wav");
    ASSERT_TRUE (runSox ({"-n", "-r", "44100", "-c", "1", "-b", "16", silent.getFullPathName(), "trim", "0", "1"}));

    for (const auto& file : {silent, folder.getChildFile ("missing.wav"), folder})
    {
        auto clip = addWaveClip (*track, file, 0.0, 1.0);
        clip->setGainDB (-3.0f);
        auto& c = componentFor (*clip);
        fillAll (c);
        c.handleMenuResult (clipNormaliseId);
        EXPECT_EQ (clip->getGainDB(), -3.0f) << file.getFileName();
    }

    EXPECT_EQ (rebuilds, 0);
}

// The presets are fractions of full level in decibels: 20 * log10 (0.8) is -1.94 and 20 * log10
// (0.6) is -4.44. Starting at 7 dB makes the reset to 0 a visible change.
TEST_F (ClipMenuTest, TheGainPresetsAreOneUndoStepEach)
{
    auto clip = addWaveClip (*track, sineAt ("presets", -6.0), 0.0, 1.0);
    clip->setGainDB (7.0f);
    auto& c = componentFor (*clip);
    fillAll (c);

    const std::pair<int, float> presets[] = {{clipGainResetId, 0.0f}, {clipGain80Id, -1.94f}, {clipGain60Id, -4.44f}};

    for (const auto& [id, db] : presets)
    {
        c.handleMenuResult (id);
        EXPECT_NEAR (clip->getGainDB(), db, 0.005f) << id;
        EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Clip gain");
    }

    // A single undo goes from the last preset back to the one before it, not to 0 or to the 7 dB
    // at the start, which shows that the steps were not merged. The undo adds nothing to the
    // rebuild count.
    edit.getUndoManager().undo();
    EXPECT_NEAR (clip->getGainDB(), -1.94f, 0.005f);
    EXPECT_EQ (rebuilds, 3);
}

// Of three markers, with indices 0 to 2, the last must survive the delete command and the middle
// one must go, leaving two.
TEST_F (ClipMenuTest, TheRightClickedInnerWarpMarkerIsDeleted)
{
    auto clip = addWaveClip (*track, sineAt ("markers", -6.0), 0.0, 1.0);
    cliptest::addWarpMarkers (*clip, {{0.0, 0.0}, {0.4, 0.5}, {1.0, 1.0}});
    auto& c = componentFor (*clip);
    fillAll (c);

    c.gesture.menuMarker = 2; // the last one holds the end
    c.handleMenuResult (clipDeleteMarkerId);
    EXPECT_EQ (clip->getWarpTimeManager().getMarkers().size(), 3);

    // With an inner marker under the click the menu has the delete row, which is absent when no
    // marker was clicked.
    c.gesture.menuMarker = 1;
    EXPECT_NE (findHeaderMenuEntry (buildClipMenu (c), clipDeleteMarkerId), nullptr);
    c.handleMenuResult (clipDeleteMarkerId);
    EXPECT_EQ (clip->getWarpTimeManager().getMarkers().size(), 2);
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Delete warp marker");
}

// Takes are listed by the clip's stored list, not by the files on disk, so the missing third file
// still counts and gets a row. Choosing a take swaps the clip's source file, and unpacking adds
// tracks that name the clip's track as their parent.
TEST_F (ClipMenuTest, TakesAreChosenAndUnpackedOntoMarkedTracks)
{
    const auto first = sineAt ("take1", -6.0), second = sineAt ("take2", -12.0);
    auto clip = addWaveClip (*track, first, 0.0, 1.0);
    // Added without an undo manager, so this setup is not a step in the undo history.
    clip->state.appendChild (
        engine::WaveAudioClip::createTakesState (edit, {first.getFullPathName(), second.getFullPathName(),
                                                        folder.getChildFile ("gone.wav").getFullPathName()}),
        nullptr);
    auto& c = componentFor (*clip);
    fillAll (c);

    auto menu = buildClipMenu (c);
    const auto* takes = submenuOf (menu, "Takes (");
    ASSERT_NE (takes, nullptr);
    EXPECT_EQ (takes->text, "Takes (3)");
    EXPECT_EQ (topTexts (takes->entries).joinIntoString ("|"), "Take 1|Take 2|Take 3");
    // The first take is ticked because the clip was made from its file.
    EXPECT_TRUE (takes->entries[0].ticked);
    // The unpack item closes the menu, where a clip without takes has the line saying there are
    // none.
    EXPECT_EQ (menu.back().id, clipUnpackTakesId);

    c.handleMenuResult (clipTakeFirstId + 1);
    EXPECT_EQ (clip->getOriginalFile(), second);
    EXPECT_TRUE (findHeaderMenuEntry (buildClipMenu (c), clipTakeFirstId + 1)->ticked);
    c.handleMenuResult (clipTakeFirstId + 2); // its file is gone
    EXPECT_EQ (clip->getOriginalFile(), second);
    // Two choices have been made and two rebuilds counted, although the second left the source
    // file as it was.
    EXPECT_EQ (rebuilds, 2);

    const auto before = edit.getAudioTracks().size();
    c.handleMenuResult (clipUnpackTakesId);
    const auto after = edit.getAudioTracks();
    ASSERT_GT (after.size(), before);

    // The marks are read back from the saved song, so they must survive the save and not just
    // exist in memory.
    const auto saved = folder.getChildFile ("takes.zellbox");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, saved).wasOk());
    juce::String output;
    // Prints one "id:parent" pair for each track, with "-" as the parent of an unmarked one.
    ASSERT_EQ (engine::test::runPython ("import sys, xml.etree.ElementTree as ET\n"
                                        "root = ET.parse(sys.argv[1]).getroot()\n"
                                        "print(' '.join(t.get('id') + ':' + t.get('zellTakeOf', '-')\n"
                                        "               for t in root.iter('TRACK')))\n",
                                        {saved.getFullPathName()}, output),
               0)
        << output;

    const auto parentId = track->itemID.toString();
    const auto tracks = juce::StringArray::fromTokens (output.trim(), " ", "");
    int marked = 0;

    // A pair such as "1005:1001" counts when the part after the colon is the id of the clip's own
    // track.
    for (const auto& t : tracks)
        if (t.fromFirstOccurrenceOf (":", false, false) == parentId)
            ++marked;

    // Compared with the number of tracks added rather than a fixed count, so the test does not
    // depend on whether the take without a file gets a track.
    EXPECT_EQ (marked, after.size() - before) << output;
    EXPECT_EQ (rebuilds, 3);
}
} // namespace
