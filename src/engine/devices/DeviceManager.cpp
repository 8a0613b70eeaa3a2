/*
 * Registers one hub callback with JUCE's device manager and fans device blocks out: wave inputs
 * read the device's channels first, block renderers add into the cleared outputs, extra JUCE
 * callbacks are mixed on top, and an optional global processor runs over the sum. The lists the
 * audio thread walks are published as snapshots: an edit copies the current list, publishes the
 * copy and, for a removal, waits for a running callback to return. MIDI devices sit in vectors
 * behind a read-write lock and are polled by a timer. Settings are kept as XML in the engine's
 * property storage and matched by device id.
 */
#include "engine/devices/DeviceManager.h"

#include "engine/Engine.h"
#include "engine/devices/DeviceProbe.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/devices/NullAudioIODevice.h"
#include "engine/devices/NullAudioIODeviceType.h"
#include "engine/devices/VirtualMidiInputDevice.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/model/Edit.h"

#include <array>
#include <thread>

namespace engine
{

namespace
{
// Size of the stack arrays used when a block is split. The callback clamps the device's channel
// counts to it, so channels past this limit are ignored.
constexpr int maxHubChannels = 64;
// The same tick also collects retired snapshots, so one that was replaced without waiting can stay
// alive for about this long.
constexpr int midiPollIntervalMs = 2000;

/** Replaces the children of `root` with the tag and id of `fresh`, or appends it: settings of devices that are not
    plugged in now survive. */
void mergeDeviceSettings (juce::XmlElement& root, std::unique_ptr<juce::XmlElement> fresh)
{
    const auto id = fresh->getStringAttribute ("id");

    for (auto* child : root.getChildWithTagNameIterator (fresh->getTagName()))
    {
        if (child->getStringAttribute ("id") == id)
        {
            // The old child is deleted here and the root takes ownership of the released one. The
            // loop must end at once, because its iterator still refers to the deleted element.
            root.replaceChildElement (child, fresh.release());
            return;
        }
    }

    root.addChildElement (fresh.release());
}

// The result points into the tree of `root`, so the caller has to keep that XML alive while using
// it. A null root, as when nothing has been stored yet, gives null.
const juce::XmlElement* findDeviceSettings (const juce::XmlElement* root, const juce::String& tag,
                                            const juce::String& id)
{
    if (root != nullptr)
        for (auto* child : root->getChildWithTagNameIterator (tag))
            if (child->getStringAttribute ("id") == id)
                return child;

    return nullptr;
}
} // namespace

/** The processor and the buffers it runs over; the buffers are only touched by the audio thread, or while the
    callback is stopped. */
struct DeviceManager::GlobalProcessor
{
    std::unique_ptr<juce::AudioProcessor> processor;
    // Mutable because the audio thread gets the holder as a pointer to const and still has to
    // write into these two scratch buffers on each block.
    mutable juce::AudioBuffer<float> buffer;
    mutable juce::MidiBuffer midi;

    // Sizes everything processBlock will need, so that the audio thread does not allocate. Needs a
    // processor to be set, and must not run while a callback uses the buffers.
    void prepare (double rate, int blockSize, int numDeviceOutputs)
    {
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
        // One buffer serves as input and output, so it needs the largest of the three counts: 2
        // device outputs with a processor of 4 inputs and 2 outputs give 4 channels.
        const auto channels = juce::jmax (1, numDeviceOutputs, processor->getTotalNumInputChannels(),
                                          processor->getTotalNumOutputChannels());
        buffer.setSize (channels, blockSize);
        midi.ensureSize (4096);
    }

    ~GlobalProcessor()
    {
        // A holder is created before its processor is moved in, so a null processor is accepted
        // here.
        if (processor != nullptr)
            processor->releaseResources();
    }
};

//======================================================================================================================
DeviceManager::DeviceManager (Engine& e)
    : engine (e)
{
    // With types added here, JUCE adds none of its own; these are all Linux has. The program's start may have
    // listed them already.
    for (auto& type : DeviceProbe::takeTypes())
        deviceManager.addAudioDeviceType (std::move (type));

    auto null = std::make_unique<NullAudioIODeviceType>();
    // The device manager takes ownership on the next line. This raw pointer stays usable because
    // the type lives as long as the device manager does.
    nullType = null.get();
    deviceManager.addAudioDeviceType (std::move (null));

    emptyMidi.ensureSize (4096);
}

// The hub must be unregistered and the device stopped before the members that the callback uses
// are destroyed.
DeviceManager::~DeviceManager()
{
    closeDevices();
}

// Opens the saved setup, else the first preferred type that works, else the Null device. It can be
// called again: the hub registers only once, and the error text starts empty each time.
void DeviceManager::initialise (int maxInputChannels, int maxOutputChannels)
{
    maxInputs = juce::jlimit (0, NullAudioIODevice::maxChannels, maxInputChannels);
    maxOutputs = juce::jlimit (0, NullAudioIODevice::maxChannels, maxOutputChannels);
    lastError.clear();

    if (!hubRegistered)
    {
        // Registered before a device is opened, so that opening one already runs
        // audioDeviceAboutToStart and prepares the hub's buffers.
        deviceManager.addAudioCallback (this);
        hubRegistered = true;
    }

    // Has to come before the device opens, since its start rebuilds the wave inputs and that reads
    // the split pairs.
    loadSplitPairs();

    bool opened = false;

    if (auto saved = engine.getPropertyStorage().getXmlProperty (SettingID::audiosettings))
    {
        if (saved->hasTagName ("DEVICESETUP"))
        {
            // The last argument keeps JUCE from choosing a default device by itself when the saved
            // one fails. The failure is then reported here and the order of openPreferredDevice
            // applies.
            const auto error = deviceManager.initialise (maxInputs, maxOutputs, saved.get(), false);
            opened = error.isEmpty() && deviceManager.getCurrentAudioDevice() != nullptr;

            if (!opened)
                lastError = "The saved audio device (" + saved->getStringAttribute ("deviceType") + ", " +
                            saved->getStringAttribute ("audioOutputDeviceName") + ") could not be opened" +
                            (error.isNotEmpty() ? ": " + error : juce::String (".")) + " Another one was chosen.";
        }
    }

    if (!opened)
        opened = openPreferredDevice();

    if (!opened)
        lastError = "No audio device could be opened, not even the Null device.";

    if (lastError.isNotEmpty())
        juce::Logger::writeToLog (lastError);

    // Starting a device has usually built this list already, and matching objects are then kept.
    // The call also covers the case that no device opened, where the list becomes empty.
    rebuildWaveInputs (deviceManager.getCurrentAudioDevice());
    rebuildMidiDevices();
    initialised = true;
    startTimer (midiPollIntervalMs);
    sendChangeMessage();
}

// Tries JACK, then ALSA, then the Null device, and stops at the first that opens. False means that
// even the Null device failed.
bool DeviceManager::openPreferredDevice()
{
    // The framework scans every type the first time it lists them, so only a later look needs a scan of its own.
    // Asking for a JACK server that is not there is slow.
    const bool listedBefore = typesListed;
    typesListed = true;

    for (auto typeName : {"JACK", "ALSA"})
    {
        auto* type = [&]() -> juce::AudioIODeviceType*
        {
            for (auto* t : deviceManager.getAvailableDeviceTypes())
                if (t->getTypeName() == typeName)
                    return t;
            return nullptr;
        }();

        if (type == nullptr)
            continue;

        // A JACK type lists devices only when a server answers.
        if (listedBefore)
            type->scanForDevices();

        // A type is skipped only when it lists neither outputs nor inputs; one with outputs alone
        // is still tried.
        if (type->getDeviceNames (false).isEmpty() && type->getDeviceNames (true).isEmpty())
            continue;

        if (openDeviceOfType (typeName))
            return true;
    }

    return openDeviceOfType (NullAudioIODeviceType::typeName);
}

// Builds the same kind of setup element that a saved configuration has and opens it through the
// same JUCE call, with the type's default devices. An unknown type name gives false and leaves the
// current device alone.
bool DeviceManager::openDeviceOfType (const juce::String& typeName)
{
    juce::AudioIODeviceType* type = nullptr;

    for (auto* t : deviceManager.getAvailableDeviceTypes())
        if (t->getTypeName() == typeName)
            type = t;

    if (type == nullptr)
        return false;

    const auto outputs = type->getDeviceNames (false);
    const auto inputs = type->getDeviceNames (true);

    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", typeName);
    // A default index of -1 is raised to 0. When the type has no device in this direction, the
    // string array returns an empty name for index 0 instead of failing.
    setup.setAttribute ("audioOutputDeviceName", outputs[juce::jmax (0, type->getDefaultDeviceIndex (false))]);
    setup.setAttribute ("audioInputDeviceName", inputs[juce::jmax (0, type->getDefaultDeviceIndex (true))]);

    const auto error = deviceManager.initialise (maxInputs, maxOutputs, &setup, false);

    if (error.isNotEmpty() || deviceManager.getCurrentAudioDevice() == nullptr)
    {
        juce::Logger::writeToLog ("Could not open the " + typeName + " audio device" +
                                  (error.isNotEmpty() ? ": " + error : juce::String()));
        // Leaves no partly opened device behind, so the next type is tried from a clean start.
        deviceManager.closeAudioDevice();
        return false;
    }

    return true;
}

// May be called repeatedly, since the registration flag guards the audio part. The timer stops
// first so that no poll rebuilds the MIDI devices, and thereby reopens their ports, during the
// shutdown.
void DeviceManager::closeDevices()
{
    stopTimer();

    if (hubRegistered)
    {
        // Closed while the hub is still registered, so that audioDeviceStopped still reaches the
        // renderers and the added callbacks.
        deviceManager.closeAudioDevice();
        deviceManager.removeAudioCallback (this);
        hubRegistered = false;
    }

    {
        const juce::ScopedWriteLock sl (midiLock);

        // Only the ports are closed; the objects stay in the list with their settings, and
        // rebuildMidiDevices opens the enabled ones again.
        for (auto& input : midiInputs)
            input->closePort();
    }

    collectRetired();
}

void DeviceManager::rescanDeviceLists()
{
    loadSplitPairs();
    rebuildWaveInputs (deviceManager.getCurrentAudioDevice());
    rebuildMidiDevices();
    sendChangeMessage();
}

void DeviceManager::saveSettings()
{
    // JUCE returns no state while there is no explicit setup to remember. The stored one is then
    // left as it is.
    if (auto state = deviceManager.createStateXml())
        engine.getPropertyStorage().setXmlProperty (SettingID::audiosettings, *state);

    saveWaveInputSettings();
    saveMidiSettings();
}

//======================================================================================================================
juce::AudioIODevice* DeviceManager::getCurrentDevice() const
{
    return deviceManager.getCurrentAudioDevice();
}

juce::String DeviceManager::getCurrentDeviceTypeName() const
{
    if (auto* device = getCurrentDevice())
        return device->getTypeName();

    return {};
}

// Zero when no device is open, so callers must check before they divide by it.
double DeviceManager::getSampleRate() const
{
    auto* device = getCurrentDevice();
    return device != nullptr && device->isOpen() ? device->getCurrentSampleRate() : 0.0;
}

int DeviceManager::getBlockSize() const
{
    auto* device = getCurrentDevice();
    return device != nullptr && device->isOpen() ? device->getCurrentBufferSizeSamples() : 0;
}

int DeviceManager::getOutputLatencySamples() const
{
    auto* device = getCurrentDevice();
    return device != nullptr && device->isOpen() ? device->getOutputLatencyInSamples() : 0;
}

int DeviceManager::getInputLatencySamples() const
{
    auto* device = getCurrentDevice();
    return device != nullptr && device->isOpen() ? device->getInputLatencyInSamples() : 0;
}

juce::BigInteger DeviceManager::getActiveOutputChannels() const
{
    auto* device = getCurrentDevice();
    return device != nullptr && device->isOpen() ? device->getActiveOutputChannels() : juce::BigInteger();
}

// Time since the last device start, derived from the samples rendered: 96000 samples at 48000 Hz
// give 2.0 seconds. The rate is loaded once so that the check and the division use the same value,
// and before any start the result is 0.
double DeviceManager::getStreamTimeSeconds() const noexcept
{
    const auto rate = streamRate.load();
    return rate > 0.0 ? (double)streamSamples.load() / rate : 0.0;
}

NullAudioIODevice* DeviceManager::getNullDevice() const
{
    return dynamic_cast<NullAudioIODevice*> (getCurrentDevice());
}

//======================================================================================================================
void DeviceManager::addAudioCallback (juce::AudioIODeviceCallback* callback)
{
    // If the hub were in its own list, each block would call itself again without end.
    if (callback == nullptr || callback == this)
        return;

    auto current = callbacks.get();
    auto list = current != nullptr ? *current : CallbackList();

    if (std::find (list.begin(), list.end(), callback) != list.end())
        return;

    // Prepared before it is published, because the audio thread may call it as soon as the new
    // list is visible.
    if (auto* device = getCurrentDevice(); device != nullptr && device->isPlaying())
        callback->audioDeviceAboutToStart (device);

    list.push_back (callback);
    callbacks.publish (std::make_shared<const CallbackList> (std::move (list)));
}

// The order matters: publish the shorter list, wait until a callback that may still use the old
// one has returned, and only then report the stop. Afterwards the hub no longer calls the object
// and the caller may delete it. An unknown callback is ignored.
void DeviceManager::removeAudioCallback (juce::AudioIODeviceCallback* callback)
{
    auto current = callbacks.get();

    if (current == nullptr || std::find (current->begin(), current->end(), callback) == current->end())
        return;

    auto list = *current;
    std::erase (list, callback);
    callbacks.publish (std::make_shared<const CallbackList> (std::move (list)));
    waitForAudioThread();

    if (auto* device = getCurrentDevice(); device != nullptr && device->isPlaying())
        callback->audioDeviceStopped();
}

void DeviceManager::addBlockRenderer (AudioBlockRenderer& renderer)
{
    auto current = renderers.get();
    auto list = current != nullptr ? *current : RendererList();

    if (std::find (list.begin(), list.end(), &renderer) != list.end())
        return;

    // While a device plays, the renderer has to be told the rate and block size before the list
    // containing it is published. Without a playing device, audioDeviceAboutToStart does this
    // later.
    if (auto* device = getCurrentDevice(); device != nullptr && device->isPlaying())
        renderer.deviceAboutToStart (device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples(),
                                     device->getOutputLatencyInSamples(), device->getInputLatencyInSamples());

    list.push_back (&renderer);
    renderers.publish (std::make_shared<const RendererList> (std::move (list)));
}

void DeviceManager::removeBlockRenderer (AudioBlockRenderer& renderer)
{
    auto current = renderers.get();

    if (current == nullptr || std::find (current->begin(), current->end(), &renderer) == current->end())
        return;

    auto list = *current;
    std::erase (list, &renderer);
    renderers.publish (std::make_shared<const RendererList> (std::move (list)));
    // Until this returns, a running block may still be inside the renderer, so deviceStopped must
    // not be called earlier. The renderer must stay alive up to the end of this method.
    waitForAudioThread();

    if (auto* device = getCurrentDevice(); device != nullptr && device->isPlaying())
        renderer.deviceStopped();
}

// Takes ownership of the processor; null removes the current one. Nothing waits for the audio
// thread here: the replaced holder is retired and goes away in a later collectRetired.
void DeviceManager::setGlobalOutputAudioProcessor (std::unique_ptr<juce::AudioProcessor> newProcessor)
{
    std::shared_ptr<const GlobalProcessor> holder;

    if (newProcessor != nullptr)
    {
        auto fresh = std::make_shared<GlobalProcessor>();
        fresh->processor = std::move (newProcessor);

        auto* device = getCurrentDevice();
        const auto running = device != nullptr && device->isPlaying();
        // Without a running device the values 44100, 256 and 2 only give the processor a valid
        // state; the next device start prepares it again with the real ones. Preparing happens
        // before publishing, while the audio thread cannot see the holder yet.
        fresh->prepare (running ? device->getCurrentSampleRate() : 44100.0,
                        running ? device->getCurrentBufferSizeSamples() : 256,
                        running ? device->getActiveOutputChannels().countNumberOfSetBits() : 2);
        holder = std::move (fresh);
    }

    globalProcessor.publish (std::move (holder));
}

// The pointer is not owned by the caller and must not be kept across a call that replaces the
// processor.
juce::AudioProcessor* DeviceManager::getGlobalOutputAudioProcessor() const
{
    auto current = globalProcessor.get();
    return current != nullptr ? current->processor.get() : nullptr;
}

bool DeviceManager::isAudioThreadRunning() const
{
    auto* device = getCurrentDevice();

    if (device == nullptr || !device->isPlaying())
        return false;

    // A manual Null device runs its blocks on the caller's own thread, so nothing can be inside a callback now.
    if (auto* null = dynamic_cast<NullAudioIODevice*> (device))
        return !null->isManualMode();

    return true;
}

// Call this after publishing a new list, not before: a callback that starts in between could
// otherwise still load the old one.
void DeviceManager::waitForAudioThread()
{
    // Only a callback already running can hold what was just replaced; a later one loads the new lists. So wait for
    // that one to return however long it takes, rather than for a fixed time.
    if (isAudioThreadRunning())
    {
        const auto start = blockCounter.load();

        // Either condition ends the wait. A cleared flag means no callback is running; a changed
        // counter, say from 41 to 42, means the one seen at the start has returned and a newer one
        // is running. Checking the flag alone could miss the short gap between two blocks.
        while (insideCallback.load() && blockCounter.load() == start)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    collectRetired();
}

// Called from the timer, from waitForAudioThread and on closing, so that replaced snapshots are
// released outside the audio callback.
void DeviceManager::collectRetired()
{
    renderers.collectRetired();
    callbacks.collectRetired();
    globalProcessor.collectRetired();
    waveInputs.collectRetired();
}

//======================================================================================================================
void DeviceManager::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                                      int numOutputs, int numSamples,
                                                      const juce::AudioIODeviceCallbackContext& context)
{
    // Set before any list is loaded, so that waitForAudioThread sees this callback as running for
    // as long as it may hold a snapshot.
    insideCallback.store (true);
    // Counted once for each device callback, not for each chunk, so the pieces of a split block
    // carry the same blockCounter in their DeviceBlock.
    blockCounter.fetch_add (1);
    RealtimeSnapshotClock::getInstance().blockStarted (stream);

    numInputs = juce::jlimit (0, maxHubChannels, numInputs);
    numOutputs = juce::jlimit (0, maxHubChannels, numOutputs);
    // Before a device has announced a block size there is nothing to split by, and the whole block
    // counts as one chunk.
    const auto chunk = preparedBlockSize > 0 ? preparedBlockSize : numSamples;

    if (numSamples <= chunk)
    {
        processChunk (inputs, numInputs, outputs, numOutputs, numSamples, context);
        insideCallback.store (false);
        return;
    }

    // A device that delivers more than it announced is handled in pieces the prepared buffers hold.
    std::array<const float*, maxHubChannels> ins{};
    std::array<float*, maxHubChannels> outs{};

    for (int done = 0; done < numSamples;)
    {
        // With 512 prepared and 1200 delivered, the chunks are 512, 512 and 176 samples long.
        const auto n = juce::jmin (chunk, numSamples - done);

        // A null channel stays null instead of being moved by the offset, otherwise the null
        // checks further down would no longer recognise it.
        for (int i = 0; i < numInputs; ++i)
            ins[(size_t)i] = inputs[i] != nullptr ? inputs[i] + done : nullptr;

        for (int i = 0; i < numOutputs; ++i)
            outs[(size_t)i] = outputs[i] != nullptr ? outputs[i] + done : nullptr;

        processChunk (ins.data(), numInputs, outs.data(), numOutputs, n, context);
        done += n;
    }

    insideCallback.store (false);
}

// Runs the stages in a fixed order for at most the prepared number of samples. A stage whose
// buffers are too small is skipped, since growing them would allocate on the audio thread.
void DeviceManager::processChunk (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                  int numSamples, const juce::AudioIODeviceCallbackContext& context) noexcept
{
    // The renderers add into the outputs, so whatever the device left in them has to be removed
    // first.
    for (int i = 0; i < numOutputs; ++i)
        if (outputs[i] != nullptr)
            juce::FloatVectorOperations::clear (outputs[i], numSamples);

    // Inputs take their samples before the renderers run, so a renderer that reads from them gets
    // this block's input.
    if (auto* list = waveInputs.getForAudioThread())
        for (auto& input : *list)
            input->processInput (inputs, numInputs, numSamples);

    if (auto* list = renderers.getForAudioThread())
    {
        const DeviceBlock block{inputs, numInputs, outputs, numOutputs, numSamples, currentRate, blockCounter.load()};

        for (auto* renderer : *list)
            renderer->renderBlock (block);
    }

    if (auto* list = callbacks.getForAudioThread(); list != nullptr && !list->empty())
    {
        const auto channels = juce::jmin (numOutputs, extraScratch.getNumChannels());

        if (channels > 0 && numSamples <= extraScratch.getNumSamples())
        {
            auto* const* scratch = extraScratch.getArrayOfWritePointers();

            for (auto* callback : *list)
            {
                // A JUCE callback may overwrite its outputs instead of adding. Each one therefore
                // gets an empty scratch buffer, which is then added to the mix; given the device's
                // outputs directly, it could erase what was rendered before.
                extraScratch.clear (0, numSamples);
                callback->audioDeviceIOCallbackWithContext (inputs, numInputs, scratch, channels, numSamples, context);

                for (int i = 0; i < channels; ++i)
                    if (outputs[i] != nullptr)
                        juce::FloatVectorOperations::add (outputs[i], scratch[i], numSamples);
            }
        }
    }

    // Without a processor, or while it is suspended, the mix reaches the device unchanged.
    if (auto* global = globalProcessor.getForAudioThread(); global != nullptr && !global->processor->isSuspended())
    {
        auto& buffer = global->buffer;

        if (numSamples <= buffer.getNumSamples())
        {
            const auto channels = buffer.getNumChannels();
            const auto allocated = buffer.getNumSamples();
            // Shrinks the buffer to the exact block length, because the processor takes the number
            // of samples from it. The last argument keeps the allocated memory, so no allocation
            // takes place.
            buffer.setSize (channels, numSamples, false, false, true);

            for (int i = 0; i < channels; ++i)
            {
                // Channels the processor has beyond the device's outputs, or whose output is null,
                // are fed silence instead of leftovers from the previous block.
                if (i < numOutputs && outputs[i] != nullptr)
                    buffer.copyFrom (i, 0, outputs[i], numSamples);
                else
                    buffer.clear (i, 0, numSamples);
            }

            global->midi.clear();
            global->processor->processBlock (buffer, global->midi);

            // Copied, not added, because the buffer already contains the mix that went into the
            // processor.
            for (int i = 0; i < juce::jmin (channels, numOutputs); ++i)
                if (outputs[i] != nullptr)
                    juce::FloatVectorOperations::copy (outputs[i], buffer.getReadPointer (i), numSamples);

            // Restores the prepared length. After a short chunk of 176 the buffer would otherwise
            // report 176 samples, and the size check above would skip the processor for the next
            // block of 512.
            buffer.setSize (channels, allocated, false, false, true);
        }
    }

    streamSamples.fetch_add (numSamples);
}

// Sets up the hub's own buffers, the inputs and the global processor before it tells the renderers
// and callbacks, so they find everything ready for the new rate and block size.
void DeviceManager::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    currentRate = device->getCurrentSampleRate();
    // At least 1, since zero would turn off the splitting of oversized blocks in the callback.
    preparedBlockSize = juce::jmax (1, device->getCurrentBufferSizeSamples());
    preparedNumOutputs = device->getActiveOutputChannels().countNumberOfSetBits();
    extraScratch.setSize (juce::jmax (1, preparedNumOutputs), preparedBlockSize);

    streamRate.store (currentRate);
    streamSamples.store (0);

    // A device may restart without a stop in between; the flag then keeps the running stream
    // instead of starting a second one.
    if (!streamRunning)
    {
        stream = RealtimeSnapshotClock::getInstance().streamStarted();
        streamRunning = true;
    }

    // The callback is stopped while this runs, so the lists the audio thread reads can be prepared in place.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr &&
        juce::MessageManager::getInstance()->isThisTheMessageThread())
        rebuildWaveInputs (device);

    // Inputs that were kept from the previous list are prepared here as well, because the block
    // size may have changed.
    if (auto list = waveInputs.get())
        for (auto& input : *list)
            input->prepare (preparedBlockSize);

    // The holder is const for its readers. Changing it in place is possible only because no
    // callback runs at this point.
    if (auto global = globalProcessor.get())
        const_cast<GlobalProcessor&> (*global).prepare (currentRate, preparedBlockSize, preparedNumOutputs);

    if (auto list = renderers.get())
        for (auto* renderer : *list)
            renderer->deviceAboutToStart (currentRate, preparedBlockSize, device->getOutputLatencyInSamples(),
                                          device->getInputLatencyInSamples());

    if (auto list = callbacks.get())
        for (auto* callback : *list)
            callback->audioDeviceAboutToStart (device);
}

void DeviceManager::audioDeviceStopped()
{
    if (auto list = renderers.get())
        for (auto* renderer : *list)
            renderer->deviceStopped();

    if (auto list = callbacks.get())
        for (auto* callback : *list)
            callback->audioDeviceStopped();

    if (streamRunning)
    {
        RealtimeSnapshotClock::getInstance().streamStopped (stream);
        streamRunning = false;
    }
}

void DeviceManager::audioDeviceError (const juce::String& message)
{
    if (auto* list = callbacks.getForAudioThread())
        for (auto* callback : *list)
            callback->audioDeviceError (message);
}

// Retired snapshots are collected on each tick, while the MIDI devices are rebuilt only when the
// system's list differs from ours.
void DeviceManager::timerCallback()
{
    collectRetired();

    if (midiDeviceListsChanged())
    {
        rebuildMidiDevices();
        ++midiListChanges;
        sendChangeMessage();
    }
}

//======================================================================================================================
int DeviceManager::getNumWaveInputDevices() const
{
    auto list = waveInputs.get();
    return list != nullptr ? (int)list->size() : 0;
}

// Null for an index out of range. The raw pointer does not keep the device alive once the list has
// been rebuilt; getSharedWaveInputDevice is there for holding on to it.
WaveInputDevice* DeviceManager::getWaveInputDevice (int index) const
{
    auto list = waveInputs.get();
    return list != nullptr && juce::isPositiveAndBelow (index, (int)list->size()) ? (*list)[(size_t)index].get()
                                                                                  : nullptr;
}

std::shared_ptr<WaveInputDevice> DeviceManager::getSharedWaveInputDevice (int index) const
{
    auto list = waveInputs.get();
    return list != nullptr && juce::isPositiveAndBelow (index, (int)list->size()) ? (*list)[(size_t)index] : nullptr;
}

WaveInputDevice* DeviceManager::findWaveInputDevice (const juce::String& deviceID) const
{
    if (auto list = waveInputs.get())
        for (auto& input : *list)
            if (input->getDeviceID() == deviceID)
                return input.get();

    return nullptr;
}

// Reads the left channels of pairs that are to stay two mono inputs, stored as numbers separated
// by spaces. Tokens with anything but digits are dropped: "0 4 x" gives 0 and 4.
void DeviceManager::loadSplitPairs()
{
    splitPairs.clear();

    if (auto stored = engine.getPropertyStorage().getXmlProperty (SettingID::waveInputDevices))
        for (auto& token : juce::StringArray::fromTokens (stored->getStringAttribute ("splitPairs"), false))
            if (token.containsOnly ("0123456789"))
                splitPairs.add (token.getIntValue());
}

// Builds a new list from the device's active channels, keeps the objects that still fit and
// publishes the result. With no open device the published list is empty.
void DeviceManager::rebuildWaveInputs (juce::AudioIODevice* device)
{
    WaveInputList fresh;

    if (device != nullptr && device->isOpen())
    {
        const auto active = device->getActiveInputChannels();
        const auto names = device->getInputChannelNames();
        const auto stored = engine.getPropertyStorage().getXmlProperty (SettingID::waveInputDevices);
        const auto previous = waveInputs.get();
        const auto blockSize = juce::jmax (1, device->getCurrentBufferSizeSamples());

        // Unnamed channels are numbered from 1, so channel 0 becomes "Input 1".
        const auto channelName = [&] (int channel)
        { return names[channel].isNotEmpty() ? names[channel] : "Input " + juce::String (channel + 1); };

        // Callback index k is the channel's place among the active inputs, which is how devices pass them.
        std::vector<std::pair<int, int>> channels;

        // With channels 0, 1 and 4 active this gives (0, 0), (1, 1) and (4, 2): the device channel
        // first, then its place in the callback's input array.
        for (int channel = 0, k = 0; channel <= active.getHighestBit(); ++channel)
            if (active[channel])
                channels.push_back ({channel, k++});

        for (size_t i = 0; i < channels.size(); ++i)
        {
            const auto [left, leftIndex] = channels[i];
            auto right = -1, rightIndex = -1;

            // A pair starts on an even channel, needs the next channel to be active too and must
            // not be marked as split. Channels 0, 1 and 4 give the pair 0 and 1 plus mono 4, while
            // 1 and 2 stay two mono inputs.
            if (left % 2 == 0 && i + 1 < channels.size() && channels[i + 1].first == left + 1 &&
                !splitPairs.contains (left))
            {
                right = left + 1;
                rightIndex = channels[i + 1].second;
                // The right channel is used up by the pair and must not appear again as a mono
                // input.
                ++i;
            }

            const auto id = WaveInputDevice::makeDeviceID (left, right);
            std::shared_ptr<WaveInputDevice> input;

            // Reuse keeps the object's state and the pointers others hold to it. The id alone is
            // not enough: channels 2 and 3 are read at indices 2 and 3 when 0 to 3 are active, but
            // at 0 and 1 when they are the only ones.
            if (previous != nullptr)
                for (auto& old : *previous)
                    if (old->getDeviceID() == id && old->readsCallbackInputs (leftIndex, rightIndex))
                        input = old;

            // Callback indices are fixed per object; a different active set needs a new one.
            if (input == nullptr)
            {
                const auto name = right >= 0 ? channelName (left) + " + " + channelName (right) : channelName (left);
                input = std::make_shared<WaveInputDevice> (*this, name, left, right, leftIndex, rightIndex);

                if (auto* settings = findDeviceSettings (stored.get(), "WAVEINPUT", id))
                    input->restoreSettings (*settings);

                // A new input must be ready before the list is published, as the audio thread may
                // use it right away.
                input->prepare (blockSize);
            }

            fresh.push_back (std::move (input));
        }
    }

    waveInputs.publish (std::make_shared<const WaveInputList> (std::move (fresh)));
}

// Starts from the stored element and merges the current inputs into it, so the settings of
// channels that are not active now are kept. A missing or differently tagged element is replaced
// by an empty one.
void DeviceManager::saveWaveInputSettings()
{
    auto root = engine.getPropertyStorage().getXmlProperty (SettingID::waveInputDevices);

    if (root == nullptr || !root->hasTagName ("WAVEINPUTDEVICES"))
        root = std::make_unique<juce::XmlElement> ("WAVEINPUTDEVICES");

    juce::StringArray pairs;

    for (auto channel : splitPairs)
        pairs.add (juce::String (channel));

    root->setAttribute ("splitPairs", pairs.joinIntoString (" "));

    if (auto list = waveInputs.get())
        for (auto& input : *list)
            mergeDeviceSettings (*root, input->createSettingsXml());

    engine.getPropertyStorage().setXmlProperty (SettingID::waveInputDevices, *root);
}

void DeviceManager::waveInputChanged (WaveInputDevice&)
{
    saveWaveInputSettings();
    restartLivePlayback();
    sendChangeMessage();
}

void DeviceManager::restartLivePlayback()
{
    // Monitored and enabled inputs are part of the live graphs.
    for (auto* edit : engine.getActiveEdits())
        edit->restartPlayback();
}

// Either channel of a pair may be given, since it is rounded down to the even one: 3 becomes 2.
// What is stored is the exception, the pairs that are split, so joining a pair removes its entry.
void DeviceManager::setStereoPair (int leftChannel, bool shouldBePair)
{
    const auto first = leftChannel - leftChannel % 2;

    if (shouldBePair)
        splitPairs.removeValue (first);
    else
        splitPairs.add (first);

    // Rebuilt before saving, so that the settings written include those of the inputs just
    // created.
    rebuildWaveInputs (getCurrentDevice());
    saveWaveInputSettings();
    restartLivePlayback();
    sendChangeMessage();
}

//======================================================================================================================
int DeviceManager::getNumMidiInputDevices() const
{
    const juce::ScopedReadLock sl (midiLock);
    return (int)midiInputs.size();
}

// The lock protects only the lookup, not the returned pointer. Whoever needs the device beyond a
// possible rebuild should take the shared one below.
MidiInputDevice* DeviceManager::getMidiInputDevice (int index) const
{
    const juce::ScopedReadLock sl (midiLock);
    return juce::isPositiveAndBelow (index, (int)midiInputs.size()) ? midiInputs[(size_t)index].get() : nullptr;
}

std::shared_ptr<MidiInputDevice> DeviceManager::getSharedMidiInputDevice (int index) const
{
    const juce::ScopedReadLock sl (midiLock);
    return juce::isPositiveAndBelow (index, (int)midiInputs.size()) ? midiInputs[(size_t)index] : nullptr;
}

MidiInputDevice* DeviceManager::findMidiInputDevice (const juce::String& deviceID) const
{
    const juce::ScopedReadLock sl (midiLock);

    for (auto& input : midiInputs)
        if (input->getDeviceID() == deviceID)
            return input.get();

    return nullptr;
}

int DeviceManager::getNumMidiOutputDevices() const
{
    const juce::ScopedReadLock sl (midiLock);
    return (int)midiOutputs.size();
}

MidiOutputDevice* DeviceManager::getMidiOutputDevice (int index) const
{
    const juce::ScopedReadLock sl (midiLock);
    return juce::isPositiveAndBelow (index, (int)midiOutputs.size()) ? midiOutputs[(size_t)index].get() : nullptr;
}

// Asking twice for the same name returns the same device, as the id is made from the name. The
// list owns the device, and rebuildMidiDevices carries virtual inputs over.
VirtualMidiInputDevice& DeviceManager::createVirtualMidiInput (const juce::String& name)
{
    if (auto* existing =
            dynamic_cast<VirtualMidiInputDevice*> (findMidiInputDevice (VirtualMidiInputDevice::makeDeviceID (name))))
        return *existing;

    auto input = std::make_unique<VirtualMidiInputDevice> (*this, name);
    const auto stored = engine.getPropertyStorage().getXmlProperty (SettingID::midiInputDevices);

    if (auto* settings = findDeviceSettings (stored.get(), "MIDIINPUT", input->getDeviceID()))
        input->restoreSettings (*settings);
    else
        input->restoreSettings (juce::XmlElement ("MIDIINPUT"));

    // Taken before the pointer is moved into the list; the object itself does not move, so the
    // reference stays valid.
    auto& result = *input;
    {
        const juce::ScopedWriteLock sl (midiLock);
        midiInputs.push_back (std::move (input));
    }

    ++midiListChanges;
    sendChangeMessage();
    return result;
}

// Compares ids in order, which works because rebuildMidiDevices keeps the system's order. The
// prefixes keep an input and an output with the same id apart, and virtual inputs are left out
// because they do not come from the system's list.
bool DeviceManager::midiDeviceListsChanged() const
{
    juce::StringArray systemIDs, ourIDs;

    for (auto& info : juce::MidiInput::getAvailableDevices())
        systemIDs.add ("in:" + info.identifier);

    for (auto& info : juce::MidiOutput::getAvailableDevices())
        systemIDs.add ("out:" + info.identifier);

    const juce::ScopedReadLock sl (midiLock);

    for (auto& input : midiInputs)
        if (!input->isVirtual())
            ourIDs.add ("in:" + input->getDeviceID());

    for (auto& output : midiOutputs)
        ourIDs.add ("out:" + output->getDeviceID());

    return systemIDs != ourIDs;
}

// Takes both lists out, reuses the devices that are still present and puts the new lists back. The
// lock is held only for the two exchanges, not while ports are opened, so readers see empty lists
// in the meantime.
void DeviceManager::rebuildMidiDevices()
{
    const auto stored = engine.getPropertyStorage().getXmlProperty (SettingID::midiInputDevices);
    std::vector<std::shared_ptr<MidiInputDevice>> freshInputs, removedInputs;
    std::vector<std::unique_ptr<MidiOutputDevice>> freshOutputs, removedOutputs;

    {
        const juce::ScopedWriteLock sl (midiLock);
        removedInputs = std::move (midiInputs);
        removedOutputs = std::move (midiOutputs);
        midiInputs.clear();
        midiOutputs.clear();
    }

    // Moves the match out and leaves null in its place, which is why the loops over the removed
    // devices check for null.
    const auto takeInput = [&] (const juce::String& id) -> std::shared_ptr<MidiInputDevice>
    {
        for (auto& old : removedInputs)
            if (old != nullptr && old->getDeviceID() == id)
                return std::move (old);
        return {};
    };

    for (auto& info : juce::MidiInput::getAvailableDevices())
    {
        auto input = takeInput (info.identifier);

        if (input == nullptr)
        {
            input = std::make_unique<MidiInputDevice> (*this, info);
            const auto* settings = findDeviceSettings (stored.get(), "MIDIINPUT", info.identifier);
            input->restoreSettings (settings != nullptr ? *settings : juce::XmlElement ("MIDIINPUT"));
        }
        else if (input->isEnabled())
        {
            input->openPort(); // after closeDevices, or a port that failed to open before
        }

        freshInputs.push_back (std::move (input));
    }

    // The system does not list virtual inputs, so without this step each rebuild would drop them.
    // They end up behind the system's inputs.
    for (auto& old : removedInputs)
        if (old != nullptr && old->isVirtual())
            freshInputs.push_back (std::move (old));

    for (auto& info : juce::MidiOutput::getAvailableDevices())
    {
        std::unique_ptr<MidiOutputDevice> output;

        for (auto& old : removedOutputs)
            if (old != nullptr && old->getDeviceID() == info.identifier)
                output = std::move (old);

        if (output == nullptr)
        {
            output = std::make_unique<MidiOutputDevice> (*this, info);

            if (auto* settings = findDeviceSettings (stored.get(), "MIDIOUTPUT", info.identifier))
                output->restoreSettings (*settings);
        }

        freshOutputs.push_back (std::move (output));
    }

    // The vectors of removed devices were declared before this lock and are therefore destroyed
    // after it is released, so devices that are gone are let go without holding it.
    const juce::ScopedWriteLock sl (midiLock);
    midiInputs = std::move (freshInputs);
    midiOutputs = std::move (freshOutputs);
}

// Inputs and outputs share one stored element and are told apart by tag and id. Merging keeps the
// entries of devices that are unplugged now.
void DeviceManager::saveMidiSettings()
{
    auto root = engine.getPropertyStorage().getXmlProperty (SettingID::midiInputDevices);

    if (root == nullptr || !root->hasTagName ("MIDIDEVICES"))
        root = std::make_unique<juce::XmlElement> ("MIDIDEVICES");

    {
        const juce::ScopedReadLock sl (midiLock);

        for (auto& input : midiInputs)
            mergeDeviceSettings (*root, input->createSettingsXml());

        for (auto& output : midiOutputs)
            mergeDeviceSettings (*root, output->createSettingsXml());
    }

    engine.getPropertyStorage().setXmlProperty (SettingID::midiInputDevices, *root);
}

// Unlike a change to a wave input, this does not restart playback; it saves the settings and
// notifies the listeners.
void DeviceManager::midiInputChanged (MidiInputDevice&)
{
    saveMidiSettings();
    sendChangeMessage();
}

void DeviceManager::midiOutputChanged (MidiOutputDevice&)
{
    saveMidiSettings();
    sendChangeMessage();
}

} // namespace engine
