/*
 * Checks which input devices feed which tracks, and how the recorder's settings reach those
 * devices. Arming, selecting, monitoring and choosing an input each change the routing, which the
 * tests read back as lines such as "Vox <- wavein:0 (rec)", where "(rec)" marks an input that will
 * be recorded. Audio inputs are dealt out in track order, while MIDI keyboards go to the selected
 * instrument track until one is armed. Device changes are taken up after a delay on the message
 * loop, so those checks pump it first.
 */
#include "tracks/RecorderTestSupport.h"

namespace recordertest
{
namespace
{
using AudioRecorderTest = RecorderFixture;

TEST_F (AudioRecorderTest, ArmedAudioTracksTakeTheirInputsInTrackOrder)
{
    // Choices pair a track with the device ID picked for it. The expected lines are compared as
    // one string, so their order counts too.
    struct Case
    {
        const char* name;
        int numInputs;
        std::vector<const char*> armed;
        std::vector<std::pair<const char*, const char*>> choices;
        const char* monitored;
        std::vector<const char*> expected;
    };

    // Inputs chosen by hand are set aside before the automatic ones are dealt out. With A on
    // wavein:2, B gets wavein:0, the first one free, and not wavein:1 by its position. Monitoring
    // reserves nothing: M hears wavein:0 although A records it.
    const Case cases[]{
        {"two armed tracks take the first two of three inputs",
         3,
         {"A", "B"},
         {},
         nullptr,
         {"A <- wavein:0 (rec)", "B <- wavein:1 (rec)"}},
        {"a chosen input uses up no automatic one",
         3,
         {"A", "B"},
         {{"A", "wavein:2"}},
         nullptr,
         {"A <- wavein:2 (rec)", "B <- wavein:0 (rec)"}},
        {"two tracks choosing one input both record it",
         3,
         {"A", "B"},
         {{"A", "wavein:1"}, {"B", "wavein:1"}},
         nullptr,
         {"A <- wavein:1 (rec)", "B <- wavein:1 (rec)"}},
        {"the monitored track hears the first input without taking it from the armed track",
         3,
         {"A"},
         {},
         "M",
         {"A <- wavein:0 (rec)", "M <- wavein:0", "monitor wavein:0"}},
        {"an unarmed track records nothing", 3, {}, {{"A", "wavein:1"}}, nullptr, {}},
        // Fewer inputs last: the device reopened with more inputs keeps the channels of its last setup.
        {"a chosen input that vanished falls back to the next automatic one",
         2,
         {"A", "B"},
         {{"A", "wavein:2"}},
         nullptr,
         {"A <- wavein:0 (rec)", "B <- wavein:1 (rec)"}},
        {"with one input the second track records nothing", 1, {"A", "B"}, {}, nullptr, {"A <- wavein:0 (rec)"}},
    };

    startRecorder();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        reopenDevice (c.numInputs);

        for (auto* old : edit->getAudioTracks())
            edit->deleteTrack (old);

        // New tracks for each case, added in the order in which the automatic inputs are given
        // out.
        for (const auto* name : {"A", "B", "M"})
            addTrack (name);

        for (const auto& [trackName, deviceID] : c.choices)
            recorder->setAudioInputFor (*findTrack (trackName), deviceID);

        for (const auto* name : c.armed)
            recorder->setTrackArmed (*findTrack (name), true);

        if (c.monitored != nullptr)
            recorder->setMonitoredTrack (*findTrack (c.monitored), true);

        // Applied directly, so that the case does not have to wait for the delayed rerouting that
        // follows the reopened device.
        recorder->applyInputSettings();
        EXPECT_EQ (text (routing()), text (juce::StringArray (c.expected.data(), (int)c.expected.size())));

        // The recorder serves all the cases, so monitoring is switched off before the next one
        // deletes this track.
        if (c.monitored != nullptr)
            recorder->setMonitoredTrack (*findTrack (c.monitored), false);
    }
}

TEST_F (AudioRecorderTest, RoutingNeverEntersTheUndoHistory)
{
    startRecorder();
    auto& vox = addTrack ("Vox");
    auto& undo = edit->getUndoManager();
    // Cleared after the track is added, so that the undo below has nothing but the routing changes
    // it could take back.
    undo.clearUndoHistory();

    recorder->setTrackArmed (vox, true);
    recorder->setAudioInputFor (vox, "wavein:2");
    undo.undo();

    EXPECT_EQ (text (routing()), text (juce::StringArray ("Vox <- wavein:2 (rec)")));
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (AudioRecorderTest, TheKeyboardFollowsTheSelectionUntilAnInstrumentTrackIsArmed)
{
    startRecorder();
    auto& piano = addTrack ("Piano", true);
    auto& organ = addTrack ("Organ", true);

    recorder->setSelectedTrack (&piano);
    EXPECT_EQ (text (routing()), text (juce::StringArray ("Piano <- virtual:Keys A", "Piano <- virtual:Keys B")));

    // Piano is still the selected track, but an armed instrument track takes the keyboards over.
    // Once Organ is disarmed they return to Piano without a new selection.
    recorder->setTrackArmed (organ, true);
    EXPECT_EQ (text (routing()),
               text (juce::StringArray ("Organ <- virtual:Keys A (rec)", "Organ <- virtual:Keys B (rec)")));

    recorder->setMidiInputFor (organ, "virtual:Keys B");
    EXPECT_EQ (text (routing()), text (juce::StringArray ("Organ <- virtual:Keys B (rec)")));

    recorder->setTrackArmed (organ, false);
    EXPECT_EQ (text (routing()), text (juce::StringArray ("Piano <- virtual:Keys A", "Piano <- virtual:Keys B")));

    // With no track armed and the selection no longer followed, nothing is left to feed.
    recorder->setKeyboardFollowsSelection (false);
    EXPECT_TRUE (routing().isEmpty());
}

TEST_F (AudioRecorderTest, LeavingATrackWithHeldNotesReleasesThemAndTheSustainOnEveryChannel)
{
    startRecorder();
    auto& piano = addTrack ("Piano", true);
    auto& organ = addTrack ("Organ", true);
    recorder->setSelectedTrack (&piano);
    pump (50); // the graph with the new tracks is built on the message loop
    runBlocks (2);

    // Two keyboards on different channels each hold a note, so the release has to cover both
    // devices and both channels.
    keysA->injectMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100));
    keysB->injectMidiMessage (juce::MidiMessage::noteOn (3, 64, (juce::uint8)100));
    runBlocks (2);
    auto& pianoLog = logOf (piano);
    ASSERT_EQ (text (pianoLog.describe()), text (juce::StringArray ("noteOn 1 60", "noteOn 3 64")));
    // Resetting the count empties the log, so that what follows is just what leaving the track
    // sends.
    pianoLog.count = 0;

    recorder->setSelectedTrack (&organ);
    runBlocks (2);

    // The held notes are released first, then controller 64, the sustain pedal, is set to 0 on all
    // 16 channels, including those on which nothing was played.
    juce::StringArray expected{"noteOff 1 60", "noteOff 3 64"};

    for (int channel = 1; channel <= 16; ++channel)
        expected.add ("cc " + juce::String (channel) + " 64 0");

    EXPECT_EQ (text (pianoLog.describe()), text (expected));
    EXPECT_TRUE (logOf (organ).describe().isEmpty());

    // One source for all of them, and the same the next time.
    const auto source = pianoLog.events[0].source;

    for (int i = 0; i < pianoLog.count; ++i)
        EXPECT_TRUE (pianoLog.events[(size_t)i].source == source) << i;

    // No key is held this time, yet leaving the track still sends events, and they must carry the
    // same source as before.
    pianoLog.count = 0;
    recorder->setSelectedTrack (&piano);
    recorder->setSelectedTrack (&organ);
    runBlocks (2);
    ASSERT_GT (pianoLog.count.load(), 0);
    EXPECT_TRUE (pianoLog.events[0].source == source);
}

TEST_F (AudioRecorderTest, StoredSettingsAreClampedAndBlankLinesDropped)
{
    struct Case
    {
        double storedBoost;
        float boost;
    };

    // The boost is limited to 0 to 24 dB when a recorder is constructed, so the stored value is
    // set first and a new recorder made for each case.
    for (const auto& c : {Case{30.0, 24.0f}, Case{-5.0, 0.0f}, Case{12.5, 12.5f}})
    {
        SCOPED_TRACE (c.storedBoost);
        zell::settings::setDouble ("inputBoostDb", c.storedBoost);
        AudioRecorder fresh (engine);
        EXPECT_FLOAT_EQ (fresh.getRecordingBoost(), c.boost);
    }

    zell::settings::setString ("midiInputsDisabled", "in-1\n\n   \n\t\nin-2\n");
    AudioRecorder fresh (engine);
    EXPECT_EQ (text (fresh.getMidiInputsDisabled()), "in-1 | in-2");

    // A change is written back at once from the cleaned list: in-1 goes, in-3 is added at the end,
    // and the blank lines do not return.
    fresh.setMidiInputEnabled ("in-1", true);
    fresh.setMidiInputEnabled ("in-3", false);
    EXPECT_EQ (zell::settings::getString ("midiInputsDisabled", {}), "in-2\nin-3");
}

TEST_F (AudioRecorderTest, DeviceOptionsReachTheDevices)
{
    startRecorder();
    recorder->setMidiInputEnabled (keysB->getDeviceID(), false);
    recorder->setRecordingBoost (9.0f);

    EXPECT_TRUE (keysA->isEnabled());
    EXPECT_FALSE (keysB->isEnabled());

    // The states list disabled keyboards too, so that they can be switched on again, whereas
    // getEnabledMidiInputs leaves them out.
    const auto states = recorder->getMidiInputStates();
    ASSERT_EQ (states.size(), 2u);
    EXPECT_TRUE (states[0].enabled);
    EXPECT_FALSE (states[1].enabled);
    EXPECT_EQ (recorder->getEnabledMidiInputs().size(), 1u);
    ASSERT_EQ (recorder->getEnabledAudioInputs().size(), 3u);

    for (int i = 0; i < engine.getDeviceManager().getNumWaveInputDevices(); ++i)
        EXPECT_FLOAT_EQ (engine.getDeviceManager().getWaveInputDevice (i)->getRecordAdjustmentDb(), 9.0f);

    // MIDI monitoring goes off while the chord listener listens, and comes back.
    recorder->setMidiMonitoringMuted (true);
    EXPECT_EQ (keysA->getMonitorMode(), engine::MonitorMode::off);
    recorder->setMidiMonitoringMuted (false);
    EXPECT_EQ (keysA->getMonitorMode(), engine::MonitorMode::on);

    // Stereo pairs regroup the inputs and forget the choices made among the mono ones.
    auto& vox = addTrack ("Vox");
    // Pairing turns three mono inputs into wavein:0+1 and wavein:2, the odd one staying single. No
    // input is called wavein:1 any more, so the choice reads back as empty.
    recorder->setAudioInputFor (vox, "wavein:1");
    recorder->setStereoInputPairs (true);
    juce::StringArray inputs;

    for (const auto& input : recorder->getEnabledAudioInputs())
        inputs.add (input.identifier);

    EXPECT_EQ (text (inputs), "wavein:0+1 | wavein:2");
    EXPECT_TRUE (recorder->getAudioInputFor (vox).isEmpty());
}

TEST_F (AudioRecorderTest, DeviceChangesRerouteLaterAndNotWhileRecording)
{
    startRecorder();
    auto& vox = addTrack ("Vox");
    auto& piano = addTrack ("Piano", true);
    recorder->setTrackArmed (vox, true);
    const juce::StringArray routed{"Vox <- wavein:0 (rec)"};
    ASSERT_EQ (text (routing()), text (routed));

    // A change that leaves the audio inputs as they were does not route again: a target taken away by hand stays
    // away.
    findInput ("wavein:0")->removeTarget (vox.itemID, nullptr);
    engine.getDeviceManager().sendChangeMessage();
    pump (800);
    EXPECT_TRUE (routing().isEmpty());

    // New input objects are routed again, 400 ms after the change.
    reopenDevice (2);
    EXPECT_TRUE (pumpUntil ([&] { return routing() == routed; }, 3000)) << routing().joinIntoString (", ");

    // A keyboard plugged in while recording is routed once the recording has ended.
    recorder->setTrackArmed (vox, false);
    recorder->setTrackArmed (piano, true);
    recorder->startRecording();
    ASSERT_TRUE (edit->getTransport().isRecording()) << warnings.joinIntoString ("\n");

    auto& keysC = engine.getDeviceManager().createVirtualMidiInput ("Keys C");
    // Far longer than the delay, so the new keyboard is held back by the running recording and not
    // by the timer.
    pump (2500);
    EXPECT_FALSE (routing().contains ("Piano <- virtual:Keys C (rec)"));

    recorder->stopRecording (false);
    EXPECT_TRUE (pumpUntil ([&] { return routing().contains ("Piano <- virtual:Keys C (rec)"); }, 3000))
        << routing().joinIntoString (", ");
    EXPECT_TRUE (keysC.isEnabled());
}

TEST_F (AudioRecorderTest, TheInputMeterIsThatOfTheFirstAudioInputFeedingTheTrack)
{
    startRecorder();
    auto& vox = addTrack ("Vox");
    auto& gtr = addTrack ("Gtr");
    EXPECT_EQ (recorder->inputLevelMeasurerFor (vox), nullptr);

    recorder->setAudioInputFor (vox, "wavein:1");
    recorder->setTrackArmed (vox, true);
    // The address is compared, as the meter has to be the device's own and not a copy. Gtr is not
    // armed and has no input, so it gives null, as Vox did before it was armed.
    EXPECT_EQ (recorder->inputLevelMeasurerFor (vox),
               &engine.getDeviceManager().findWaveInputDevice ("wavein:1")->getLevelMeasurer());
    EXPECT_EQ (recorder->inputLevelMeasurerFor (gtr), nullptr);
}
} // namespace
} // namespace recordertest
