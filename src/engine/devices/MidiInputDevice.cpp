/*
 * Opens and closes one system MIDI port and passes its messages on to listeners. Incoming messages
 * reach deliver, which gives them a time if they have none, records which notes are down and then
 * calls the listeners. The setters report real changes to the device manager, while
 * restoreSettings applies stored values without reporting. The held-note words are atomic because
 * the MIDI thread writes them while other threads may read them.
 */
#include "engine/devices/MidiInputDevice.h"

#include "engine/devices/DeviceManager.h"

namespace engine
{

MidiInputDevice::MidiInputDevice (DeviceManager& owner, const juce::MidiDeviceInfo& deviceInfo)
    : manager (owner)
    , info (deviceInfo)
{
}

MidiInputDevice::~MidiInputDevice()
{
    // Stops JUCE's MIDI thread before the listeners go.
    input.reset();
}

void MidiInputDevice::setEnabled (bool shouldBeEnabled)
{
    if (enabled == shouldBeEnabled)
        return;

    // Set before the port is opened and left true if opening fails, so the setting records the
    // user's choice and isOpen the actual state.
    enabled = shouldBeEnabled;

    if (enabled)
        openPort();
    else
        closePort();

    manager.midiInputChanged (*this);
}

void MidiInputDevice::openPort()
{
    // Makes a repeated call harmless: a port that is already open keeps running.
    if (input != nullptr)
        return;

    input = juce::MidiInput::openDevice (info.identifier, this);

    if (input != nullptr)
        input->start();
    else
        juce::Logger::writeToLog ("Could not open the MIDI input \"" + info.name +
                                  "\"; it stays enabled and is tried again when the device list changes.");
}

void MidiInputDevice::closePort()
{
    if (input != nullptr)
        input->stop();

    input.reset();

    // The note-offs for keys still down can't arrive through a closed port, so their bits would
    // otherwise stay set.
    for (auto& word : heldNotes)
        word.store (0);
}

void MidiInputDevice::setMonitorMode (MonitorMode mode)
{
    if (monitorMode.exchange (mode) != mode)
        manager.midiInputChanged (*this);
}

void MidiInputDevice::setMergingRecordings (bool shouldMerge)
{
    if (std::exchange (mergingRecordings, shouldMerge) != shouldMerge)
        manager.midiInputChanged (*this);
}

void MidiInputDevice::setReplacingExistingClips (bool shouldReplace)
{
    if (std::exchange (replacingExistingClips, shouldReplace) != shouldReplace)
        manager.midiInputChanged (*this);
}

bool MidiInputDevice::isNoteHeld (int channel1to16, int noteNumber) const noexcept
{
    if (channel1to16 < 1 || channel1to16 > 16 || noteNumber < 0 || noteNumber > 127)
        return false;

    // Channel 2, note 70 gives word (2 - 1) * 2 + 70 / 64 = 3 and bit 70 % 64 = 6.
    const auto& word = heldNotes[(size_t)((channel1to16 - 1) * 2 + noteNumber / 64)];
    return (word.load() >> (noteNumber % 64)) & 1u;
}

void MidiInputDevice::addListener (Listener* l)
{
    listeners.add (l);
}

void MidiInputDevice::removeListener (Listener* l)
{
    listeners.remove (l);
}

std::unique_ptr<juce::XmlElement> MidiInputDevice::createSettingsXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("MIDIINPUT");
    xml->setAttribute ("id", getDeviceID());
    xml->setAttribute ("name", getName());
    xml->setAttribute ("enabled", enabled);
    xml->setAttribute ("monitorMode", toString (getMonitorMode()));
    xml->setAttribute ("mergeRecordings", mergingRecordings);
    xml->setAttribute ("replaceExistingClips", replacingExistingClips);
    return xml;
}

void MidiInputDevice::restoreSettings (const juce::XmlElement& xml)
{
    // A missing attribute falls back to "on", but any stored text other than "on" reads as off.
    monitorMode.store (monitorModeFromString (xml.getStringAttribute ("monitorMode", "on")));
    mergingRecordings = xml.getBoolAttribute ("mergeRecordings", true);
    replacingExistingClips = xml.getBoolAttribute ("replaceExistingClips", false);

    // Defaults to true although a new object starts disabled, so settings without this attribute
    // open the port.
    const auto shouldBeEnabled = xml.getBoolAttribute ("enabled", true);

    if (shouldBeEnabled != enabled)
    {
        enabled = shouldBeEnabled;

        if (enabled)
            openPort();
        else
            closePort();
    }
}

void MidiInputDevice::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    deliver (message);
}

void MidiInputDevice::deliver (const juce::MidiMessage& message)
{
    if (message.getTimeStamp() > 0.0)
    {
        // Done before the listeners are called, so one that asks isNoteHeld sees this message
        // already counted.
        updateHeldNotes (message);
        listeners.call ([&] (Listener& l) { l.handleIncomingMidiMessage (*this, message); });
        return;
    }

    auto stamped = message;
    stamped.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    updateHeldNotes (stamped);
    listeners.call ([&] (Listener& l) { l.handleIncomingMidiMessage (*this, stamped); });
}

void MidiInputDevice::updateHeldNotes (const juce::MidiMessage& message) noexcept
{
    const auto channel = message.getChannel();

    // Messages without a channel, such as sysex, report channel 0 and would make the index below
    // wrap.
    if (channel < 1 || channel > 16)
        return;

    const auto base = (size_t)(channel - 1) * 2;

    if (message.isNoteOnOrOff())
    {
        const auto note = message.getNoteNumber();
        const auto bit = juce::uint64 (1) << (note % 64);
        auto& word = heldNotes[base + (size_t)(note / 64)];

        // JUCE's isNoteOn is false for a note-on with velocity 0, so that message clears the bit
        // as a note-off does.
        if (message.isNoteOn())
            word.fetch_or (bit);
        else
            word.fetch_and (~bit);
    }
    else if (message.isAllNotesOff() || message.isAllSoundOff())
    {
        // Both words of this channel are cleared, notes 0 to 63 and 64 to 127; other channels keep
        // theirs.
        heldNotes[base].store (0);
        heldNotes[base + 1].store (0);
    }
}

} // namespace engine
