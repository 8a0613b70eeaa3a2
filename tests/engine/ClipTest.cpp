/*
 * Checks how clips behave inside an edit: their position limits, the tracks that hold them, wave
 * properties and takes, the limit set by the source's length, MIDI sequences and loops, chord
 * progressions, markers, and where the song ends. Each test makes an edit, inserts tracks, puts
 * clips on them, and reads the outcome back through getters or the ValueTree state. Positions are
 * in seconds and musical lengths in beats, which at the tempo of 120 BPM run at two to the second.
 * Where a source length matters, a silent WAV file is written and closed before a clip refers to
 * it.
 */
#include "EngineTestSupport.h"

#include "engine/model/ArrangerTrack.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace engine;

using EngineClips = test::EngineFixture;

TEST_F (EngineClips, PositionSettersClampAndKeepContentInPlace)
{
    auto& edit = createEdit();
    auto track = edit.insertNewAudioTrack ({});
    auto clip = track->insertMIDIClip ({2.0, 6.0});

    struct Case
    {
        const char* name;
        std::function<void (Clip&)> op;
        // Expected result of op on a clip lying at 2 to 6 s with offset 0; the loop caps start and
        // length at the 48-hour limit.
        double start, length, offset;
    };

    // The second argument of setStart() keeps the content in place, the third keeps the length.
    // Moving the start from 2 to 3 gives 3 to 7 when the length is kept. It gives 3 to 6 with the
    // offset raised by the 1 s trimmed when the content is kept, and 3 to 6 with offset 0 when
    // neither is. A start of 100 stops 0.001 s before the end at 6, which gives 5.999.
    const Case cases[] = {
        {"move keeps length", [] (Clip& c) { c.setStart (3.0, false, true); }, 3.0, 4.0, 0.0},
        {"trim start keeping content", [] (Clip& c) { c.setStart (3.0, true, false); }, 3.0, 3.0, 1.0},
        {"trim start moving content", [] (Clip& c) { c.setStart (3.0, false, false); }, 3.0, 3.0, 0.0},
        {"start past the end leaves the minimum", [] (Clip& c) { c.setStart (100.0, false, false); }, 5.999, 0.001,
         0.0},
        {"negative start", [] (Clip& c) { c.setStart (-10.0, false, true); }, 0.0, 4.0, 0.0},
        {"not a number is ignored", [] (Clip& c) { c.setStart (std::nan (""), false, true); }, 2.0, 4.0, 0.0},
        {"end", [] (Clip& c) { c.setEnd (10.0, false); }, 2.0, 8.0, 0.0},
        {"end before start", [] (Clip& c) { c.setEnd (1.0, false); }, 2.0, 0.001, 0.0},
        {"length beyond 48 hours", [] (Clip& c) { c.setLength (1.0e9, false); }, 2.0, 172798.0, 0.0},
        {"offset", [] (Clip& c) { c.setOffset (-3.0); }, 2.0, 4.0, 0.0},
        {"position",
         [] (Clip& c) {
             // Both ends lie past 172800 s, which is 48 hours. The start is held at 172800 and
             // nothing fits after it, so the expected length becomes min (0.001, 0), that is 0:
             // the limit wins over the minimum length.
             c.setPosition ({{172801.0, 172900.0}, 1.0});
         },
         172800.0, 0.001, 1.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one clip, so it goes back to 2 to 6 s before each of them; otherwise one
        // case's result would be the next one's starting point.
        clip->setPosition ({{2.0, 6.0}, 0.0});
        c.op (*clip);
        EXPECT_NEAR (clip->getStart(), std::min (c.start, 172800.0), 1e-9);
        // For the length beyond 48 hours this is 172800 - 2 = 172798, the room left after the
        // start.
        EXPECT_NEAR (clip->getLength(), std::min (c.length, 172800.0 - clip->getStart()), 1e-9);
        EXPECT_NEAR (clip->getOffset(), c.offset, 1e-9);
        EXPECT_LE (clip->getEnd(), 172800.0);
    }

    // Beats through the edit's tempo: 120 BPM.
    clip->setPosition ({{2.0, 6.0}, 0.5});
    // At two beats a second, 2 s is beat 4 and 6 s is beat 12. The offset of 0.5 s is one beat, so
    // the content starts at 4 - 1 = 3.
    EXPECT_DOUBLE_EQ (clip->getStartBeat(), 4.0);
    EXPECT_DOUBLE_EQ (clip->getEndBeat(), 12.0);
    EXPECT_DOUBLE_EQ (clip->getContentStartBeat(), 3.0);
    // The content start stays 3 for another reason: it is now start beat 4 minus loop start 1. The
    // earlier offset is not taken off as well, or the result would be 2.
    clip->setLoopRangeBeats ({1.0, 3.0});
    EXPECT_TRUE (clip->isLooping());
    EXPECT_DOUBLE_EQ (clip->getContentStartBeat(), 3.0); // start beat - loop start
}

TEST_F (EngineClips, TracksHoldTheirKindsUpToTheLimitAndClipsMoveBetweenThem)
{
    auto& edit = createEdit();
    auto a = edit.insertNewAudioTrack ({});
    auto b = edit.insertNewAudioTrack ({});
    auto& markers = edit.ensureMarkerTrack();

    // A clip of a kind the track does not hold is refused with a null result, not with an error.
    EXPECT_EQ (a->insertNewClip (ClipType::marker, "m", {0, 1}), nullptr);
    EXPECT_EQ (markers.insertNewClip (ClipType::midi, "x", {0, 1}), nullptr);

    // Fills the track to its limit of 1500 with one-second clips laid end to end, so clip i starts
    // at i seconds.
    for (int i = 0; i < 1500; ++i)
        ASSERT_NE (a->insertNewClip (ClipType::midi, "c", {(double)i, i + 1.0}), nullptr) << i;

    EXPECT_FALSE (a->canAddClip());
    EXPECT_EQ (a->insertMIDIClip ({0, 1}), nullptr);
    // The limit also holds for a clip pasted from an existing state, not just for new ones.
    EXPECT_EQ (a->insertClipWithState (a->getClips()[0]->state), nullptr);

    Clip::Ptr moved = a->getClips()[10];
    ASSERT_TRUE (moved->moveTo (*b));
    EXPECT_EQ (moved->getClipTrack(), b.get());
    EXPECT_TRUE (moved->isPartOfEdit());
    EXPECT_EQ (edit.findClipForID (moved->itemID), moved.get()) << "the same object after a move";
    // The kind is checked on a move too: a MIDI clip cannot enter the marker track.
    EXPECT_FALSE (moved->moveTo (markers));

    // A pasted copy keeps nothing of the original's identity.
    auto pasted = b->insertClipWithState (moved->state);
    ASSERT_NE (pasted, nullptr);
    EXPECT_NE (pasted->itemID, moved->itemID);
    EXPECT_EQ (moved->state.getParent(), b->state) << "the original stays where it is";

    // Sorted by start whatever the tree order.
    b->getClips()[0]->setStart (50.0, false, true);
    // The list is read again after the change, and the clip now at 50 s has to come after the
    // other one.
    const auto sorted = b->getClips();
    EXPECT_LE (sorted[0]->getStart(), sorted[1]->getStart());
}

TEST_F (EngineClips, WaveClipPropertiesClampAndTakes)
{
    auto& edit = createEdit();
    auto track = edit.insertNewAudioTrack ({});
    auto clip = track->insertWaveClip ("Vox", "take2.wav", {{1.0, 3.0}, 0.0});
    ASSERT_NE (clip, nullptr);

    // The numeric setters take values outside their range and hold them at the nearest limit: gain
    // to -100..24 dB, speed ratio to 0.1..10, pitch change to at most 24, transpose to at least
    // -24. A speed ratio of 0 thus becomes 0.1.
    clip->setGainDB (40.0f);
    EXPECT_EQ (clip->getGainDB(), 24.0f);
    clip->setGainDB (-300.0f);
    EXPECT_EQ (clip->getGainDB(), -100.0f);
    clip->setSpeedRatio (50.0);
    EXPECT_EQ (clip->getSpeedRatio(), 10.0);
    clip->setSpeedRatio (0.0);
    EXPECT_EQ (clip->getSpeedRatio(), 0.1);
    clip->setPitchChange (30.0f);
    EXPECT_EQ (clip->getPitchChange(), 24.0f);
    clip->setTranspose (-40);
    EXPECT_EQ (clip->getTranspose(), -24);
    // The clip runs from 1 to 3 s, so a fade of 10 s is cut to its length of 2 s.
    clip->setFadeIn (10.0);
    EXPECT_EQ (clip->getFadeIn(), 2.0) << "fades are clamped to the clip";
    clip->setFadeOutType (AudioFadeCurve::convex);
    EXPECT_EQ (clip->getFadeOutType(), AudioFadeCurve::convex);
    clip->setFadeOutBehaviour (FadeBehaviour::speedRamp);
    EXPECT_EQ (clip->getFadeOutBehaviour(), FadeBehaviour::speedRamp);
    clip->setTimeStretchMode (TimeStretcher::melodyne);
    EXPECT_EQ (clip->getTimeStretchMode(), TimeStretcher::melodyne);
    clip->setAutoPitchMode (AutoPitchMode::chordTrack);
    EXPECT_EQ (clip->getAutoPitchMode(), AutoPitchMode::chordTrack);

    // A tempo out of range is dropped, not held at the limit, so the bpm stays 0 and the clip
    // cannot loop by beats. It can once it has a bpm of 95 and auto tempo is on.
    clip->getLoopInfo().setBpm (10.0);
    EXPECT_EQ (clip->getLoopInfo().getBpm(), 0.0) << "outside 30..1000 is ignored";
    EXPECT_FALSE (clip->canLoopByBeats());
    clip->getLoopInfo().setBpm (95.0);
    clip->setAutoTempo (true);
    EXPECT_TRUE (clip->canLoopByBeats());
    clip->setLoopRangeBeats ({0.0, 8.0});
    EXPECT_TRUE (clip->isLooping());
    clip->disableLooping();
    EXPECT_FALSE (clip->isLooping());

    // Built apart from the edit, so its parts need no undo; attaching the whole tree below is the
    // one change given to the undo manager.
    juce::ValueTree takes (IDs::TAKES);

    for (auto source : {"take1.wav", "take2.wav", "take3.wav"})
    {
        juce::ValueTree take (IDs::TAKE);
        take.setProperty (IDs::source, source, nullptr);
        takes.appendChild (take, nullptr);
    }

    clip->state.appendChild (takes, &edit.getUndoManager());
    EXPECT_TRUE (clip->hasAnyTakes());
    EXPECT_EQ (clip->getTakeDescriptions(), juce::StringArray ({"Take 1", "Take 2", "Take 3"}));
    // No take has been chosen, yet the answer is index 1: the clip's own source, take2.wav, is the
    // second entry. Indexes count from 0 while the descriptions count from 1. Choosing index 2
    // then changes the source to the third file.
    EXPECT_EQ (clip->getCurrentTake(), 1);
    clip->setCurrentTake (2);
    EXPECT_EQ (clip->getSource(), "take3.wav");

    // Puts the three takes on tracks of their own, which with the clip's track makes four. The new
    // tracks start at index 1, directly below the original, and their order is that of the takes,
    // so unpacked[1] plays take2.wav.
    const auto unpacked = clip->unpackTakes (true);
    ASSERT_EQ (unpacked.size(), 3);
    EXPECT_EQ (edit.getAudioTracks().size(), 4);
    EXPECT_EQ (dynamic_cast<WaveAudioClip*> (unpacked[1]->getClips()[0])->getSource(), "take2.wav");
    EXPECT_FALSE (dynamic_cast<WaveAudioClip*> (unpacked[1]->getClips()[0])->hasAnyTakes());
    EXPECT_EQ (edit.getAudioTracks()[1], unpacked[0]) << "below the clip's track";
}

TEST_F (EngineClips, SourceLengthLimitsAnUnloopedClip)
{
    auto& edit = createEdit();
    const auto folder = getTempFolder ("ClipsSourceLength");
    const auto wav = folder.getChildFile ("two-seconds.wav");

    {
        juce::WavAudioFormat format;
        // The writer takes over the file stream. Leaving this block destroys it, which completes
        // and closes the file before the clip asks for its length.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (wav), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        // 96000 samples at 48000 Hz make 2 s.
        juce::AudioBuffer<float> silence (1, 96000);
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
    }

    auto track = edit.insertNewAudioTrack ({});
    auto clip = track->insertWaveClip ("Two", wav.getFullPathName(), {{0.0, 1.0}, 0.5});
    EXPECT_NEAR (clip->getSourceLength(), 2.0, 1e-9);
    // An offset of 0.5 s leaves 2 - 0.5 = 1.5 s to play, so the request for 10 s below is cut to
    // 1.5. At half speed the same 1.5 s of source last 3 s.
    EXPECT_NEAR (clip->getMaximumLength(), 1.5, 1e-9);
    clip->setLength (10.0, false);
    EXPECT_NEAR (clip->getLength(), 1.5, 1e-9);
    clip->setSpeedRatio (0.5);
    EXPECT_NEAR (clip->getMaximumLength(), 3.0, 1e-9);
}

TEST_F (EngineClips, MidiNotesControllersChannelAndLoops)
{
    auto& edit = createEdit();
    auto* um = &edit.getUndoManager();
    auto track = edit.insertNewAudioTrack ({});
    auto clip = track->insertMIDIClip ({0.0, 4.0}); // 8 beats at 120
    auto& list = clip->getSequence();

    EXPECT_EQ (clip->getNumTakes(), 1);
    EXPECT_EQ (list.getMidiChannel(), 1);
    list.setMidiChannel (40, um);
    EXPECT_EQ (list.getMidiChannel(), 16);

    // Pitch 200 and velocity 300 are held at 127, and the negative length becomes some length
    // above zero.
    auto* note = list.addNote (200, 0.5, -1.0, 300, 2, um);
    ASSERT_NE (note, nullptr);
    EXPECT_EQ (note->getNoteNumber(), 127);
    EXPECT_EQ (note->getVelocity(), 127);
    EXPECT_GT (note->getLengthBeats(), 0.0);
    note->setStartAndLength (0.5, 1.5, um);
    note->setNoteNumber (-5, um);
    EXPECT_EQ (note->getNoteNumber(), 0);
    // Start 0.5 plus length 1.5, as set above.
    EXPECT_DOUBLE_EQ (note->getEndBeat(), 2.0);
    // A start that is not a number has no nearest limit, so no note is made.
    EXPECT_EQ (list.addNote (60, std::nan (""), 1.0, 100, 0, um), nullptr);

    struct ControllerCase
    {
        int type, value, stored;
    };

    // Values sit on a 14-bit scale, where a 7-bit controller value is shifted up by seven: 100 is
    // stored as 12800, and 999999 is held at 127 << 7 = 16256. The pitch wheel uses the whole
    // scale, so 20000 is held at 16383. Channel pressure keeps the upper seven bits only: 8197
    // becomes 8192.
    for (const auto& c : {ControllerCase{7, 100 << 7, 100 << 7}, ControllerCase{7, 999999, 127 << 7},
                          ControllerCase{MidiControllerEvent::pitchWheelType, 20000, 16383},
                          ControllerCase{MidiControllerEvent::channelPressureType, (64 << 7) + 5, 64 << 7}})
    {
        auto* e = list.addControllerEvent (1.0, c.type, c.value, um);
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->getType(), c.type);
        EXPECT_EQ (e->getControllerValue(), c.stored);
    }

    EXPECT_EQ (list.addControllerEvent (1.0, 5000, 1, um), nullptr) << "no such type";

    // The note runs from beat 6 to 10, so trimming to 0..8 cuts its end to 8. Moving everything by
    // one beat then takes the first note from 0.5 to 1.5.
    list.addNote (64, 6.0, 4.0, 90, 0, um);
    list.trimOutside (0.0, 8.0, um);
    EXPECT_DOUBLE_EQ (list.getNotesSorted().getLast()->getEndBeat(), 8.0);
    list.moveAllBeatPositions (1.0, um);
    EXPECT_DOUBLE_EQ (list.getNotesSorted()[0]->getStartBeat(), 1.5);

    // Looped: a two-beat loop over eight beats plays four times.
    list.clear (um);
    list.addNote (60, 0.0, 1.0, 100, 0, um);
    list.addNote (62, 1.5, 1.0, 100, 0, um); // crosses the loop end
    clip->setLoopRangeBeats ({0.0, 2.0});
    const auto looped = clip->createSequenceLooped();
    // Eight beats hold four passes of the two-beat loop, with two notes in each. The last note is
    // the second one of the fourth pass, at 6 + 1.5 = 7.5.
    ASSERT_EQ (looped->getNotes().size(), 8);
    const auto notes = looped->getNotesSorted();
    EXPECT_DOUBLE_EQ (notes[1]->getStartBeat(), 1.5);
    EXPECT_DOUBLE_EQ (notes[1]->getLengthBeats(), 0.5) << "cut at the loop end";
    EXPECT_DOUBLE_EQ (notes[2]->getStartBeat(), 2.0);
    EXPECT_DOUBLE_EQ (notes[7]->getStartBeat(), 7.5);
    EXPECT_FALSE (looped->state.getParent().isValid()) << "a detached copy";

    clip->setQuantisation ("1/8T");
    clip->setGroove ("swing 55");
    EXPECT_EQ (clip->getQuantisation(), "1/8T");
    EXPECT_EQ (clip->getGroove(), "swing 55");

    // A clip with no sequence still answers.
    auto empty = track->insertClipWithState (juce::ValueTree (IDs::MIDICLIP));
    ASSERT_NE (empty, nullptr);
    EXPECT_TRUE (dynamic_cast<MidiClip*> (empty.get())->getSequence().getNotes().isEmpty());
}

TEST_F (EngineClips, ChordProgressionsAndMarkers)
{
    auto& edit = createEdit();
    auto* um = &edit.getUndoManager();
    auto& chords = edit.ensureChordTrack();
    auto clip = dynamic_cast<ChordClip*> (chords.insertNewClip (ClipType::chord, "Verse", {0.0, 8.0}).get());
    ASSERT_NE (clip, nullptr);

    // The generator's subtree does not come with the clip; the first getPatternGenerator() call
    // makes it.
    EXPECT_FALSE (clip->state.getChildWithName (IDs::PATTERNGENERATOR).isValid());
    // Inserting the track and the clip may have left undo steps. Clearing them means that anything
    // undoable afterwards would come from making the generator.
    um->clearUndoHistory();
    auto* generator = clip->getPatternGenerator();
    EXPECT_TRUE (clip->state.getChildWithName (IDs::PATTERNGENERATOR).getChildWithName (IDs::PROGRESSION).isValid());
    EXPECT_FALSE (um->canUndo()) << "the generator is made without undo";

    struct NameCase
    {
        const char* written;
        const char* stored;
    };

    // A letter root is put in upper case and spaces around the name go, so "am7" is stored as
    // "Am7". Roman numerals keep their case: "iv" and "V7" stay as written.
    for (const auto& c : {NameCase{"am7", "Am7"}, NameCase{"iv", "iv"}, NameCase{"V7", "V7"}, NameCase{"vi", "vi"},
                          NameCase{"Imaj7", "Imaj7"}, NameCase{" f#m ", "F#m"}, NameCase{"N.C.", "N.C."}})
    {
        SCOPED_TRACE (c.written);
        auto* item = generator->insertItem (-1, "x", um);
        // Planted by hand, so the last check can show that setChordName() removes the pitches
        // along with the old name.
        item->state.setProperty (IDs::pitches, "60,64,67", nullptr);
        item->setChordName (c.written, um);
        EXPECT_EQ (item->getChordName(), c.stored);
        EXPECT_FALSE (item->state.hasProperty (IDs::pitches));
    }

    juce::ValueTree legacy (IDs::PROGRESSIONITEM);
    legacy.setProperty (IDs::name, "Dm", nullptr);
    // Goes straight into the tree without insertItem(); the generator's list has to pick the item
    // up from there.
    generator->state.getChildWithName (IDs::PROGRESSION).appendChild (legacy, um);
    EXPECT_EQ (generator->getProgressionItems().getLast()->getChordName(), "Dm");
    // This item was inserted without a length and reads as 4 beats.
    EXPECT_DOUBLE_EQ (generator->getProgressionItems()[0]->getLengthBeats(), 4.0);

    // Eight items exist by now, seven from the cases and one appended by hand, so 56 more fill the
    // progression. The 65th is refused with null and changes nothing.
    while (generator->getProgressionItems().size() < 64)
        generator->insertItem (0, "C", um);

    EXPECT_EQ (generator->insertItem (0, "C", um), nullptr);
    EXPECT_EQ (generator->getProgressionItems()[0]->getChordName(), "C");

    // Markers.
    auto& markers = edit.getMarkerManager();
    EXPECT_EQ (markers.getNextUniqueID(), 1);
    auto m3 = markers.createMarker (3, 8.0);
    auto m1 = markers.createMarker (1, 2.0, 1.0);
    EXPECT_EQ (edit.getMarkerTrack()->getClips().size(), 2);
    // The next id is one above the highest in use, 3 + 1 = 4, and does not fill the gap at 2.
    EXPECT_EQ (markers.getNextUniqueID(), 4);
    EXPECT_EQ (markers.getMarkers(), juce::Array<MarkerClip*> ({m1.get(), m3.get()}));
    // Both searches leave out a marker lying exactly at the given time: from 2.0 the next is the
    // one at 8, and nothing comes before.
    EXPECT_EQ (markers.getNextMarker (2.0), m3.get());
    EXPECT_EQ (markers.getPrevMarker (8.0), m1.get());
    EXPECT_EQ (markers.getPrevMarker (2.0), nullptr);
    EXPECT_DOUBLE_EQ (m3->getLength(), 0.0);
    // An id below 1 is raised to 1, even though the marker at 2 s already has that id.
    m3->setMarkerID (-4);
    EXPECT_EQ (m3->getMarkerID(), 1);
}

// The song ends with the last clip on an audio track, a nested one's included; chord and marker clips, which the
// edit's length counts, do not move it.
TEST_F (EngineClips, TheSongEndsWithTheLastAudioClip)
{
    auto& edit = createEdit();
    EXPECT_EQ (edit.getEndOfAudioClips(), 0.0);

    auto first = edit.insertNewAudioTrack ({});
    first->insertMIDIClip ({1.0, 5.5});
    auto folder = edit.insertNewFolderTrack ({nullptr, first.get()}, false);
    edit.insertNewAudioTrack ({folder.get(), nullptr})->insertMIDIClip ({2.0, 7.0});
    edit.ensureChordTrack().insertNewClip (ClipType::chord, "C", {0.0, 20.0});
    edit.ensureMarkerTrack().insertNewClip (ClipType::marker, "m", {25.0, 30.0});

    // The nested track's clip ends at 7 s, after the first track's 5.5. The marker clip's end at
    // 30 s sets the length of the edit but not the end of the song.
    EXPECT_DOUBLE_EQ (edit.getEndOfAudioClips(), 7.0);
    EXPECT_DOUBLE_EQ (edit.getLength(), 30.0);
}

// A clip that plays to the end of its source, its start moved earlier with its content in place, keeps its end:
// the earlier start has that much more source after it.
TEST_F (EngineClips, AnEarlierStartKeepsTheEndOfAClipAtItsSourcesEnd)
{
    auto& edit = createEdit();
    const auto file = getTempFolder ("earlier-start").getChildFile ("ten.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 8000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> silence (1, 80000);
        silence.clear();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples()));
    }

    auto track = edit.insertNewAudioTrack ({});
    // 80000 samples at 8000 Hz make 10 s. With offset 8 and length 2 the clip ends exactly where
    // its source does.
    auto clip = track->insertWaveClip ("", file.getFullPathName(), {{8.0, 10.0}, 8.0});
    ASSERT_NEAR (clip->getMaximumLength(), 2.0, 1.0e-9);

    // The offset follows the start down to 7.99, which leaves 10 - 7.99 = 2.01 s of source, just
    // the new length. Measured against the old offset of 8, the length would be cut to 2 and the
    // end would slip to 9.99.
    clip->setStart (7.99, true, false);
    EXPECT_NEAR (clip->getStart(), 7.99, 1.0e-9);
    EXPECT_NEAR (clip->getOffset(), 7.99, 1.0e-9);
    EXPECT_NEAR (clip->getEnd(), 10.0, 1.0e-9);
}
