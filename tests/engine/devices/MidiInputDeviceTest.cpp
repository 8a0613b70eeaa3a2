/*
 * Tests MIDI inputs from both ends: a virtual input fed by hand, and the machine's own ports with
 * their stored settings. An injected message updates the input's held notes and reaches the
 * registered listener, so the first test compares both after a table of messages. The second test
 * changes a port's settings, rescans the device lists and looks the port up again by its ID.
 */
#include "DeviceTestSupport.h"

#include "engine/devices/VirtualMidiInputDevice.h"

using namespace engine;
using namespace engine::test;

using MidiInputs = NullDeviceFixture;

namespace
{
struct Recorder : public MidiInputDevice::Listener
{
    void handleIncomingMidiMessage (MidiInputDevice&, const juce::MidiMessage& m) override { messages.add (m); }

    juce::Array<juce::MidiMessage> messages;
};
} // namespace

TEST_F (MidiInputs, VirtualInputTracksHeldNotesAndStampsWhatItDelivers)
{
    auto& keys = devices.createVirtualMidiInput ("Keys");
    EXPECT_EQ (&devices.createVirtualMidiInput ("Keys"), &keys);
    EXPECT_EQ (devices.findMidiInputDevice ("virtual:Keys"), &keys);
    EXPECT_TRUE (keys.isEnabled());

    Recorder recorder;
    keys.addListener (&recorder);

    struct Step
    {
        juce::MidiMessage message;
        int channel, note;
        bool held;
    };

    // The steps share one device, so their order matters. Step three plays note 60 on channel 4
    // yet asks about channel 3, whose own note must still be held. The all-notes-off asks about
    // note 127, held since step two.
    const Step steps[] = {
        {juce::MidiMessage::noteOn (3, 60, (juce::uint8)100), 3, 60, true},
        {juce::MidiMessage::noteOn (3, 127, (juce::uint8)1), 3, 127, true},
        {juce::MidiMessage::noteOn (4, 60, (juce::uint8)100), 3, 60, true},
        {juce::MidiMessage::noteOff (4, 60), 4, 60, false},
        {juce::MidiMessage::noteOn (3, 60, (juce::uint8)0), 3, 60, false}, // velocity 0 is a note-off
        {juce::MidiMessage::allNotesOff (3), 3, 127, false},
        {juce::MidiMessage::noteOn (16, 0, (juce::uint8)90), 16, 0, true},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.message.getDescription());
        keys.injectMidiMessage (step.message);
        EXPECT_EQ (keys.isNoteHeld (step.channel, step.note), step.held);
    }

    ASSERT_EQ (recorder.messages.size(), (int)std::size (steps));
    // JUCE creates these messages with time stamp 0, so a later stamp can only come from the
    // input.
    EXPECT_GT (recorder.messages[0].getTimeStamp(), 0.0);
    EXPECT_GE (recorder.messages.getLast().getTimeStamp(), recorder.messages[0].getTimeStamp());

    // Out-of-range questions are simply "no".
    EXPECT_FALSE (keys.isNoteHeld (0, 0));
    EXPECT_FALSE (keys.isNoteHeld (17, 0));
    EXPECT_FALSE (keys.isNoteHeld (16, 128));

    // A disabled input delivers nothing; a removed listener hears nothing.
    keys.setEnabled (false);
    keys.injectMidiMessage (juce::MidiMessage::noteOn (1, 64, (juce::uint8)100));
    EXPECT_FALSE (keys.isNoteHeld (1, 64));
    keys.setEnabled (true);
    keys.removeListener (&recorder);
    keys.injectMidiMessage (juce::MidiMessage::noteOn (1, 64, (juce::uint8)100));
    EXPECT_TRUE (keys.isNoteHeld (1, 64));
    // Still seven: neither the message sent while disabled nor the one after removal was recorded.
    EXPECT_EQ (recorder.messages.size(), (int)std::size (steps));
}

TEST_F (MidiInputs, SystemInputsFollowTheirStoredSettings)
{
    openNull (48000.0, 256, 0, 2);

    if (devices.getNumMidiInputDevices() == 0)
        GTEST_SKIP() << "This machine has no MIDI input ports (no ALSA sequencer clients).";

    auto* input = devices.getMidiInputDevice (0);
    const auto id = input->getDeviceID();
    EXPECT_TRUE (input->isEnabled());
    input->setEnabled (false);
    EXPECT_FALSE (input->isOpen());
    input->setReplacingExistingClips (true);

    devices.rescanDeviceLists();
    // Found afresh by ID, so the test does not rely on the old pointer after a rescan.
    auto* again = devices.findMidiInputDevice (id);
    ASSERT_NE (again, nullptr);
    EXPECT_FALSE (again->isEnabled());
    EXPECT_TRUE (again->isReplacingExistingClips());
}
