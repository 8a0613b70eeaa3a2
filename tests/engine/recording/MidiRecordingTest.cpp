/*
 * Plays a virtual MIDI keyboard into recordings and compares the resulting clips, takes, live view
 * and dropped-message count with what was sent. A message is stamped from the playhead's pair of
 * wall clock and audible time, and the clip's beats are mapped back to edit seconds, so both ends
 * meet in edit time. Messages must go out in rising time, because sending one can run the
 * transport forward but not back. Tests that loop over several cases release the edit and close
 * the devices after each, then start afresh.
 */
#include "engine/AllocationCounter.h"
#include "engine/devices/VirtualMidiInputDevice.h"
#include "engine/model/MidiClip.h"
#include "engine/playback/GraphBuilder.h"
#include "engine/recording/RecordingTestSupport.h"

namespace engine::test
{

/** A virtual keyboard routed onto the track; messages are stamped on the wall clock just after a block, so the
    edit time they were heard at is that block's audible time plus the offset. */
struct MidiRecordingTest : public RecordingFixture
{
    // Starting comes first because arming needs the track, and the keyboard must exist before it
    // can be armed by its device ID. Both modes are set on the device before any recording begins.
    void startWithKeyboard (bool merge, bool replace)
    {
        start (0, 0);
        keyboard = &engine.getDeviceManager().createVirtualMidiInput ("Keys");
        keyboard->setEnabled (true);
        keyboard->setMergingRecordings (merge);
        keyboard->setReplacingExistingClips (replace);
        arm (VirtualMidiInputDevice::makeDeviceID ("Keys"), *track);
    }

    /** Runs blocks until the audible position reaches seconds, then sends the message heard 1 ms later. */
    double sendAt (double seconds, const juce::MidiMessage& message)
    {
        // Stops at the first block whose end lies beyond the wanted time, so the offset below is
        // shorter than one block. When the time has already gone by, no block runs and the offset
        // is negative.
        while (context->getPlayheadSnapshot().audibleTime + (double)blockSize / rate <= seconds)
            runBlocks (1);

        const auto playhead = context->getPlayheadSnapshot();
        const auto offset = seconds - playhead.audibleTime;
        // The stamp goes on a copy, so the caller's message keeps its own. With a wall clock of
        // 50.000 s at audible time 1.195 s, a message for 1.2 s is stamped 50.005 s.
        auto stamped = message;
        stamped.setTimeStamp (playhead.wallClockSeconds + offset);
        keyboard->injectMidiMessage (stamped);
        return seconds;
    }

    // Sending the note-off runs the transport on to about offSeconds, so the next note has to
    // start later than that.
    void playNote (int pitch, double onSeconds, double offSeconds)
    {
        sendAt (onSeconds, juce::MidiMessage::noteOn (1, pitch, (juce::uint8)100));
        sendAt (offSeconds, juce::MidiMessage::noteOff (1, pitch));
    }

    // Keeps the track's clip order, which callers rely on to tell the clip that was there first
    // from a new take. The pointers are borrowed and go stale when the edit is reset.
    std::vector<MidiClip*> getMidiClips() const
    {
        std::vector<MidiClip*> result;

        for (auto* c : track->getClips())
            if (auto* m = dynamic_cast<MidiClip*> (c))
                result.push_back (m);

        return result;
    }

    /** The current take's notes as (pitch, edit time of the start, edit time of the end). */
    std::vector<std::tuple<int, double, double>> notesOf (const MidiClip& clip) const
    {
        // Note beats count from the clip's content start, so that is added before the tempo map is
        // asked. At 120 BPM, content starting at beat 2 with a note at beat 0.4 gives beat 2.4,
        // which is 1.2 s.
        const auto map = edit->tempoSequence.getTempoMap();
        std::vector<std::tuple<int, double, double>> result;

        for (auto* n : clip.getSequence().getNotesSorted())
            result.emplace_back (n->getNoteNumber(), map->toTime (clip.getContentStartBeat() + n->getStartBeat()),
                                 map->toTime (clip.getContentStartBeat() + n->getEndBeat()));

        return result;
    }

    /** The current take's controller events as (type, value, edit time, note of a poly pressure or -1), in time
        order. */
    std::vector<std::tuple<int, int, double, int>> eventsOf (const MidiClip& clip) const
    {
        const auto map = edit->tempoSequence.getTempoMap();
        std::vector<std::tuple<int, int, double, int>> result;

        for (auto* e : clip.getSequence().getControllerEvents())
            result.emplace_back (e->getType(), e->getControllerValue(),
                                 map->toTime (clip.getContentStartBeat() + e->getBeatPosition()), e->getNoteNumber());

        // Events with equal times could come out in either order, so the cases give the events of
        // one clip distinct times.
        std::sort (result.begin(), result.end(),
                   [] (const auto& a, const auto& b) { return std::get<2> (a) < std::get<2> (b); });
        return result;
    }

    // Borrowed from the device manager and null until startWithKeyboard has run, which points it
    // at a new device each time.
    VirtualMidiInputDevice* keyboard = nullptr;
};

// Each case is a whole recording on a fresh edit holding the same existing clip. Takes from 1 s
// fall inside that clip and must end up in it; takes from 4.2 s on lie past its end at 4 s and
// must make a second clip.
TEST_F (MidiRecordingTest, NotesLandWhereTheyWereHeardMergedReplacedPunchedAndCountedIn)
{
    struct Note
    {
        int pitch;
        double on, off;
    };

    // Values are on the 14-bit scale the clip stores: a 7-bit value is shifted up by 7, so
    // controller value 64 becomes 8192, while a pitch wheel position such as 12000 stays as it is.
    // The note is -1 except for key pressure.
    struct Event
    {
        int type, value;
        double at;
        int note = -1;
    };

    struct Case
    {
        const char* name;
        bool merge, replace, punch;
        int countInBars;
        // Where the transport stands when recording is asked for. In the count-in case this is 6.0
        // s, so the note at 5.0 s falls before it and must be missing from the take.
        double recordPoint;
        std::vector<Note> played;
        std::vector<Note> expected; // in the clip the take lands in, existing notes included
        int expectedClips;
        std::vector<std::pair<double, juce::MidiMessage>> playedEvents{};
        std::vector<Event> expectedEvents{}; // controllers, bend and pressure, existing ones included
    };

    // An existing clip over 0..4 s holds note 40 at 1.5..1.75 s (beats 3..3.5 at 120 BPM) and controller 7 at 1.5 s.
    const Case cases[]{
        {"merge into the clip there",
         true,
         false,
         false,
         0,
         1.0,
         {{60, 1.2, 1.4}},
         {{60, 1.2, 1.4}, {40, 1.5, 1.75}},
         1,
         {{1.3, juce::MidiMessage::controllerEvent (1, 1, 64)}, {1.35, juce::MidiMessage::pitchWheel (1, 12000)}},
         {{1, 64 << 7, 1.3}, {MidiControllerEvent::pitchWheelType, 12000, 1.35}, {7, 100 << 7, 1.5}}},
        {"replace what the take covers",
         true,
         true,
         false,
         0,
         1.0,
         {{62, 1.1, 1.3}, {64, 1.6, 1.9}},
         {{62, 1.1, 1.3}, {64, 1.6, 1.9}},
         1,
         {{1.2, juce::MidiMessage::channelPressureChange (1, 80)}},
         {{MidiControllerEvent::channelPressureType, 80 << 7, 1.2}}},
        {"a new clip of its own", false, false, false, 0, 4.5, {{65, 4.6, 4.8}}, {{65, 4.6, 4.8}}, 2},
        {"programs and key pressure",
         false,
         false,
         false,
         0,
         4.5,
         {{65, 4.6, 4.8}},
         {{65, 4.6, 4.8}},
         2,
         {{4.55, juce::MidiMessage::programChange (1, 12)}, {4.7, juce::MidiMessage::aftertouchChange (1, 65, 90)}},
         {{MidiControllerEvent::programChangeType, 12 << 7, 4.55},
          {MidiControllerEvent::aftertouchType, 90 << 7, 4.7, 65}}},
        {"punch in and out",
         false,
         false,
         true,
         0,
         4.2,
         {{67, 4.3, 4.4}, {69, 4.6, 4.9}, {71, 5.6, 5.7}},
         {{69, 4.6, 4.9}},
         2},
        {"count-in", false, false, false, 1, 6.0, {{48, 5.0, 5.2}, {72, 6.25, 6.5}}, {{72, 6.25, 6.5}}, 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startWithKeyboard (c.merge, c.replace);
        auto existing = track->insertMIDIClip ({0.0, 4.0}, "Existing");
        existing->getSequence().addNote (40, 3.0, 0.5, 90, 0, nullptr);
        existing->getSequence().addControllerEvent (3.0, 7, 100 << 7, nullptr);

        // The engine outlives each case's edit, so the count-in is set even when it is 0;
        // otherwise one case's value would carry into the next.
        engine.setCountInMode (c.countInBars);
        auto& transport = edit->getTransport();
        // The loop range doubles as the punch range. With punch on, the note at 4.3 s comes before
        // 4.5 s and the one at 5.6 s after 5.0 s, so only the note from 4.6 to 4.9 s is expected.
        transport.setLoopRange ({4.5, 5.0});
        transport.setPunchEnabled (c.punch);
        transport.setPosition (c.recordPoint);
        ASSERT_TRUE (transport.record().wasOk());

        // Sent in time order, notes and events interleaved.
        std::vector<std::pair<double, juce::MidiMessage>> toSend (c.playedEvents);

        for (const auto& n : c.played)
        {
            toSend.emplace_back (n.on, juce::MidiMessage::noteOn (1, n.pitch, (juce::uint8)100));
            toSend.emplace_back (n.off, juce::MidiMessage::noteOff (1, n.pitch));
        }

        // sendAt cannot go back in time, so notes and events have to be merged into one rising
        // sequence. The sort is stable, so entries with equal times stay in the order they were
        // added, events first.
        std::stable_sort (toSend.begin(), toSend.end(),
                          [] (const auto& a, const auto& b) { return a.first < b.first; });

        for (const auto& [at, message] : toSend)
            sendAt (at, message);

        // sendAt leaves the transport short of the last message's time, so a few more blocks carry
        // the take past it before the stop.
        runBlocks (4);
        transport.stop();

        const auto clips = getMidiClips();
        ASSERT_EQ ((int)clips.size(), c.expectedClips);
        // One expected clip means the take went into the existing one; otherwise the take is the
        // last clip. The size check above ends the test first if the list is not as long as
        // expected.
        const auto* take = c.expectedClips == 1 ? clips.front() : clips.back();
        const auto notes = notesOf (*take);
        ASSERT_EQ (notes.size(), c.expected.size());

        // Notes come sorted by start, so each case lists its expected notes in that order: in the
        // merge case, note 60 at 1.2 s stands before the existing note 40 at 1.5 s.
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto [pitch, on, off] = notes[i];
            EXPECT_EQ (pitch, c.expected[i].pitch);
            EXPECT_NEAR (on, c.expected[i].on, 0.001);
            EXPECT_NEAR (off, c.expected[i].off, 0.001);
        }

        const auto events = eventsOf (*take);
        ASSERT_EQ (events.size(), c.expectedEvents.size());

        for (size_t i = 0; i < events.size(); ++i)
        {
            const auto [type, value, at, note] = events[i];
            EXPECT_EQ (type, c.expectedEvents[i].type);
            EXPECT_EQ (value, c.expectedEvents[i].value);
            EXPECT_NEAR (at, c.expectedEvents[i].at, 0.001);
            EXPECT_EQ (note, c.expectedEvents[i].note);
        }

        // The take plays back what was played: programs and key pressure come out as the bytes that came in.
        juce::uint16 channels = 0;
        // The clip holds program 12 as 12 << 7 = 1536, so playback has to scale it back: the bytes
        // must again be 0xC0 0x0C, as they came in on channel 1.
        const auto played = GraphBuilder::compileMidiClip (*take, channels);

        for (const auto& [at, message] : c.playedEvents)
            if (message.isProgramChange() || message.isAftertouch())
                EXPECT_TRUE (std::any_of (played.begin(), played.end(),
                                          [&message] (const MidiClipNode::Event& e) {
                                              // Comparing the sizes first keeps std::equal from
                                              // reading past the end of a shorter message.
                                              return e.size == message.getRawDataSize() &&
                                                     std::equal (e.data, e.data + e.size, message.getRawData());
                                          }))
                    << message.getDescription();

        if (c.expectedClips > 1)
        {
            EXPECT_EQ (notesOf (*clips.front()).size(), 1u) << "the clip already there is left alone";
            EXPECT_EQ (eventsOf (*clips.front()).size(), 1u);
        }

        device->setInputGenerator ({});
        keyboard->setEnabled (false);
        // The clip and track references are let go before the edit they belong to is destroyed,
        // and the devices are closed last, so the next case starts with new ones.
        existing = nullptr;
        track = nullptr;
        edit.reset();
        engine.getDeviceManager().closeDevices();
    }
}

TEST_F (MidiRecordingTest, LoopPassesBecomeTakesUnlessMerged)
{
    for (const bool merge : {false, true})
    {
        SCOPED_TRACE (merge ? "merged" : "a take per pass");
        startWithKeyboard (merge, false);
        auto& transport = edit->getTransport();
        transport.setLoopRange ({1.0, 2.0});
        transport.setLooping (true);
        transport.setPosition (1.0);
        ASSERT_TRUE (transport.record().wasOk());

        // One note in each of three passes, heard at 1.25, 1.5 and 1.75 s of the loop.
        for (int pass = 0; pass < 3; ++pass)
        {
            // sendAt looks only at edit time, which repeats in each pass. Without this wait the
            // second note, at 1.5 s, would be sent during the first note's pass, whose playhead
            // has only reached about 1.4 s.
            while (context->getAudiblePass() < pass + 1)
                runBlocks (1);

            // The last pass plays from 1.75 to 1.85 s and sends its controller at 1.9 s, so
            // nothing is held across the loop's end at 2.0 s.
            playNote (60 + pass, 1.25 + 0.25 * pass, 1.25 + 0.25 * pass + 0.1);
            sendAt (1.25 + 0.25 * pass + 0.15, juce::MidiMessage::controllerEvent (1, 1, 10 + pass));
        }

        transport.stop();
        const auto clips = getMidiClips();
        ASSERT_EQ (clips.size(), 1u);
        auto* clip = clips.front();
        // However many passes were recorded, the clip covers the loop range once.
        EXPECT_NEAR (clip->getPosition().time.start, 1.0, 1.0e-9);
        EXPECT_NEAR (clip->getPosition().time.end, 2.0, 1.0e-9);

        if (merge)
        {
            EXPECT_EQ (clip->getNumTakes(), 1);
            EXPECT_EQ (notesOf (*clip).size(), 3u);
            EXPECT_EQ (eventsOf (*clip).size(), 3u);
        }
        else
        {
            ASSERT_EQ (clip->getNumTakes(), 3);
            // The newest pass is the current take, counted from 0.
            EXPECT_EQ (clip->getCurrentTake(), 2);

            for (int take = 0; take < 3; ++take)
            {
                // notesOf and eventsOf read the current take only, so each take is made current
                // before it is checked.
                clip->setCurrentTake (take);
                const auto notes = notesOf (*clip);
                ASSERT_EQ (notes.size(), 1u);
                EXPECT_EQ (std::get<0> (notes[0]), 60 + take);
                EXPECT_NEAR (std::get<1> (notes[0]), 1.25 + 0.25 * take, 0.001);
                const auto events = eventsOf (*clip);
                ASSERT_EQ (events.size(), 1u);
                EXPECT_EQ (std::get<1> (events[0]), (10 + take) << 7);
            }
        }

        keyboard->setEnabled (false);
        track = nullptr;
        edit.reset();
        engine.getDeviceManager().closeDevices();
    }
}

TEST_F (MidiRecordingTest, TakeFillsWhileRecordingAndAFullFifoIsCountedAndReported)
{
    startWithKeyboard (true, false);
    auto& transport = edit->getTransport();
    transport.setPosition (1.0);
    ASSERT_TRUE (transport.record().wasOk());
    auto* instance = findInput (VirtualMidiInputDevice::makeDeviceID ("Keys"));
    ASSERT_NE (instance, nullptr);

    // The message loop takes the take's messages off the MIDI thread's FIFO every 20 ms, long before stop.
    playNote (60, 1.2, 1.4);
    // The test runs on the message thread and has not dispatched since the notes were sent, so
    // nothing has moved them out of the FIFO yet.
    EXPECT_TRUE (instance->getRecordedMidi().empty());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    const auto& soFar = instance->getRecordedMidi();
    ASSERT_EQ (soFar.size(), 2u);
    EXPECT_TRUE (soFar[0].message.isNoteOn());
    EXPECT_NEAR (soFar[0].editTime, 1.2, 0.001);
    EXPECT_TRUE (soFar[1].message.isNoteOff());

    // With the message thread held up nothing drains the FIFO: what finds it full is dropped and counted.
    sendAt (1.5, juce::MidiMessage::controllerEvent (1, 1, 1));
    // One stamp serves the whole flood, which is injected directly rather than through sendAt, so
    // no block or message loop runs in between.
    const auto stamp = juce::Time::getMillisecondCounterHiRes() * 0.001;

    for (int i = 0; i < 40000; ++i)
        keyboard->injectMidiMessage (juce::MidiMessage::controllerEvent (1, 2, i % 128).withTimeStamp (stamp));

    EXPECT_GT (instance->getNumDroppedMidiMessages(), 0);
    // Read before the stop, so that the clip and the alert can both be held against the same
    // number.
    const auto dropped = instance->getNumDroppedMidiMessages();
    transport.stop();

    const auto clips = getMidiClips();
    ASSERT_EQ (clips.size(), 1u);
    EXPECT_EQ (notesOf (*clips.front()).size(), 1u);
    // The 1 is the controller sent at 1.5 s, which found the FIFO drained. Were 10,000 messages
    // dropped, 30,001 events would be left: stopping must still take in everything waiting in the
    // FIFO.
    EXPECT_EQ ((int)eventsOf (*clips.front()).size(), 1 + 40000 - dropped);
    // One alert gives the total, rather than one for each lost message.
    ASSERT_EQ (alerts.alerts.size(), 1);
    EXPECT_TRUE (alerts.alerts[0].contains (juce::String (dropped) + " MIDI messages could not be recorded"))
        << alerts.alerts[0];
}

TEST_F (MidiRecordingTest, MonitoredNotesAreHeardNextBlockAndTheLiveViewGivesEachOnce)
{
    startWithKeyboard (true, false);
    track->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (TestSinePlugin::xmlTypeName, {}), 0);
    // The sine plugin, which makes the notes audible, was added after the context was started, so
    // the graph is rebuilt to include it before any note is sent.
    context->rebuildGraphNow();
    runBlocks (2);
    auto* instance = findInput (VirtualMidiInputDevice::makeDeviceID ("Keys"));
    // The live view keeps nothing until a reader is attached, so this has to come before the first
    // note.
    instance->attachLiveMidiReader (track->itemID);

    struct Case
    {
        MonitorMode mode;
        bool heard;
    };

    for (const auto& c : {Case{MonitorMode::off, false}, Case{MonitorMode::on, true}})
    {
        SCOPED_TRACE (toString (c.mode));
        keyboard->setMonitorMode (c.mode);
        keyboard->injectMidiMessage (juce::MidiMessage::noteOn (1, 69, (juce::uint8)100));
        runBlocks (1);
        // Only the single block after the note-on is looked at, so a monitored note that arrived a
        // block late would fail here.
        EXPECT_EQ (device->getLastOutput().getMagnitude (0, 0, blockSize) > 0.0f, c.heard);
        keyboard->injectMidiMessage (juce::MidiMessage::noteOff (1, 69));
        runBlocks (4);
    }

    juce::Array<TimedMidiMessage> seen;
    instance->readLiveMidi (track->itemID, seen);
    // Both cases count, a note-on and a note-off each: the live view receives messages even with
    // monitoring off.
    ASSERT_EQ (seen.size(), 4);
    EXPECT_TRUE (seen[0].message.isNoteOn());
    EXPECT_TRUE (seen[3].message.isNoteOff());

    seen.clear();
    instance->readLiveMidi (track->itemID, seen);
    EXPECT_TRUE (seen.isEmpty()) << "reading removes them";
}

// A flooded input keeps only the newest messages for the live view, and only once a reader is there: pushing one
// costs the same however many came before, and the MIDI thread neither allocates nor frees for it.
TEST_F (MidiRecordingTest, TheLiveViewKeepsTheNewestOnlyForAnAttachedReaderWithoutTheHeap)
{
    startWithKeyboard (false, false);
    auto* instance = findInput (VirtualMidiInputDevice::makeDeviceID ("Keys"));
    const auto stamp = juce::Time::getMillisecondCounterHiRes() * 0.001;

    // Each message says its number: the channel and the pitch-wheel position.
    const auto numbered = [stamp] (int i)
    { return juce::MidiMessage::pitchWheel (1 + (i / 16384) % 16, i % 16384).withTimeStamp (stamp); };
    // Undoes the numbering above. Message 99999 goes out on channel 7 with wheel position 1695,
    // and 6 * 16384 + 1695 gives 99999 again. Sixteen channels keep 262,144 numbers apart, well
    // above the flood.
    const auto numberOf = [] (const juce::MidiMessage& m)
    { return (m.getChannel() - 1) * 16384 + m.getPitchWheelValue(); };

    for (int i = 0; i < 100; ++i)
        keyboard->injectMidiMessage (numbered (i));

    juce::Array<TimedMidiMessage> seen;
    instance->readLiveMidi (track->itemID, seen);
    EXPECT_TRUE (seen.isEmpty()) << "nothing is kept before a reader attaches; this first read attached one";

    constexpr int flood = 100000, kept = 4096;
    RealtimeCounts pushing;
    {
        // Only the injecting is counted. The counts are copied out before the scope ends, so the
        // checks and the read below do not add to them. The three-byte messages fit inside
        // juce::MidiMessage itself, so building them needs no heap either.
        const ScopedAllocationCounter counter;

        for (int i = 0; i < flood; ++i)
            keyboard->injectMidiMessage (numbered (i));

        pushing = counter.getCounts();
    }
    EXPECT_EQ (pushing.allocations, 0) << pushing.describe();
    EXPECT_EQ (pushing.frees, 0) << pushing.describe();

    instance->readLiveMidi (track->itemID, seen);
    ASSERT_EQ (seen.size(), kept);

    // The survivors are the last 4096, oldest first: the first is number 95904 and the last 99999.
    for (int i = 0; i < kept; ++i)
        ASSERT_EQ (numberOf (seen[i].message), flood - kept + i) << "message " << i;

    // Longer messages stay out (they would need the heap); reading leaves the reader attached.
    seen.clear();
    const juce::uint8 sysex[]{0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7};
    keyboard->injectMidiMessage (juce::MidiMessage (sysex, (int)sizeof (sysex), stamp));
    // A short message follows the long one to show that the reader still receives: exactly one
    // message, number 7, must arrive.
    keyboard->injectMidiMessage (numbered (7));
    instance->readLiveMidi (track->itemID, seen);
    ASSERT_EQ (seen.size(), 1);
    EXPECT_EQ (numberOf (seen[0].message), 7);
}

// What the autosave keeps of a MIDI take still being recorded is the clip a stop would make then, a held note
// ending at that moment.
TEST_F (MidiRecordingTest, TheTakeSoFarIsTheClipAStopThenWouldMake)
{
    startWithKeyboard (false, false);
    auto& transport = edit->getTransport();
    transport.setPosition (1.0);
    ASSERT_TRUE (transport.record().wasOk());
    // A recording that has heard nothing yet offers no clip.
    EXPECT_TRUE (context->getMidiClipsRecordedSoFar().empty());

    playNote (60, 1.2, 1.5);
    sendAt (1.6, juce::MidiMessage::controllerEvent (1, 1, 64));
    // This note gets no note-off, so it is still held both when the take is read early and at the
    // stop.
    sendAt (1.8, juce::MidiMessage::noteOn (1, 64, (juce::uint8)90));
    sendAt (2.0, juce::MidiMessage::controllerEvent (1, 1, 0));
    // Lets the message loop empty the FIFO; until then the take so far would lack the messages
    // just sent.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    // No block runs between reading the clips and reading the position, so both describe the same
    // moment.
    const auto soFar = context->getMidiClipsRecordedSoFar();
    const auto now = context->getAudiblePosition();
    ASSERT_EQ (soFar.size(), 1u);
    EXPECT_EQ (soFar[0].first, track->itemID);

    // Read as a clip of its own, on a track the stop does not touch.
    auto check = edit->insertNewAudioTrack ({});
    // The track keeps the inserted clip alive, so the plain pointer stays good after the returned
    // reference is gone. getMidiClips looks only at the recorded track and does not count this
    // clip.
    auto* kept = dynamic_cast<MidiClip*> (check->insertClipWithState (soFar[0].second).get());
    ASSERT_NE (kept, nullptr);
    transport.stop();

    const auto clips = getMidiClips();
    ASSERT_EQ (clips.size(), 1u);
    const auto stopped = notesOf (*clips.front());
    const auto early = notesOf (*kept);
    ASSERT_EQ (stopped.size(), 2u);
    ASSERT_EQ (early.size(), 2u);
    EXPECT_DOUBLE_EQ (kept->getStart(), clips.front()->getStart());

    // Only pitch and start are compared between the two clips; the ends are checked below against
    // the times that were played.
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (std::get<0> (early[i]), std::get<0> (stopped[i]));
        EXPECT_NEAR (std::get<1> (early[i]), std::get<1> (stopped[i]), 1.0e-6);
    }

    EXPECT_NEAR (std::get<2> (early[0]), 1.5, 0.001);
    // Held: it ends where the take had got to, or at the last message heard when that comes later.
    EXPECT_NEAR (std::get<2> (early[1]), std::max (now, 2.0), 0.001);
    // Compared exactly, times included, so the early clip must place its events just as the
    // stopped one does.
    EXPECT_EQ (eventsOf (*kept), eventsOf (*clips.front()));
}

} // namespace engine::test
