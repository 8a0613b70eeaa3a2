/*
 * Drives the timeline panel through the callbacks its clip components carry and through key
 * presses, then reads the result back from the engine's tracks. A helper inserts clips, a rebuild
 * of the rows gives them components, a selection is made and a callback is called on one of those
 * components. The message loop then runs for a moment so that posted work can finish before the
 * checks. Clip positions are compared as one short text for both tracks, other outcomes through
 * the clipboard, the piano roll's selection, toasts and the undo manager.
 */
#include "../tracks/ClipComponentTestSupport.h"

#include "app/Toast.h"
#include "engine/model/AudioClipBase.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/UndoBoundaryTimer.h"
#include "engine/playback/TransportControl.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"
#include "tracks/PianoRollContent.h"

// The clip callbacks the timeline fills with logic of its own: each reaches its command on its clip, through the
// clip menu's answer (the rows may be rebuilt once the menu has gone). And the editing keys the panel takes itself.
namespace
{
// Holds two audio tracks, one long wave and a panel showing the edit. Clips are reached through
// the engine and components through the panel, so a clip inserted by hand needs a rebuild before
// it has a component.
struct TimelineClipCallbacksTest : public cliptest::ClipFixture
{
    TimelineClipCallbacksTest()
    {
        edit.tempoSequence.getTempo (0)->setBpm (120.0);
        other = edit.insertNewAudioTrack ({nullptr, track.get()});
        EXPECT_TRUE (waveformtest::writeWav (wav, 1, 30.0, waveformtest::loud));
        panel.setSize (1000, 600);
        panel.setEdit (&edit);
    }

    // The piano roll windows work on clips of the edit, so they go first, and then the panel lets
    // go of the edit. The edit belongs to the base class and is still alive here.
    ~TimelineClipCallbacksTest() override
    {
        panel.pianoRollWindows.clear();
        panel.setEdit (nullptr);
    }

    // Runs the message loop for the given time, so that work posted by a callback is done before
    // the next check.
    static void settle (int ms = 60) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // The start is passed a second time as the clip's offset, so a clip at 5-6 s begins 5 s into
    // the wave; its 30 s cover the latest clip, which ends at 14. The raw pointer stays good only
    // while the track holds the clip.
    engine::Clip* audio (engine::AudioTrack& on, double start, double end)
    {
        return on.insertWaveClip ("", wav.getFullPathName(), {{start, end}, start}).get();
    }

    /** The component of a clip after a rebuild, or null. */
    ClipComponent* componentOf (const engine::Clip* clip)
    {
        for (auto* component : panel.getClipComponents())
            if (&component->getClip() == clip)
                return component;

        // This is also the answer for a clip inserted since the last rebuild, and the callers here
        // dereference the result unchecked.
        return nullptr;
    }

    /** Rebuilds the rows and selects the clips; the component of the first. */
    ClipComponent& select (const juce::Array<engine::Clip*>& clips)
    {
        // Clips that were only just inserted get their components here; without this the lookups
        // below would return null.
        panel.rebuildComponents();

        // The first clip is selected without modifiers and the others with Ctrl, which adds them
        // to the selection. The list must hold at least one clip, since the first one's component
        // is returned.
        for (int i = 0; i < clips.size(); ++i)
            panel.selectClip (*componentOf (clips[i]),
                              i == 0 ? juce::ModifierKeys() : juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));

        return *componentOf (clips[0]);
    }

    /** The first track's clips by start, then the second's: "0-2,2-4 | 5-6". */
    juce::String layout() const
    {
        const auto of = [] (const engine::AudioTrack& t)
        {
            juce::StringArray found;

            // Zeros are trimmed before the point, so 10.00 becomes "10." and then "10", while 0.50
            // becomes "0.5". The point stops the first trim from eating the zero of 10.
            for (auto* clip : t.getClips())
                found.add (juce::String (clip->getStart(), 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") +
                           "-" +
                           juce::String (clip->getEnd(), 2).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."));

            return found.joinIntoString (",");
        };
        // An empty track adds nothing on its side, so a lone clip on the first track reads "0-4 |
        // ".
        return of (*track) + " | " + of (*other);
    }

    juce::File wav = audioFile ("long.wav");
    engine::AudioTrack::Ptr other;
    // Declared before the panel, which is built with a reference to it and is therefore destroyed
    // first.
    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
};
} // namespace

// Runs the entries one after another on the same fixture. The loop empties the tracks and clears
// the region in between, but the clipboard, the playhead and the undo history carry over, so an
// entry that depends on one of these sets it itself.
TEST_F (TimelineClipCallbacksTest, EachCallbackReachesItsCommand)
{
    using Self = TimelineClipCallbacksTest;

    struct Case
    {
        const char* name;
        // Takes the fixture as an argument, so the entries need no captures.
        std::function<void (Self&)> run;
        // What layout() must return once the entry has run and the message loop has settled.
        const char* layout;
    };

    const Case cases[] = {
        {"Split at Playhead cuts the selected clips at the playhead",
         [] (Self& t)
         {
             // Both clips span the playhead at 2, so both are cut although the callback is called
             // on the first one's component only.
             auto& c = t.select ({t.audio (*t.track, 0.0, 4.0), t.audio (*t.other, 1.0, 3.0)});
             t.edit.getTransport().setPosition (2.0);
             c.onSplitAtPlayhead();
         },
         "0-2,2-4 | 1-2,2-3"},
        {"Glue selected clips joins the pieces of one recording",
         [] (Self& t)
         {
             // The pieces come from splitting one clip at 2, so they share a file and run on from
             // each other; gluing 0-2 and 2-4 must give 0-4 again.
             auto* whole = t.audio (*t.track, 0.0, 4.0);
             t.panel.rebuildComponents();
             t.edit.getTransport().setPosition (2.0);
             t.select ({whole}).onSplitAtPlayhead();
             t.settle();
             // Read again after the split, which turned one clip into two; the rows are rebuilt
             // inside select().
             auto clips = t.track->getClips();
             t.select ({clips[0], clips[1]}).onGlueSelected();
         },
         "0-4 | "},
        {"Copy puts the selection on the clipboard and changes nothing",
         [] (Self& t)
         {
             t.select ({t.audio (*t.track, 1.0, 2.0)}).onCopy();
             // A failing ASSERT leaves only this lambda, which protects the index below; the loop
             // still goes on to compare the layout.
             ASSERT_EQ (t.panel.getClipClipboard().size(), 1u);
             EXPECT_DOUBLE_EQ (t.panel.getClipClipboard()[0].start, 1.0);
         },
         "1-2 | "},
        {"Cut keeps the clips on the clipboard and removes them",
         [] (Self& t)
         {
             // Not selected, so it has to survive the cut.
             t.audio (*t.track, 5.0, 6.0);
             t.select ({t.audio (*t.track, 1.0, 2.0), t.audio (*t.other, 3.0, 4.0)}).onCut();
             t.settle();
             EXPECT_EQ (t.panel.getClipClipboard().size(), 2u);
         },
         "5-6 | "},
        {"Paste lands at the transport, not at the clip",
         [] (Self& t)
         {
             t.select ({t.audio (*t.track, 1.0, 2.0)}).onCopy();
             auto* far = t.audio (*t.other, 10.0, 12.0);
             t.panel.rebuildComponents();
             t.edit.getTransport().setPosition (5.0);
             // Called on a clip at 10 on the second track, yet the copy must land at the playhead,
             // 5, on the track it was copied from.
             t.componentOf (far)->onPaste();
         },
         "1-2,5-6 | 10-12"},
        {"Duplicate repeats the selection right after itself",
         [] (Self& t) { t.select ({t.audio (*t.track, 1.0, 2.0)}).onDuplicate(); }, "1-2,2-3 | "},
        {"Delete with a range deletes the region from the clips",
         [] (Self& t)
         {
             auto& c = t.select ({t.audio (*t.track, 0.0, 10.0)});
             t.audio (*t.other, 12.0, 14.0);
             // The region takes precedence over the selection: 0-10 loses only 2-4, and the rest
             // stays at 4-10 instead of closing the gap.
             t.panel.setTimeRegion (2.0, 4.0);
             c.onDelete();
         },
         "0-2,4-10 | 12-14"},
        {"Delete without one deletes the selected clips",
         [] (Self& t)
         {
             t.audio (*t.other, 12.0, 14.0);
             t.select ({t.audio (*t.track, 0.0, 10.0)}).onDelete();
         },
         " | 12-14"},
        {"Undo takes the last step back and Redo does it again, each rebuilding the rows",
         [] (Self& t)
         {
             auto& c = t.select ({t.audio (*t.track, 0.0, 4.0)});
             // Puts the clip inserted next into an undo step of its own, so that undoing it leaves
             // 0-4 in place.
             t.edit.getUndoManager().beginNewTransaction();
             t.audio (*t.track, 5.0, 6.0);
             t.edit.getUndoManager().beginNewTransaction();
             c.onUndo();
             t.settle();
             EXPECT_EQ (t.panel.getClipComponents().size(), 1) << "the undone clip's component went with it";
             // The undo rebuilt the rows, so the component used before may be gone; Redo is called
             // on the one the panel holds now.
             t.panel.getClipComponents()[0]->onRedo();
             t.settle();
             EXPECT_EQ (t.panel.getClipComponents().size(), 2);
         },
         "0-4,5-6 | "},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (auto* t : {track.get(), other.get()})
            for (auto* clip : t->getClips())
                clip->removeFromParent();

        // A region left by one entry would change the next: with 2-4 still set, "Delete without
        // one" would cut a hole instead of removing the clip.
        panel.clearTimeRegion();
        panel.rebuildComponents();
        c.run (*this);
        settle();
        EXPECT_EQ (layout(), c.layout);
    }
}

// Components are looked up anew for each call, so the test does not depend on whether a callback
// rebuilt the rows.
TEST_F (TimelineClipCallbacksTest, FollowTempoDrumFillsAndSelectedNotes)
{
    // Follow project tempo: the audio clip follows, then stops; a MIDI clip is left alone.
    auto* clip = dynamic_cast<engine::AudioClipBase*> (audio (*track, 0.0, 4.0));
    auto midi = other->insertMIDIClip ({0.0, 4.0});
    midi->getSequence().addNote (60, 0.0, 1.0, 100, 0, nullptr);
    auto& second = *midi->getSequence().addNote (64, 1.0, 1.0, 100, 0, nullptr);
    // A second MIDI clip whose roll stays closed, to show that a selection in one roll does not
    // reach the notes of another clip.
    auto lone = other->insertMIDIClip ({6.0, 8.0});
    auto& elsewhere = *lone->getSequence().addNote (67, 0.0, 1.0, 100, 0, nullptr);
    panel.rebuildComponents();

    componentOf (clip)->onFollowTempo (true);
    EXPECT_TRUE (clip->getAutoTempo());
    componentOf (clip)->onFollowTempo (false);
    EXPECT_FALSE (clip->getAutoTempo());
    // No check follows for this clip; the call only has to return without harm.
    componentOf (midi.get())->onFollowTempo (true);

    // The fills offered by name never hold "none" or an empty name.
    EXPECT_EQ (zell::drumFillNames ({"none", "", "Snare roll", "none", "Tom run"}).joinIntoString ("|"),
               "Snare roll|Tom run");

    for (const auto& name : componentOf (clip)->getDrumFillNames())
        EXPECT_TRUE (name.isNotEmpty() && name != "none") << name;

    // A note is drawn selected while the clip's open piano roll has it selected.
    ASSERT_TRUE (componentOf (midi.get())->isNoteSelected);
    EXPECT_FALSE (componentOf (midi.get())->isNoteSelected (&second)) << "no roll is open";
    panel.openPianoRollFor (*midi, 0.5);
    ASSERT_EQ (panel.pianoRollWindows.size(), 1);
    auto& roll = panel.pianoRollWindows[0]->getContent()->getPianoRollComponent();
    // Ctrl+A in the roll selects both notes of the clip, and the clip's component then reports
    // them as selected.
    roll.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
    ASSERT_EQ (roll.getSelection().size(), 2);
    EXPECT_TRUE (componentOf (midi.get())->isNoteSelected (&second));
    EXPECT_FALSE (componentOf (lone.get())->isNoteSelected (&elsewhere)) << "its clip's roll is not open";
    EXPECT_EQ (componentOf (clip)->isNoteSelected, nullptr) << "only MIDI clips draw notes";
}

// Delete removes the selected chords and leaves the selected clip; with no chord selected but a region it deletes the
// region, not the clip. Shift+Up transposes the selected MIDI clip, Ctrl+V pastes the clips at the playhead.
TEST_F (TimelineClipCallbacksTest, EditingKeysReachTheirCommands)
{
    using K = juce::KeyPress;
    edit.ensureChordTrack();
    panel.addChordNamed (0.0, "C");
    auto* chordTrack = edit.getChordTrack();
    ASSERT_NE (chordTrack, nullptr);
    ASSERT_EQ (chordTrack->getClips().size(), 1);
    auto* clip = audio (*track, 0.0, 10.0);
    // A clip and a chord are selected together, so the Delete below has to choose between them.
    select ({clip});
    panel.setChordSelection ({chordTrack->getClips()[0]});

    EXPECT_TRUE (panel.keyPressed (K (K::deleteKey)));
    settle();
    EXPECT_EQ (chordTrack->getClips().size(), 0);
    EXPECT_EQ (layout(), "0-10 | ");

    // With the chord gone, the same command now finds a clip and a region; Backspace takes the
    // same path as Delete.
    select ({track->getClips()[0]});
    panel.setTimeRegion (2.0, 4.0);
    EXPECT_TRUE (panel.keyPressed (K (K::backspaceKey)));
    settle();
    EXPECT_EQ (layout(), "0-2,4-10 | ");

    auto midi = other->insertMIDIClip ({12.0, 14.0});
    auto* note = midi->getSequence().addNote (60, 0.0, 1.0, 100, 0, nullptr);
    select ({midi.get()});
    EXPECT_TRUE (panel.keyPressed (K (K::upKey, juce::ModifierKeys::shiftModifier, 0)));
    settle();
    // One semitone up from 60, read through the pointer taken before the key press: the note is
    // changed in place, not replaced.
    EXPECT_EQ (note->getNoteNumber(), 61);

    // The MIDI clip is still selected, so it is what gets copied; being 2 s long, it lands at
    // 20-22.
    EXPECT_TRUE (panel.keyPressed (K ('c', juce::ModifierKeys::ctrlModifier, 0)));
    edit.getTransport().setPosition (20.0);
    EXPECT_TRUE (panel.keyPressed (K ('v', juce::ModifierKeys::ctrlModifier, 0)));
    settle();
    EXPECT_EQ (layout(), "0-2,4-10 | 12-14,20-22");
    // Returning false tells JUCE the key was not used, so it is passed on to the parent
    // components.
    EXPECT_FALSE (panel.keyPressed (K ('s', juce::ModifierKeys::ctrlModifier, 0))) << "Ctrl+S is the window's";
}

// The music tools not built yet answer with a toast naming what the menu offered; the MIDI-only and wave-only
// callbacks are filled only for their clips; the Melodyne entries work on the engine's ARA stand-in.
TEST_F (TimelineClipCallbacksTest, MusicToolsAnswerUntilBuiltAndMelodyneWorksOnTheStandIn)
{
    juce::Component toastHost;
    toastHost.setSize (800, 400);
    zell::Toast::host() = &toastHost;
    auto* wave = audio (*track, 0.0, 4.0);
    auto midi = other->insertMIDIClip ({0.0, 4.0});
    panel.rebuildComponents();
    // These two references are used by all the entries below, so none of those calls may rebuild
    // the rows; the Melodyne steps further down look the component up again.
    auto& a = *componentOf (wave);
    auto& m = *componentOf (midi.get());

    // Pairs a call with the command its toast must name; null means that no toast may appear. An
    // empty fill name is announced as "Random".
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { a.onSaveAudioFile(); }, "Save clip as audio file"},
        {[&] { m.onDetectChords (4.0); }, "Detect chords per bar"},
        {[&] { m.onDetectChords (2.0); }, "Detect chords per half-bar"},
        {[&] { m.onDetectChords (1.0); }, "Detect chords per beat"},
        {[&] { m.onDetectChordsToRiffmill(); }, "Detect chords -> Riffmill"},
        {[&] { m.onDetectKey(); }, "Detect key"},
        {[&] { m.onConformToChords(); }, "Conform to chord track"},
        {[&] { m.onSaveMidiFile(); }, "Save clip as MIDI file"},
        {[&] { m.onExplodeNotes(); }, "Explode notes to tracks"},
        {[&] { m.onMergeMidiClips(); }, "Merge MIDI clips to a new track"},
        {[&] { m.onInsertDrumFill ({}); }, "Insert drum fill (Random)"},
        {[&] { m.onInsertDrumFill ("Tom run"); }, "Insert drum fill (Tom run)"},
        {[&] { a.onEditInMelodyne(); }, "Edit in Melodyne"},
        {[&] { a.onFitToSongTempo(); }, "Fit this clip to the song tempo"},
        {[&] { a.onSetSongTempoFromClip(); }, "Set the song tempo from this clip"},
        {[&] { a.onEvenOut (0.5); }, "Even out"},
        {[&] { a.onFollowChordTrack (3); }, "Follow chord track"},
        {[&] { a.onFollowSongKey (-1); }, "Follow song key"},
        {[&] { a.onAudioAction (1, 0); }, "Reverse clip"},
        {[&] { a.onAudioAction (2, -12); }, "Clip pitch"},
        {[&] { a.onAudioAction (8, 0); }, "Remove clip effect"},
        {[&] { a.onWarpMarkerAction (3); }, "Snap warp markers to the grid"},
        {[&] { m.onEditInMelodyne(); }, nullptr}, // a MIDI clip has no Melodyne: nothing to say
        {[&] { m.onFitToSongTempo(); }, nullptr},
    };

    for (const auto& [call, command] : cases)
    {
        // Clears the toast of the previous call, so the list read below belongs to this call
        // alone.
        zell::Toast::deleteAllLiveToasts();
        call();
        const auto& toasts = zell::Toast::liveToasts();

        juce::StringArray texts;

        for (auto* toast : toasts)
            texts.add (toast->getText());

        // Joining the texts also catches a second toast, which would add a "|" to the result.
        EXPECT_EQ (texts.joinIntoString ("|"),
                   command == nullptr ? juce::String() : juce::String (command) + ": not available yet.");
    }

    EXPECT_EQ (m.onSaveAudioFile, nullptr);
    EXPECT_EQ (a.onDetectKey, nullptr);
    EXPECT_EQ (a.onDetectChords, nullptr);

    // Melodyne -> new MIDI clip: nothing for a clip outside Melodyne; in Melodyne without an ARA player (the
    // stand-in never has one) the rows are rebuilt and the owners told.
    int tracksChanged = 0;
    panel.onTracksChanged = [&tracksChanged] { ++tracksChanged; };
    auto* stretched = dynamic_cast<engine::AudioClipBase*> (wave);
    // The clip is not in Melodyne mode yet, so the owners must not be told of a change.
    a.onMelodyneToMidi();
    EXPECT_EQ (tracksChanged, 0);
    // Waits three times the idle interval, long enough for the timer to close the current undo
    // step.
    const auto idle = [] { settle (3 * (int)engine::UndoBoundaryTimer::idleMilliseconds); };
    auto& undo = edit.getUndoManager();
    undo.beginNewTransaction ("Edit in Melodyne");
    stretched->setTimeStretchMode (engine::TimeStretcher::melodyne);
    // Closes the step that switched Melodyne on, so the removal below falls into a separate one.
    idle();
    componentOf (wave)->onMelodyneToMidi();
    EXPECT_EQ (tracksChanged, 1);
    settle();
    EXPECT_EQ (other->getClips().size(), 1) << "no notes, no MIDI clip";

    // Remove Melodyne: off again, and one undo step through the idle boundary.
    componentOf (wave)->onRemoveMelodyne();
    EXPECT_EQ (stretched->getTimeStretchMode(), engine::TimeStretcher::disabled);
    idle();
    // Takes back the removal alone; were both changes in one step, the mode would not return to
    // melodyne.
    undo.undo();
    EXPECT_EQ (stretched->getTimeStretchMode(), engine::TimeStretcher::melodyne);
    zell::Toast::deleteAllLiveToasts();
    // The host is a local component, so the toasts are deleted and the pointer cleared before it
    // goes out of scope.
    zell::Toast::host() = nullptr;
}
