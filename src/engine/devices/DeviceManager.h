#pragma once

#include "engine/RealtimeSnapshot.h"
#include "engine/devices/AudioBlockRenderer.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace engine
{
class Engine;
class MidiInputDevice;
class MidiOutputDevice;
class NullAudioIODevice;
class NullAudioIODeviceType;
class VirtualMidiInputDevice;
class WaveInputDevice;

/** The engine's audio and MIDI devices, and the hub every device callback goes through.

    Only this object registers with juce::AudioDeviceManager. Each block it bumps the block counter, hands the inputs
    to the wave inputs, renders every block renderer (the edits' playback contexts) into the output, adds each extra
    callback's output, runs the global output processor over the sum and advances the stream time. The lists the
    audio thread reads are published as immutable snapshots, so the audio thread takes no lock and allocates nothing.

    Device types: JUCE's "ALSA" and "JACK", and "Null" (NullAudioIODeviceType). Settings ("audiosettings",
    "waveInputDevices", "midiInputDevices") persist in the engine's property storage.

    Threads: message thread, except where a method says [any].
*/
class DeviceManager : public juce::ChangeBroadcaster, private juce::AudioIODeviceCallback, private juce::Timer
{
public:
    explicit DeviceManager (Engine&);
    ~DeviceManager() override;

    /** Others may read it; add callbacks through addAudioCallback. */
    juce::AudioDeviceManager deviceManager;

    /** Opens a device: the stored "audiosettings" if they still work, else JACK when a server answers, else ALSA,
        else the Null device. Safe to call again; it reopens from the stored settings. */
    void initialise (int maxInputChannels = 32, int maxOutputChannels = 32);
    bool isInitialised() const noexcept { return initialised; }

    /** Why the last initialise could not open the device it preferred (empty when all went well). */
    juce::String getLastError() const { return lastError; }

    /** Closes the audio device and every MIDI input. */
    void closeDevices();

    /** Rebuilds the wave and MIDI input lists from the current devices and the stored settings. */
    void rescanDeviceLists();

    /** Writes the device setup and every input's settings to the property storage. */
    void saveSettings();

    juce::AudioIODevice* getCurrentDevice() const;
    juce::String getCurrentDeviceTypeName() const;

    /** The open device's rate and block size; 0 when none is open. */
    double getSampleRate() const;
    int getBlockSize() const;
    int getOutputLatencySamples() const;
    int getInputLatencySamples() const;
    juce::BigInteger getActiveOutputChannels() const;

    /** [any] Samples processed since the device started, divided by its rate. */
    double getStreamTimeSeconds() const noexcept;
    juce::int64 getStreamTimeSamples() const noexcept { return streamSamples.load(); }

    /** [any] Device callbacks so far. */
    uint64_t getBlockCounter() const noexcept { return blockCounter.load(); }

    /** Adds a callback whose output is mixed into the device output (after the block renderers, before the global
        processor). When a device runs, its audioDeviceAboutToStart is called here first. */
    void addAudioCallback (juce::AudioIODeviceCallback*);

    /** Returns once the audio thread can no longer be inside the callback, so the caller may delete it. */
    void removeAudioCallback (juce::AudioIODeviceCallback*);

    /** Adds something rendered into the output every block. When a device runs, its deviceAboutToStart is called
        here first. */
    void addBlockRenderer (AudioBlockRenderer&);

    /** Returns once the audio thread no longer renders it; deviceStopped is called on it if a device was running. */
    void removeBlockRenderer (AudioBlockRenderer&);

    /** Runs over the summed output, last. It is prepared at the device's rate and block size (44100 Hz and 256
        without a device); the one it replaces is deleted here on the message thread once the audio thread has left
        it. Null removes it. */
    void setGlobalOutputAudioProcessor (std::unique_ptr<juce::AudioProcessor>);
    juce::AudioProcessor* getGlobalOutputAudioProcessor() const;

    int getNumWaveInputDevices() const;
    WaveInputDevice* getWaveInputDevice (int index) const;
    WaveInputDevice* findWaveInputDevice (const juce::String& deviceID) const;

    /** The same input, shared: a recording keeps the object it reads alive when the inputs are regrouped. */
    std::shared_ptr<WaveInputDevice> getSharedWaveInputDevice (int index) const;

    /** [any] Under a read lock. */
    int getNumMidiInputDevices() const;
    MidiInputDevice* getMidiInputDevice (int index) const;
    MidiInputDevice* findMidiInputDevice (const juce::String& deviceID) const;

    /** The same input, shared: an edit's instance keeps a keyboard that is unplugged alive until it lets go. */
    std::shared_ptr<MidiInputDevice> getSharedMidiInputDevice (int index) const;

    int getNumMidiOutputDevices() const;
    MidiOutputDevice* getMidiOutputDevice (int index) const;

    /** How often the MIDI device lists changed (a port came or went, a virtual input was made): those changes go out
        on the same change broadcast as every other, and this tells them apart. */
    int getMidiListChangeCount() const noexcept { return midiListChanges; }

    /** A software input, fed by injectMidiMessage; the same name returns the same input. */
    VirtualMidiInputDevice& createVirtualMidiInput (const juce::String& name);

    /** The "Null" type, for choosing manual mode before its device is made. */
    NullAudioIODeviceType& getNullDeviceType() const noexcept { return *nullType; }

    /** The current device when it is the Null device, else null. */
    NullAudioIODevice* getNullDevice() const;

    //==================================================================================================================
    /** Called by the inputs when their settings change: saves, broadcasts and, for a stereo-pair change, regroups. */
    void waveInputChanged (WaveInputDevice&);
    void setStereoPair (int leftChannel, bool shouldBePair);
    void midiInputChanged (MidiInputDevice&);
    void midiOutputChanged (MidiOutputDevice&);

private:
    struct GlobalProcessor;
    using WaveInputList = std::vector<std::shared_ptr<WaveInputDevice>>;
    using CallbackList = std::vector<juce::AudioIODeviceCallback*>;
    using RendererList = std::vector<AudioBlockRenderer*>;

    // juce::AudioIODeviceCallback
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String&) override;

    void timerCallback() override;

    void processChunk (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int numSamples,
                       const juce::AudioIODeviceCallbackContext&) noexcept;
    bool openPreferredDevice();
    bool openDeviceOfType (const juce::String& typeName);
    void prepareGlobalProcessor (juce::AudioProcessor&) const;
    void waitForAudioThread();
    bool isAudioThreadRunning() const;
    void collectRetired();

    void loadSplitPairs();
    void rebuildWaveInputs (juce::AudioIODevice*);
    void rebuildMidiDevices();
    bool midiDeviceListsChanged() const;
    void saveWaveInputSettings();
    void saveMidiSettings();
    void restartLivePlayback();

    Engine& engine;
    NullAudioIODeviceType* nullType = nullptr;
    bool initialised = false, hubRegistered = false;
    bool typesListed = false; // whether openPreferredDevice has looked at the device types before
    int midiListChanges = 0;
    int maxInputs = 32, maxOutputs = 32;
    juce::String lastError;

    // Written in audioDeviceAboutToStart while the callback is stopped, read by the audio thread.
    double currentRate = 0.0;
    int preparedBlockSize = 0;
    int preparedNumOutputs = 0;
    juce::AudioBuffer<float> extraScratch, processorScratch;
    juce::MidiBuffer emptyMidi;
    bool streamRunning = false;

    std::atomic<double> streamRate{0.0};
    std::atomic<juce::int64> streamSamples{0};
    std::atomic<uint64_t> blockCounter{0};
    std::atomic<bool> insideCallback{false};

    // The hub is one stream of the block clock; its lists retire by its own blocks.
    RealtimeSnapshotClock::StreamID stream = RealtimeSnapshotClock::noStream;
    RealtimeSnapshot<RendererList> renderers;
    RealtimeSnapshot<CallbackList> callbacks;
    RealtimeSnapshot<GlobalProcessor> globalProcessor;
    RealtimeSnapshot<WaveInputList> waveInputs;

    mutable juce::ReadWriteLock midiLock;
    std::vector<std::shared_ptr<MidiInputDevice>> midiInputs;
    std::vector<std::unique_ptr<MidiOutputDevice>> midiOutputs;
    juce::SortedSet<int> splitPairs; // first channels of pairs shown as two mono inputs

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceManager)
};

} // namespace engine
