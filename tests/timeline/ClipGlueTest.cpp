/*
 * Tests gluing neighbouring clips, closing the gap a clip leaves, and transposing MIDI clips and
 * chord names. The fixture's glue() hands zell::glueClips a callback that joins by rendering, so
 * the same call can end as extended, joined, merged or refused. Sound is judged by rendering the
 * track before and after and comparing the two in decibels, positions by the text clipsOn() makes
 * of a track. Where a test undoes a change, it opens a new undo transaction first, or relies on
 * the call to do so, so that the set-up stays.
 */
#include "BounceTestSupport.h"

#include "engine/model/ChordTrack.h"
#include "engine/model/EditOperations.h"
#include "engine/model/MidiNote.h"
#include "engine/model/PitchSequence.h"
#include "timeline/BounceFiles.h"
#include "timeline/ChordTrackEdits.h"
#include "timeline/ClipGlue.h"
#include "timeline/TimelineDrawing.h"
#include "timeline/TrackBounce.h"
#include "tracks/ClipDeclicker.h"

namespace
{
using namespace bouncetest;

struct ClipGlueTest : public SongFixture
{
    // At 120 bpm a second is two beats, which lets the tests place clips in seconds and keys,
    // notes and chords in beats.
    ClipGlueTest() { edit->tempoSequence.getTempo (0)->setBpm (120.0); }

    juce::File sine (const juce::String& name, double rate = 44100.0, double hz = 440.0)
    {
        const auto file = folder.getChildFile (name + ".wav");
        // A name whose file exists gets that file back whatever rate and pitch are asked for, so
        // two different sounds need two names within a folder.
        return file.existsAsFile() ? file : makeSine (file, rate, 4.0, hz, hz * 1.5);
    }

    /** Glues as the timeline does: joins render on the calling thread. */
    zell::GlueWay glue (juce::Array<engine::Clip*> clips, juce::String& error)
    {
        return zell::glueClips (
            clips,
            [this] (juce::Array<engine::Clip*> toJoin, juce::String& joinError)
            { return zell::joinClips (*edit, toJoin, zell::renderWithoutWindow(), joinError); },
            error);
    }

    juce::String clipsOn (engine::AudioTrack& track) const
    {
        juce::StringArray found;

        // The clips are listed in the track's own order, without sorting, so the expected strings
        // fix that order too.
        for (auto* clip : track.getClips())
            found.add (clip->getName() + "@" + juce::String (clip->getStart(), 3) + "-" +
                       juce::String (clip->getEnd(), 3));

        return found.joinIntoString (" ");
    }
};
} // namespace

// Segments of one recording glue back into one clip without rendering; anything that would change their sound joins
// them by rendering instead, and both sound as the segments did.
TEST_F (ClipGlueTest, SegmentsOfOneRecordingGlueAndOthersJoinByRendering)
{
    // Says which render the glued clip is held against. The case with the declicker's fades needs
    // asUnsplit, because its segments dip at the cut and the glued clip must not.
    enum Sound
    {
        asTheSegments, // the glued clip renders as the segments did
        asUnsplit,     // the glued clip renders as the recording did before the split
        notRendered    // only whether the segments glue without rendering
    };

    struct Case
    {
        const char* name;
        std::function<void (engine::AudioClipBase& left, engine::AudioClipBase& right)> change;
        zell::GlueWay expected;
        Sound sound;
    };

    // The 10 ms case puts the right half at 2.51 s and leaves a hole that one longer clip could
    // not reproduce. The other joined cases give one half a file, level, fade, direction or pitch
    // that a single clip cannot hold for just a part of its length.
    const Case cases[] = {
        {"the halves of a split recording", [] (auto&, auto&) {}, zell::GlueWay::extended, asUnsplit},
        {"a half moved 10 ms", [] (auto&, auto& right) { right.setStart (right.getStart() + 0.01, false, true); },
         zell::GlueWay::joined, asTheSegments},
        {"segments of two files",
         [this] (auto&, auto& right) { right.setSource (sine ("other", 44100.0, 550.0).getFullPathName()); },
         zell::GlueWay::joined, asTheSegments},
        {"a right half at -6 dB", [] (auto&, auto& right) { right.setGainDB (-6.0f); }, zell::GlueWay::joined,
         asTheSegments},
        {"a user's fade at the joint", [] (auto& left, auto&) { left.setFadeOut (0.2); }, zell::GlueWay::joined,
         asTheSegments},
        {"a right half reversed", [] (auto&, auto& right) { right.setIsReversed (true); }, zell::GlueWay::joined,
         notRendered},
        {"a right half pitched", [] (auto&, auto& right) { right.setPitchChange (2.0f); }, zell::GlueWay::joined,
         notRendered},
        {"a right half with auto-pitch", [] (auto&, auto& right) { right.setAutoPitch (true); }, zell::GlueWay::joined,
         notRendered},
        {"the declicker's own fades at the cut",
         [] (auto& left, auto& right)
         {
             // The marks set beside these fades are what tells them from the user's fade above.
             // Marked as automatic, they do not stand in the way of extending, and they are gone
             // from the glued sound.
             left.setFadeOut (0.004);
             left.state.setProperty (zell::ClipDeclicker::autoFadeOutID, true, nullptr);
             right.setFadeIn (0.004);
             right.state.setProperty (zell::ClipDeclicker::autoFadeInID, true, nullptr);
         },
         zell::GlueWay::extended, asUnsplit},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh edit for each case keeps the clips and changes of one out of the next.
        edit = makeEdit (engine::Edit::createEmptyEditState ("0.1.0"));
        auto& track = addTrack ("Vox");
        // The clip plays its file from 0.5 s, so after the split at 2.5 s the left half covers 0.5
        // to 2.0 s of the file and the right half goes on from 2.0 s.
        auto whole = track.insertWaveClip ("Vox", sine ("take").getFullPathName(), {{1.0, 4.0}, 0.5});
        // Rendered before the split, since engine::split shortens this same clip and leaves it as
        // the left half.
        const auto unsplit = readAudio (renderTrack (track, {0.0, 5.0}, "unsplit", false));
        auto right = engine::split (*whole, 2.5);
        ASSERT_NE (right, nullptr);
        c.change (*static_cast<engine::AudioClipBase*> (whole.get()),
                  *static_cast<engine::AudioClipBase*> (right.get()));

        // These cases ask for the decision alone: the halves stay unglued and are not rendered.
        if (c.sound == notRendered)
        {
            EXPECT_EQ (zell::gluesWithoutRendering ({whole.get(), right.get()}), c.expected == zell::GlueWay::extended);
            continue;
        }

        // Taken after the change and before the glue, so it holds the sound that a joined clip has
        // to match.
        const auto segments = readAudio (renderTrack (track, {0.0, 5.0}, "segments", false));
        juce::String error;
        // The right half is given first, since the result must not depend on the order of the
        // array.
        EXPECT_EQ (glue ({right.get(), whole.get()}, error), c.expected) << error;
        EXPECT_TRUE (error.isEmpty()) << error;
        ASSERT_EQ (track.getClips().size(), 1) << clipsOn (track);
        const auto glued = readAudio (renderTrack (track, {0.0, 5.0}, "glued", false));

        // Extending keeps the left clip and lengthens it, so the pointer is the same. A join is
        // recognised by the name it makes from the first clip's.
        if (c.expected == zell::GlueWay::extended)
            EXPECT_EQ (track.getClips()[0], whole.get());
        else
            EXPECT_EQ (track.getClips()[0]->getName(), "Vox (joined)");

        // An extended clip plays the recording itself, so it has to match exactly, which the
        // comparison gives as -200 dB. A join plays a newly rendered file and is allowed a small
        // difference, below -90 dB.
        if (c.sound == asUnsplit)
            EXPECT_EQ (largestDifferenceDb (glued, unsplit), -200.0) << "sample for sample";
        else
            EXPECT_LT (largestDifferenceDb (glued, segments), -90.0);
    }
}

// Takes one track through a join, an undo, a join with a name, another undo and two failures, each
// stage starting from the clips the one before left. The clips lie at 0 to 1 s and 1.5 to 2.5 s,
// so the half second of silence between them has to be in the joined file as well.
TEST_F (ClipGlueTest, JoinRendersAtTheSourcesRateIntoOneClipAsOneStep)
{
    auto& track = addTrack ("Keys");
    const auto file = sine ("high", 48000.0);
    // Left without a name, so that the joined clip has to be called plain "Joined".
    auto first = track.insertWaveClip ("", file.getFullPathName(), {{0.0, 1.0}, 0.0});
    auto second = track.insertWaveClip ("B", sine ("other", 48000.0, 660.0).getFullPathName(), {{1.5, 2.5}, 0.2});
    const auto before = readAudio (renderTrack (track, {0.0, 2.5}, "before", false, 48000.0));

    // Closes the set-up's transaction; otherwise the undo below could take back the inserted clips
    // along with the join.
    edit->getUndoManager().beginNewTransaction();
    juce::String error;
    // The later clip is given first, yet the name comes from the earlier one: taken from the
    // array's first, it would be "B (joined)".
    ASSERT_TRUE (zell::joinClips (*edit, {second.get(), first.get()}, zell::renderWithoutWindow(), error)) << error;
    ASSERT_EQ (track.getClips().size(), 1);
    auto* joined = dynamic_cast<engine::AudioClipBase*> (track.getClips()[0]);
    ASSERT_NE (joined, nullptr);
    EXPECT_EQ (joined->getName(), "Joined");
    EXPECT_EQ (joined->getOriginalFile(), recordings.getChildFile ("Joined Keys.wav"));
    EXPECT_EQ (soxi ("-r", joined->getOriginalFile()), "48000");
    EXPECT_LT (largestDifferenceDb (readAudio (renderTrack (track, {0.0, 2.5}, "after", false, 48000.0)), before),
               -90.0);

    // One step takes the join back; the file stays.
    edit->getUndoManager().undo();
    EXPECT_EQ (clipsOn (track), "@0.000-1.000 B@1.500-2.500");
    EXPECT_TRUE (recordings.getChildFile ("Joined Keys.wav").existsAsFile());

    // A first clip with a name gives the joined clip its name.
    auto clips = track.getClips();
    // The undo after this join must leave the new name in place, so it may take back the join but
    // not the renaming.
    clips.getFirst()->setName ("Vox");
    ASSERT_TRUE (zell::joinClips (*edit, clips, zell::renderWithoutWindow(), error)) << error;
    EXPECT_EQ (clipsOn (track), "Vox (joined)@0.000-2.500");

    // A join that cannot write its file leaves the clips and says why.
    edit->getUndoManager().undo();
    // The folder has to go before a plain file can take its path. With a file there, nothing can
    // be created inside it.
    recordings.deleteRecursively();
    ASSERT_TRUE (recordings.replaceWithText ("not a folder"));
    // Emptied so that the message checked below can come from this call alone.
    error.clear();
    EXPECT_FALSE (zell::joinClips (*edit, track.getClips(), zell::renderWithoutWindow(), error));
    EXPECT_TRUE (error.startsWith ("Join didn't work: Couldn't write")) << error;
    EXPECT_EQ (clipsOn (track), "Vox@0.000-1.000 B@1.500-2.500");

    // So does one whose render fails.
    error.clear();
    const zell::BounceRenderer failing = [] (const engine::Renderer::Parameters&, const juce::String&) {
        return zell::RenderOutcome{false, false, "The disk is full."};
    };
    // Removes the plain file left by the failure above, so that this time the message comes from
    // the renderer and not from the blocked folder.
    recordings.deleteFile();
    EXPECT_FALSE (zell::joinClips (*edit, track.getClips(), failing, error));
    EXPECT_EQ (error, "Join didn't work: The disk is full.");
    EXPECT_EQ (clipsOn (track), "Vox@0.000-1.000 B@1.500-2.500");
}

// The flag of findGlueNeighbour is true for the left side and false for the right. B begins 0.04 s
// after A ends and is found, C begins 0.06 s after B ends and is not, so the allowed distance lies
// between the two.
TEST_F (ClipGlueTest, NeighboursAndKinds)
{
    auto& track = addTrack ("Mix");
    const auto file = sine ("take").getFullPathName();
    auto a = track.insertWaveClip ("A", file, {{0.0, 1.0}, 0.0});
    auto b = track.insertWaveClip ("B", file, {{1.04, 2.0}, 0.0});
    auto c = track.insertWaveClip ("C", file, {{2.06, 3.0}, 0.0});

    EXPECT_EQ (zell::findGlueNeighbour (*b, true), a.get()) << "0.04 s away";
    EXPECT_EQ (zell::findGlueNeighbour (*a, false), b.get());
    EXPECT_EQ (zell::findGlueNeighbour (*c, true), nullptr) << "0.06 s away";
    EXPECT_EQ (zell::findGlueNeighbour (*a, true), nullptr);
    EXPECT_EQ (zell::noGlueNeighbour (true), "No clip touching the left edge to glue with.");

    auto midi = track.insertMIDIClip ({3.0, 4.0});
    juce::String error;
    // C and the MIDI clip touch at 3.0 s, so the refusal is about their kinds and not their
    // distance. The four clips stay as they were.
    EXPECT_EQ (glue ({c.get(), midi.get()}, error), zell::GlueWay::refused);
    EXPECT_EQ (error, zell::glueMixedKinds);
    EXPECT_EQ (track.getClips().size(), 4);

    auto other = track.insertMIDIClip ({4.0, 5.0});
    midi->getSequence().addNote (60, 0.0, 1.0, 100, 0, nullptr);
    other->getSequence().addNote (64, 0.0, 1.0, 100, 0, nullptr);
    error.clear();
    // Two touching MIDI clips merge into one, again given in reverse order: five clips before,
    // four after.
    EXPECT_EQ (glue ({other.get(), midi.get()}, error), zell::GlueWay::merged);
    EXPECT_EQ (track.getClips().size(), 4);
}

// Closing the gap a clip leaves: later clips, markers and chords move back, and each key change once: the one
// inside the gap carries its key to the gap's start, the later one moves back by the gap.
TEST_F (ClipGlueTest, CloseGapMovesLaterMaterialAndEachKeyChangeOnce)
{
    auto& track = addTrack ("Bass");
    auto& other = addTrack ("Keys");
    const auto file = sine ("take").getFullPathName();
    track.insertWaveClip ("Early", file, {{0.0, 2.0}, 0.0});
    auto gap = track.insertWaveClip ("Gap", file, {{2.0, 4.0}, 0.0}); // beats 4..8
    track.insertWaveClip ("Late", file, {{4.0, 5.0}, 0.0});
    other.insertWaveClip ("Later", file, {{6.0, 7.0}, 0.0});
    // Beat 12 is at 6 s, so closing a gap of 2 s has to bring this chord to 4 s.
    zell::placeChordsOnChordTrack (*edit,
                                   juce::Array<juce::var>{juce::JSON::parse (R"({"name":"G","beat":12,"beats":4})")});

    auto& keys = edit->pitchSequence;
    // The song begins in C, and the gap covers beats 4 to 8. E at beat 6 is the last change before
    // the gap's end, so it goes to beat 4 and D is dropped. G moves from beat 12 to 12 - 4 = 8.
    keys.insertPitch (5.0, 2, 0, true);  // D inside the gap
    keys.insertPitch (6.0, 4, 0, true);  // E inside the gap: the key at its end
    keys.insertPitch (12.0, 7, 0, true); // G after it

    // Opens a step of its own, so that the undo further down brings back the gap with its D and E
    // but keeps the set-up.
    edit->getUndoManager().beginNewTransaction ("Close gap");
    // The range is that of the clip filling it, and that clip goes too, as "Gap" is missing from
    // the list below. Tracks other than the clip's own are pulled back by the same 2 s.
    zell::closeGapInSong (*edit, {gap->getStart(), gap->getEnd()});

    EXPECT_EQ (clipsOn (track), "Early@0.000-2.000 Late@2.000-3.000");
    EXPECT_EQ (clipsOn (other), "Later@4.000-5.000");
    auto* chord = dynamic_cast<engine::ChordClip*> (edit->getChordTrack()->getClips()[0]);
    EXPECT_NEAR (chord->getStart(), 4.0, 1.0e-9);

    juce::StringArray found;

    for (int i = 0; i < keys.getNumPitches(); ++i)
        found.add (juce::String (keys.getPitch (i)->getStartBeat(), 2) + ":" + zell::keyName (*keys.getPitch (i)));

    EXPECT_EQ (found.joinIntoString (" "), "0.00:C 4.00:E 8.00:G");

    // With a key change right at the gap's end, the ones inside go and that one moves to the start.
    edit->getUndoManager().undo();
    // A lies exactly on the gap's end and is already the key in force there, so neither D nor E
    // has anything to carry over. A moves from beat 8 to 4.
    keys.insertPitch (8.0, 9, 0, true);
    // The gap is given in seconds although the key changes are counted in beats: 2 to 4 s is beats
    // 4 to 8.
    zell::shiftKeyChangesAfterDelete (*edit, {2.0, 4.0});
    found.clear();

    for (int i = 0; i < keys.getNumPitches(); ++i)
        found.add (juce::String (keys.getPitch (i)->getStartBeat(), 2) + ":" + zell::keyName (*keys.getPitch (i)));

    EXPECT_EQ (found.joinIntoString (" "), "0.00:C 4.00:A 8.00:G");
}

// A shift is cut down to what the outermost note allows, and the shift really used is returned.
// The steps build on each other, so the later calls start from notes already moved up.
TEST_F (ClipGlueTest, TransposeHoldsNotesInRangeAndLeavesDrums)
{
    auto& keys = addTrack ("Keys");
    auto& kit = addTrack ("Drum Kit");
    auto high = keys.insertMIDIClip ({0.0, 2.0});
    high->getSequence().addNote (120, 0.0, 1.0, 100, 0, nullptr);
    high->getSequence().addNote (60, 1.0, 1.0, 100, 0, nullptr);
    // This clip counts as drums by its channel, 10, although its track is "Keys". The one on "Drum
    // Kit" has no channel set here and counts by its track.
    auto channel10 = keys.insertMIDIClip ({2.0, 4.0});
    channel10->getSequence().setMidiChannel (10, nullptr);
    channel10->getSequence().addNote (36, 0.0, 1.0, 100, 0, nullptr);
    auto kitClip = kit.insertMIDIClip ({0.0, 2.0});
    kitClip->getSequence().addNote (38, 0.0, 1.0, 100, 0, nullptr);
    zell::placeChordsOnChordTrack (*edit, juce::Array<juce::var>{juce::JSON::parse (R"({"name":"Am7","beat":0})"),
                                                                 juce::JSON::parse (R"({"name":"F#/C#","beat":4})")});

    EXPECT_TRUE (zell::isDrumClip (*channel10));
    EXPECT_TRUE (zell::isDrumClip (*kitClip));
    EXPECT_FALSE (zell::isDrumClip (*high));

    const auto notes = [] (engine::MidiClip& clip)
    {
        juce::StringArray numbers;

        for (auto* note : clip.getSequence().getNotesSorted())
            numbers.add (juce::String (note->getNoteNumber()));

        return numbers.joinIntoString (" ");
    };

    // An empty clip list with true stands for the whole song. Twelve semitones are asked for, but
    // note 120 can rise by only 127 - 120 = 7, so 60 also goes up by 7, to 67, and the chords
    // follow by the same amount.
    EXPECT_EQ (zell::transposeMidi (*edit, {}, 12, true), 7);
    EXPECT_EQ (notes (*high), "127 67");
    EXPECT_EQ (notes (*channel10), "36");
    EXPECT_EQ (notes (*kitClip), "38");
    EXPECT_EQ (edit->getUndoManager().getUndoDescription(), "Transpose song");

    juce::StringArray chords;

    for (auto* clip : edit->getChordTrack()->getClips())
        chords.add (zell::chordClipName (*dynamic_cast<engine::ChordClip*> (clip)));

    EXPECT_EQ (chords.joinIntoString (" "), "Em7 C#/G#") << "Am7 and F#/C# up 7, spelled with sharps";

    // Nothing can go higher: no step at all.
    edit->getUndoManager().beginNewTransaction ("Before");
    // With the history empty, canUndo() shows whether the next call recorded anything. The top
    // note is at 127 by now, so the shift of 3 is cut to 0.
    edit->getUndoManager().clearUndoHistory();
    EXPECT_EQ (zell::transposeMidi (*edit, {high.get()}, 3, false), 0);
    EXPECT_FALSE (edit->getUndoManager().canUndo());
    // Two down from 127 and 67 gives 125 and 65. The drum clip keeps its 38 even when it is named
    // in the list.
    EXPECT_EQ (zell::transposeMidi (*edit, {high.get(), kitClip.get()}, -2, false), -2);
    EXPECT_EQ (notes (*high), "125 65");
    EXPECT_EQ (notes (*kitClip), "38");
    EXPECT_EQ (edit->getUndoManager().getUndoDescription(), "Transpose clip");
}

// The root and the bass after a slash are moved round the twelve semitones, while the rest of the
// name, such as "m7", is kept.
TEST (TransposeChordName, MovesRootAndBass)
{
    struct Case
    {
        const char* name;
        int semitones;
        bool flats;
        const char* expected;
    };

    // Cb is semitone 11, so one up wraps round to 0, which is C; G down 19 is 7 - 19 = -12, also
    // C. "N.C." has no root and comes back unchanged, a small "am" is read as A minor, and a bass
    // that is no note, as in "C/x", stays while the root moves.
    const Case cases[] = {
        {"Am7", 3, false, "Cm7"}, {"F#/C#", 1, false, "G/D"}, {"Bb", 2, false, "C"},     {"Eb", -1, false, "D"},
        {"Db", 1, true, "D"},     {"N.C.", 5, false, "N.C."}, {"am", 2, false, "Bm"},    {"Cb", 1, false, "C"},
        {"E#7", -1, false, "E7"}, {"C/x", 2, false, "D/x"},   {"Eb/Bb", 1, true, "E/B"}, {"G", -19, true, "C"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (zell::transposeChordName (c.name, c.semitones, c.flats), c.expected) << c.name << " " << c.semitones;
}
