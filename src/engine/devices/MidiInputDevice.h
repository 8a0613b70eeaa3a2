#pragma once

#include "engine/devices/InputDevice.h"
#include "engine/devices/InputMonitorMode.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>

namespace engine
{
class DeviceManager;

/** One MIDI input of the system, wrapping a juce::MidiInput that is open only while the input is enabled.

    Opening never takes the port exclusively (the ALSA sequencer lets other listeners subscribe too). Every message
    is stamped (seconds on juce::Time::getMillisecondCounterHiRes's clock), updates the held-note bitset and goes to
    the listeners, on the MIDI thread. Setters run on the message thread; isNoteHeld on any thread.
*/
class MidiInputDevice : public InputDevice, private juce::MidiInputCallback
{
public:
    /** Receives every message of an enabled input, on the MIDI thread (or the injecting thread for a virtual
        input). Must not block for long; the playback side pushes the messages into lock-free FIFOs. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void handleIncomingMidiMessage (MidiInputDevice&, const juce::MidiMessage&) = 0;
    };

    MidiInputDevice (DeviceManager&, const juce::MidiDeviceInfo&);
    ~MidiInputDevice() override;

    juce::String getDeviceID() const override { return info.identifier; }
    juce::String getName() const override { return info.name; }
    virtual bool isVirtual() const noexcept { return false; }

    DeviceType getDeviceType() const noexcept override
    {
        return isVirtual() ? DeviceType::virtualMidiDevice : DeviceType::physicalMidiDevice;
    }

    bool isEnabled() const noexcept override { return enabled; }
    void setEnabled (bool);

    /** Whether the system port is open (an enabled input whose port could not be opened is not). */
    virtual bool isOpen() const noexcept { return input != nullptr; }

    MonitorMode getMonitorMode() const noexcept { return monitorMode.load(); }
    void setMonitorMode (MonitorMode);

    bool isMergingRecordings() const noexcept { return mergingRecordings; }
    void setMergingRecordings (bool);

    bool isReplacingExistingClips() const noexcept { return replacingExistingClips; }
    void setReplacingExistingClips (bool);

    /** [any] Whether a note-on for this note arrived without its note-off yet. Channels are 1..16. */
    bool isNoteHeld (int channel1to16, int noteNumber) const noexcept;

    /** A listener may be removed (and deleted) at once: removal waits for a delivery in progress. */
    void addListener (Listener*);
    void removeListener (Listener*);

    std::unique_ptr<juce::XmlElement> createSettingsXml() const;
    void restoreSettings (const juce::XmlElement&);

protected:
    /** Stamps a message that has no time yet, updates the held notes and tells the listeners. */
    void deliver (const juce::MidiMessage&);

    virtual void openPort();
    virtual void closePort();

    DeviceManager& manager;
    const juce::MidiDeviceInfo info;

private:
    friend class DeviceManager; // closes and reopens ports around device restarts without touching the setting

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;
    void updateHeldNotes (const juce::MidiMessage&) noexcept;

    std::unique_ptr<juce::MidiInput> input;
    bool enabled = false;
    bool mergingRecordings = true;
    bool replacingExistingClips = false;
    std::atomic<MonitorMode> monitorMode{MonitorMode::on};

    // 16 channels x 128 notes, two 64-bit words per channel.
    std::array<std::atomic<juce::uint64>, 32> heldNotes{};

    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInputDevice)
};

} // namespace engine
