/*
 * Covers what becomes of a recording once it stops: which track its clip ends up on, which doubled
 * MIDI notes are dropped, and what is kept when a recording is cut short. Stopping leaves the raw
 * clips on the armed tracks; a delayed finishing sequence on the message loop then tidies them and
 * raises processed. A test therefore either waits for that count or deliberately acts before it
 * changes. Audio advances through runBlocks and the message loop through pump, so the order of
 * these calls decides what has happened at each check. Refusals to record are checked here as
 * well.
 */
#include "engine/model/EditFileOperations.h"
#include "engine/model/MidiClip.h"
#include "tracks/RecorderTestSupport.h"
#include "tracks/TakeTracks.h"
#include "tracks/TransportStopper.h"

#include <csignal>
#include <sys/resource.h>

namespace recordertest
{
namespace
{
// The helpers turn tracks and clips into short strings, so that one comparison covers number,
// order and position together.
struct AudioRecorderTakesTest : public RecorderFixture
{
    /** A sox-made tone of seconds on the song's own folder. */
    juce::File makeTone (const juce::String& name, double seconds)
    {
        const auto file = getSongFolder().getChildFile (name);
        engine::test::runTool ({"sox", "-n", "-r", "48000", "-c", "1", "-b", "24", file.getFullPathName(), "synth",
                                juce::String (seconds), "sine", "220", "gain", "-6"});
        EXPECT_TRUE (file.existsAsFile());
        return file;
    }

    /** Vox with an older clip over 0..4 s, armed, and every input fed half scale. */
    engine::AudioTrack& armVoxOverAnOlderClip()
    {
        auto& vox = addTrack ("Vox");
        vox.insertWaveClip ("Old", makeTone ("old.wav", 4.0).getFullPathName(), {{0.0, 4.0}, 0.0});
        recorder->setTrackArmed (vox, true);
        feedConstant (0.5f);
        return vox;
    }

    /** Records from a position for a while and stops. */
    void recordFor (double position, double seconds)
    {
        // Returns with the finishing sequence still pending, which lets a test act inside the
        // delay. The assertion leaves just this helper when it fails, not the test that called it.
        edit->getTransport().setPosition (position);
        recorder->startRecording();
        ASSERT_TRUE (edit->getTransport().isRecording()) << text (warnings);
        runBlocks (blocksFor (seconds));
        recorder->stopRecording (false);
    }

    /** Records, then waits for the finishing sequence. */
    void recordAt (double position, double seconds)
    {
        const auto before = processed;
        recordFor (position, seconds);
        ASSERT_TRUE (pumpUntil ([&] { return processed > before; }, 4000));
    }

    /** The edit's audio tracks, by name, in order. */
    juce::String trackNames() const
    {
        juce::StringArray names;

        for (auto* t : edit->getAudioTracks())
            names.add (t->getName());

        return text (names);
    }

    /** A track's clips as "start+length", the start in milliseconds and the length in hundredths (a recording
        runs to the end of its last block). */
    static juce::String clipsOf (const engine::AudioTrack& t)
    {
        juce::StringArray clips;

        // A non-zero offset is added after "@", so an expected "1.000+1.00" also states that the
        // clip plays its source from the very beginning.
        for (auto* c : t.getClips())
            clips.add (juce::String (c->getStart(), 3) + "+" + juce::String (c->getLength(), 2) +
                       (c->getOffset() != 0.0 ? "@" + juce::String (c->getOffset(), 3) : juce::String()));

        return text (clips);
    }
};

TEST_F (AudioRecorderTakesTest, RecordingsOverOlderClipsBecomeTakeTracksUnderTheirSource)
{
    // Vox has a clip across the record point and Gtr is empty there, so one pass shows both
    // outcomes. Bass is added last to show that a take track goes directly below its source and
    // not at the end of the list.
    startRecorder();
    auto& vox = armVoxOverAnOlderClip();
    auto& gtr = addTrack ("Gtr");
    addTrack ("Bass");
    recorder->setTrackArmed (gtr, true);

    // The older clip spans the record point and keeps its start; the new audio on empty space stays put.
    recordAt (1.0, 1.0);
    EXPECT_EQ (trackNames(), "Vox | Vox (take 2) | Gtr | Bass");
    EXPECT_EQ (clipsOf (vox), "0.000+4.00");
    EXPECT_EQ (clipsOf (*findTrack ("Vox (take 2)")), "1.000+1.00");
    EXPECT_EQ (clipsOf (gtr), "1.000+1.00");
    // The link from a take to its source is the source's item ID kept as a string, so it does not
    // depend on the track names.
    EXPECT_EQ (zell::getTakeOf (*findTrack ("Vox (take 2)")), vox.itemID.toString());
    EXPECT_FALSE (zell::isTakeTrack (gtr));

    // New audio knows the tempo it was played at.
    auto* gtrTake = dynamic_cast<engine::WaveAudioClip*> (gtr.getClips().getFirst());
    ASSERT_NE (gtrTake, nullptr);
    EXPECT_DOUBLE_EQ (gtrTake->getLoopInfo().getBpm(), 120.0);

    // With Gtr disarmed the second pass concerns Vox alone. Its clip from 2.0 to 2.5 s again lies
    // within the older one, and it gets a track of its own instead of being added to take 2.
    recorder->setTrackArmed (gtr, false);
    recordAt (2.0, 0.5);
    EXPECT_EQ (trackNames(), "Vox | Vox (take 2) | Vox (take 3) | Gtr | Bass");
    EXPECT_EQ (clipsOf (*findTrack ("Vox (take 3)")), "2.000+0.50");
    EXPECT_EQ (clipsOf (vox), "0.000+4.00");

    // What a user's other tools read: the mark and a source in Recordings as long as the take.
    const auto saved = edit->getEditFile();
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (*edit, saved).wasOk());
    // The saved file is parsed outside the engine. The script prints whether the take's mark
    // equals the id of Vox, then the clip's source, with a tab between them so that spaces in a
    // path do not split the field.
    const auto found = engine::test::runTool ({"/usr/bin/python3", "-c", R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
tracks = {t.get('name'): t for t in root.iter('TRACK')}
take = tracks['Vox (take 2)']
print(take.get('zellTakeOf') == tracks['Vox'].get('id'), take.find('AUDIOCLIP').get('source'), sep='\t')
)",
                                               saved.getFullPathName()})
                           .trim();
    const auto fields = juce::StringArray::fromTokens (found, "\t", "");
    ASSERT_EQ (fields.size(), 2) << found;
    EXPECT_EQ (fields[0], "True");
    // The source is stored relative to the folder of the edit file, so it is resolved from there
    // before its folder and duration are checked.
    const auto source = saved.getParentDirectory().getChildFile (fields[1]);
    EXPECT_EQ (source.getParentDirectory(), getRecordingsFolder());
    EXPECT_NEAR (engine::test::runTool ({"soxi", "-D", source.getFullPathName()}).getDoubleValue(),
                 findTrack ("Vox (take 2)")->getClips().getFirst()->getLength(), 0.0001);
}

TEST_F (AudioRecorderTakesTest, ARecordingStartedBeforeTheLastOneIsTidiedLeavesEachItsOwnClips)
{
    // The second recording starts while the tidying of the first is still pending. It begins at 6
    // s, past the older clip's end at 4 s, so it has no reason to leave Vox.
    startRecorder();
    auto& vox = armVoxOverAnOlderClip();
    recordFor (1.0, 1.0);
    recordFor (6.0, 0.5);
    ASSERT_EQ (processed, 0) << "both recordings were made inside the finishing delay";

    ASSERT_TRUE (pumpUntil ([&] { return processed == 2; }, 5000));
    EXPECT_EQ (trackNames(), "Vox | Vox (take 2)");
    // Each tidying has to act on the clips of its own recording: the one at 1 s moves to a take
    // track, and the one at 6 s stays where it was recorded.
    EXPECT_EQ (clipsOf (vox), "0.000+4.00 | 6.000+0.50");
    EXPECT_EQ (clipsOf (*findTrack ("Vox (take 2)")), "1.000+1.00");
}

TEST_F (AudioRecorderTakesTest, RecordPressedAgainWhilePlayingKeepsPlayingAndStopEndsBoth)
{
    startRecorder();
    auto& vox = addTrack ("Vox");
    recorder->setTrackArmed (vox, true);
    auto& transport = edit->getTransport();

    transport.setPosition (0.5);
    transport.play();
    runBlocks (blocksFor (0.5));
    recorder->startRecording();
    runBlocks (blocksFor (0.5));
    const auto before = transport.getPosition();
    // The argument true stands for Record being pressed again. Playback goes on here because it
    // was already running when the recording began; the position is compared to show that it did
    // not jump either.
    recorder->stopRecording (true);
    EXPECT_FALSE (transport.isRecording());
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_NEAR (transport.getPosition(), before, 0.01);

    recorder->startRecording();
    runBlocks (blocksFor (0.5));
    recorder->stopRecording (false);
    EXPECT_FALSE (transport.isPlaying());

    // A recording begun from a stop ends with Record too.
    recorder->startRecording();
    // Here nothing was playing before the recording, so the same argument leaves the transport
    // stopped.
    runBlocks (blocksFor (0.5));
    recorder->stopRecording (true);
    EXPECT_FALSE (transport.isPlaying());
}

TEST_F (AudioRecorderTakesTest, TwoKeyboardsSoundingOneNoteLeaveOneNote)
{
    startRecorder();
    auto& piano = addTrack ("Piano", true);
    recorder->setTrackArmed (piano, true);
    recorder->startRecording();
    ASSERT_TRUE (edit->getTransport().isRecording()) << text (warnings);
    runBlocks (blocksFor (0.5));

    // Both keyboards feed the track; their copies of a note land 3 ms apart, a chord note beside them stays.
    const auto playhead = context->getPlayheadSnapshot();
    const auto send = [&] (engine::VirtualMidiInputDevice& keys, juce::MidiMessage m, double after)
    {
        m.setTimeStamp (playhead.wallClockSeconds + after);
        keys.injectMidiMessage (m);
    };
    send (*keysA, juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0.001);
    send (*keysB, juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0.004);
    send (*keysA, juce::MidiMessage::noteOn (1, 64, (juce::uint8)100), 0.004);
    runBlocks (blocksFor (0.2));
    // The releases need a fresh snapshot: 0.2 s of audio has passed, and stamps based on the first
    // one would put them next to the note-ons.
    const auto later = context->getPlayheadSnapshot();
    const auto release = [&] (engine::VirtualMidiInputDevice& keys, int note)
    {
        auto m = juce::MidiMessage::noteOff (1, note);
        m.setTimeStamp (later.wallClockSeconds + 0.001);
        keys.injectMidiMessage (m);
    };
    release (*keysA, 60);
    release (*keysB, 60);
    release (*keysA, 64);
    runBlocks (blocksFor (0.2));
    recorder->stopRecording (false);

    // Pitches are gathered from all MIDI clips of the track and sorted, so the result does not
    // depend on which clip holds which note.
    const auto notes = [&]
    {
        juce::StringArray pitches;

        for (auto* c : piano.getClips())
            if (auto* midi = dynamic_cast<engine::MidiClip*> (c))
                for (auto* n : midi->getSequence().getNotes())
                    pitches.add (juce::String (n->getNoteNumber()));

        pitches.sort (false);
        return text (pitches);
    };
    // Checked before the message loop runs the finishing sequence: both copies of note 60 are
    // still there, which shows that the removal belongs to the finishing and not to the input.
    ASSERT_EQ (notes(), "60 | 60 | 64") << "both keyboards were recorded";
    ASSERT_TRUE (pumpUntil ([&] { return processed == 1; }, 4000));
    EXPECT_EQ (notes(), "60 | 64");
}

// The limit is a time while notes are stored in beats, so the tempo converts it: 0.008 s at 60 BPM
// is 0.008 beats, and at 120 BPM 0.016 beats. Of two notes of one pitch inside the window the
// earlier stays, whichever clips they are in. A clip emptied this way is removed from the edit
// unless it still holds controllers.
TEST_F (AudioRecorderTakesTest, DoubledNotesAreThoseOfOnePitchWithinEightMilliseconds)
{
    struct Note
    {
        int clip, pitch;
        double beat;
    };

    struct Case
    {
        const char* name;
        double bpm;
        std::vector<Note> notes;
        bool secondClipHasController;
        const char* left; // per clip, "pitch@beat" joined by ",", clips by " | "; "-" for a clip removed
    };

    // For the 10 BPM rows the window is 0.008 * 20 / 60 = 0.00267 beats, so a gap of 0.0026 falls
    // inside and 0.0028 outside. In the 120 BPM row both 2.005 and 2.01 lie within 0.016 of beat
    // 2, so one note is left and the second clip goes.
    const Case cases[]{
        {"at 60 BPM the window is 0.008 beats", 60.0, {{0, 60, 1.0}, {1, 60, 1.0079}}, false, "60@1 | -"},
        {"just outside it both stay", 60.0, {{0, 60, 1.0}, {1, 60, 1.0081}}, false, "60@1 | 60@1.0081"},
        {"another pitch at the same time stays", 60.0, {{0, 60, 1.0}, {1, 64, 1.0}}, false, "60@1 | 64@1"},
        {"at 10 BPM the window is that of 20 BPM", 10.0, {{0, 60, 1.0}, {1, 60, 1.0026}}, false, "60@1 | -"},
        {"and no wider", 10.0, {{0, 60, 1.0}, {1, 60, 1.0028}}, false, "60@1 | 60@1.0028"},
        {"the first of a run stays, within one clip too",
         120.0,
         {{0, 60, 2.0}, {0, 60, 2.01}, {1, 60, 2.005}},
         false,
         "60@2 | -"},
        {"a clip left with its controllers stays", 60.0, {{0, 60, 1.0}, {1, 60, 1.004}}, true, "60@1 | "},
    };

    startRecorder();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        edit->tempoSequence.getTempo (0)->set (0.0, c.bpm, 0.0f, false);
        auto& keys = addTrack ("Keys", true);
        juce::Array<engine::MidiClip*> clips;
        // These references keep a clip alive after it has been removed from the edit. Without them
        // the raw pointers in clips could dangle when isPartOfEdit is asked below.
        std::vector<juce::ReferenceCountedObjectPtr<engine::MidiClip>> held;

        for (int i = 0; i < 2; ++i)
        {
            auto clip = keys.insertMIDIClip ({0.0, 60.0});
            held.push_back (clip);
            clips.add (clip.get());
        }

        for (const auto& n : c.notes)
            clips[n.clip]->getSequence().addNote (n.pitch, n.beat, 0.5, 100, 0, nullptr);

        // Controller 64 is the sustain pedal; its seven-bit value is passed shifted up by seven
        // bits. It leaves the second clip with something to keep once its note has gone.
        if (c.secondClipHasController)
            clips[1]->getSequence().addControllerEvent (0.5, 64, 127 << 7, nullptr);

        zell::removeDoubledNotes (*edit, clips);

        juce::StringArray left;

        for (auto* clip : clips)
        {
            juce::StringArray notes;

            for (auto* n : clip->getSequence().getNotesSorted())
                notes.add (juce::String (n->getNoteNumber()) + "@" + juce::String (n->getStartBeat()));

            // A removed clip gives "-", and a clip that is still in the edit without notes gives
            // an empty string, so the table can tell the two apart.
            left.add (clip->isPartOfEdit() ? notes.joinIntoString (",") : "-");
        }

        EXPECT_EQ (text (left), c.left);
        edit->deleteTrack (&keys);
    }
}

TEST_F (AudioRecorderTakesTest, RefusalsComeInOrderAndRecordNothing)
{
    struct Case
    {
        const char* name;
        bool audioTrack, inputs, armed;
        const char* title;
        const char* messageStart;
    };

    // The checks run in the order audio track, input, armed track, and the first that fails
    // supplies the message. In the first row all three fail and the missing audio track is the one
    // reported.
    const Case cases[]{
        {"nothing at all", false, false, false, "Cannot record", "Add at least one audio track first."},
        {"no audio track though armed with inputs", false, true, true, "Cannot record", "Add at least one"},
        {"no input", true, false, false, "Cannot record", "No audio or MIDI input device is available."},
        {"no input though armed", true, false, true, "Cannot record", "No audio or MIDI input"},
        {"nothing armed", true, true, false, "Arm a track to record", "No track is record-enabled"},
        {"ready", true, true, true, nullptr, nullptr},
    };

    startRecorder();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String error;
        // Each row gets an empty edit of its own, so neither the fixture's tracks nor an earlier
        // row can satisfy a condition.
        engine::Edit::Options options{engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
        auto other = engine::Edit::createEdit (options, &error);
        ASSERT_NE (other, nullptr) << error;
        juce::StringArray armed;

        if (c.audioTrack)
            armed.add (other->insertNewAudioTrack ({})->itemID.toString());

        // An edit reaches its input devices through its playback context, so leaving the context
        // unallocated is how a row has no inputs.
        if (c.inputs)
            other->getTransport().ensureContextAllocated();

        // Where a row is armed without having an audio track, a made-up ID fills the list. The
        // refusal then cannot come from an empty list of armed tracks.
        if (!c.armed)
            armed.clear();
        else if (armed.isEmpty())
            armed.add ("12345");

        const auto refusal = zell::recordingRefusal (*other, armed);
        ASSERT_EQ (refusal.has_value(), c.title != nullptr);

        if (refusal)
        {
            EXPECT_EQ (refusal->title, c.title);
            EXPECT_TRUE (refusal->message.startsWith (c.messageStart)) << refusal->message;
        }
    }

    // The recorder shows the refusal and records nothing.
    addTrack ("Vox");
    recorder->startRecording();
    EXPECT_FALSE (edit->getTransport().isRecording());
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].startsWith ("Arm a track to record: No track is record-enabled")) << warnings[0];
}
TEST_F (AudioRecorderTakesTest, ATakeStillRunningWhenTheRecorderOrTheWindowGoesIsKept)
{
    // Both orders of closing down must end the recording and leave exactly one clip, neither lost
    // nor added twice.
    for (const bool stopperFirst : {false, true})
    {
        SCOPED_TRACE (stopperFirst ? "the window's stopper goes first" : "the recorder goes");
        startRecorder();
        auto& vox = addTrack ("Vox");
        recorder->setTrackArmed (vox, true);
        feedConstant (0.5f);
        recorder->startRecording();
        runBlocks (blocksFor (0.3));

        if (stopperFirst)
        {
            {
                // The stopper goes out of scope at the end of this block, and its destruction is
                // what ends the recording. The recorder then goes away with the transport already
                // stopped.
                zell::TransportStopper stopper (engine);
                stopper.setEdit (edit.get());
            }
            EXPECT_FALSE (edit->getTransport().isRecording());
        }

        recorder.reset();
        EXPECT_FALSE (edit->getTransport().isRecording());
        EXPECT_EQ (vox.getNumClips(), 1);

        // Taken down by hand, because startRecorder sets everything up again for the second round.
        // The edit goes before the devices are closed.
        device->setInputGenerator ({});
        track = nullptr;
        edit.reset();
        engine.getDeviceManager().closeDevices();
    }
}

TEST_F (AudioRecorderTakesTest, TheTidyingIsSkippedWhenItsEditIsNoLongerBound)
{
    startRecorder();
    auto& vox = armVoxOverAnOlderClip();
    recordFor (1.0, 0.5);
    // Unbinds the edit after the stop but inside the finishing delay. Pumping well past that delay
    // shows that the pending tidying does nothing: the older clip and the new one both stay on
    // Vox, and no take track appears.
    recorder->setEdit (nullptr);

    pump (AudioRecorder::finishDelayMs + 500);
    EXPECT_EQ (processed, 0);
    EXPECT_EQ (trackNames(), "Vox");
    EXPECT_EQ (vox.getNumClips(), 2);
}

// The disk fills while recording (here the process's file size limit): the recording stops by itself, the engine
// says why, and the take keeps exactly what reached the disk.
TEST_F (AudioRecorderTakesTest, ARecordingTheDiskCanNoLongerTakeStopsAndKeepsWhatWasWritten)
{
    startRecorder();
    auto& vox = addTrack ("Vox");
    recorder->setTrackArmed (vox, true);
    feedConstant (0.5f);
    recorder->startRecording();
    ASSERT_TRUE (edit->getTransport().isRecording()) << text (warnings);
    // Some audio has to be written first, so that the take's file exists and the limit can be set
    // from its current size.
    runBlocks (blocksFor (0.2));

    const auto files = getRecordingsFolder().findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_EQ (files.size(), 1);
    const auto take = files.getFirst();

    {
        // Room for about a quarter of a second more of the take, whatever its channels.
        const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit previous{};
        ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
        // The file has three bytes a sample, so 40000 bytes hold about 13333 more frames in mono,
        // or half that in stereo.
        const auto limit = (rlim_t)take.getSize() + 40000;
        // The hard limit is kept as it was, because an unprivileged process may raise its soft
        // limit again only up to that. The limit holds for the whole process and is inherited by
        // the tools it starts, so it is lifted before sox writes the raw copy.
        const rlimit small{limit, previous.rlim_max};
        ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);
        runBlocks (blocksFor (1.5));
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    // The failed write stops the transport by way of the message loop, so the stop has to be
    // waited for; no call to stopRecording is made.
    ASSERT_TRUE (pumpUntil ([&] { return !edit->getTransport().isRecording(); }, 3000));
    EXPECT_FALSE (edit->getTransport().isPlaying());
    ASSERT_EQ (alerts.alerts.size(), 1);
    EXPECT_TRUE (alerts.alerts[0].startsWith ("Recording: Zellbox could not write to \"" + take.getFullPathName() +
                                              "\"; the disk may be full."))
        << alerts.alerts[0];

    // The clip is as long as the file's header says, and the file holds every frame the header counts.
    ASSERT_EQ (vox.getNumClips(), 1);
    const auto frames = engine::test::runTool ({"soxi", "-s", take.getFullPathName()}).getLargeIntValue();
    const auto channels = engine::test::runTool ({"soxi", "-c", take.getFullPathName()}).getIntValue();
    const auto raw = getSongFolder().getChildFile ("take.raw");
    engine::test::runTool ({"sox", take.getFullPathName(), "-t", "raw", raw.getFullPathName()});
    // At least the 0.2 s recorded before the limit must be there, and clearly less than the 1.7 s
    // that were run in total.
    EXPECT_GT (frames, (juce::int64) (0.2 * rate));
    EXPECT_LT (frames, (juce::int64) (1.0 * rate));
    // Raw output has no header, so its size is exactly frames times channels times three bytes. A
    // header counting more frames than were written would show up here.
    EXPECT_EQ (raw.getSize(), frames * channels * 3);
    EXPECT_NEAR (vox.getClips()[0]->getLength(), (double)frames / rate, 1.0 / rate);
}
} // namespace
} // namespace recordertest
