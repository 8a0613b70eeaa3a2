/*
 * Hosts a third-party plugin instance and carries audio, MIDI and saved state between it and the
 * edit. The message thread owns the instance; the audio thread sees it only through the atomic
 * liveInstance, which is set while the instance is prepared and not disabled, and is otherwise
 * null so that audio passes. A load can finish before or after initialise: whichever comes second
 * calls prepareInstance with effect, under lifecycleLock. Settings travel through the tree, read
 * when an instance is made or restored and written back on a flush.
 */
#include "engine/plugins/ExternalPlugin.h"

#include "engine/Engine.h"
#include "engine/EngineBehaviour.h"
#include "engine/Identifiers.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/Edit.h"
#include "engine/plugins/MidiMessageArray.h"
#include "engine/plugins/PluginCache.h"

namespace engine
{

ExternalPlugin::ExternalPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    // With no message manager nothing could deliver the posted load. loadPending stays false on
    // this path, so finishLoading does nothing either.
    if (edit.role == Edit::Role::forExamining || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    // Made by a posted message, as the format manager's asynchronous creation does, so that a render can run a
    // pending load at once instead of waiting for the message loop.
    loadPending = true;
    // The message holds its own reference to the token. The destructor stores null in it, so a
    // message delivered after that finds no plugin to load.
    loadToken = std::make_shared<std::atomic<ExternalPlugin*>> (this);
    juce::MessageManager::callAsync (
        [token = loadToken]
        {
            if (auto* plugin = token->load())
                plugin->finishLoading();
        });
}

ExternalPlugin::~ExternalPlugin()
{
    notifyListenersOfDeletion();

    // The token is null when the constructor returned early.
    if (loadToken != nullptr)
        loadToken->store (nullptr);

    // Withdrawn from the audio thread before the instance is released and destroyed.
    liveInstance.store (nullptr);

    if (instance != nullptr && prepared)
        instance->releaseResources();

    instance.reset();
}

juce::String ExternalPlugin::getName() const
{
    const auto name = state[IDs::name].toString();
    return name.isNotEmpty() ? name : juce::String ("Missing plugin");
}

juce::PluginDescription ExternalPlugin::getPluginDescription() const
{
    juce::PluginDescription d;
    d.name = state[IDs::name].toString();
    d.descriptiveName = d.name;
    d.manufacturerName = state[IDs::manufacturer].toString();
    d.pluginFormatName = state.getProperty (IDs::format, "VST3").toString();
    d.fileOrIdentifier = state[IDs::fileOrIdentifier].toString();
    // The uid is stored as hex text and cut to 32 bits before it becomes signed: "1a2b" gives 6699
    // and "ffffffff" gives -1.
    d.uniqueId = (int)(juce::uint32)state[IDs::uid].toString().getHexValue64();
    d.isInstrument = (bool)state[IDs::isInstrument];
    return d;
}

std::optional<juce::PluginDescription> ExternalPlugin::findKnownDescription() const
{
    const auto ours = getPluginDescription();
    const auto known = edit.engine.getPluginManager().knownPluginList.getTypes();
    const auto identifier = ours.createIdentifierString();

    // The identifier string includes a hash of the file path, so this pass finds the exact
    // installation. It covers the whole list before the looser pass below, which still finds a
    // plugin whose file has moved.
    for (const auto& d : known)
        if (d.createIdentifierString() == identifier)
            return d;

    for (const auto& d : known)
        if (d.name == ours.name && d.pluginFormatName == ours.pluginFormatName && d.uniqueId == ours.uniqueId)
            return d;

    return std::nullopt;
}

void ExternalPlugin::finishLoading()
{
    if (!loadPending)
        return;

    // Cleared before the load, so of the posted message and an earlier direct call only the first
    // one loads.
    loadPending = false;
    load();
}

void ExternalPlugin::finishLoadingPlugins (Edit& edit)
{
    for (auto* plugin : edit.getPluginCache().getPlugins())
        if (auto* external = dynamic_cast<ExternalPlugin*> (plugin))
            external->finishLoading();
}

// Makes the instance, or leaves one of three traces: a refusal sets disabled, a failed creation
// fills creationError, and an unlisted plugin leaves nothing, as isMissing and getLoadError look
// it up in the list themselves.
void ExternalPlugin::load()
{
    if (!edit.engine.getEngineBehaviour().shouldLoadPlugin (*this))
    {
        disabled = true;
        return;
    }

    const auto description = findKnownDescription();

    if (!description.has_value())
        return;

    auto& devices = edit.engine.getDeviceManager();
    // Only starting values: prepareInstance sets the playback rate and block size before the
    // instance plays.
    const auto rate = devices.getSampleRate() > 0.0 ? devices.getSampleRate() : 48000.0;
    const auto block = devices.getBlockSize() > 0 ? devices.getBlockSize() : 512;

    juce::String error;
    auto made =
        edit.engine.getPluginManager().pluginFormatManager.createPluginInstance (*description, rate, block, error);

    if (made == nullptr)
    {
        creationError = error.isNotEmpty() ? error : juce::String ("the plugin could not be made");
        return;
    }

    juce::MemoryBlock stored;

    // Empty or undecodable text leaves the new instance at its own defaults.
    if (stored.fromBase64Encoding (state[IDs::state].toString()) && stored.getSize() > 0)
        made->setStateInformation (stored.getData(), (int)stored.getSize());

    // -1 stands for no stored program, and a number the plugin does not have is ignored.
    const int program = state.getProperty (IDs::programNum, -1);

    if (program >= 0 && program < made->getNumPrograms())
        made->setCurrentProgram (program);

    {
        // The slow creation and state restore are done outside the lock; only the handover needs
        // it, as initialise may run on another thread.
        const juce::ScopedLock sl (lifecycleLock);
        instance = std::move (made);

        // If initialise has already run, it found no instance to prepare, so that is made up for
        // here. Otherwise initialise will do it.
        if (isInitialised())
            prepareInstance();
    }

    // The graph reads the latency and width again.
    edit.restartPlayback();
    changed();
}

void ExternalPlugin::setDisabled (bool shouldBeDisabled)
{
    if (shouldBeDisabled == disabled)
        return;

    if (shouldBeDisabled)
    {
        disabled = true;
        liveInstance.store (nullptr); // the instance stays alive, so a block still running in it ends safely
    }
    else if (instance == nullptr)
    {
        // The load asks again, and brings the graph up to date when it makes the instance.
        disabled = false;
        // disabled is cleared first because load() sets it again when the plugin is refused.
        load();
        return;
    }
    else
    {
        const juce::ScopedLock sl (lifecycleLock);
        disabled = false;

        // An unprepared instance is not published here; prepareInstance does that later, now that
        // disabled is false.
        if (prepared)
            liveInstance.store (instance.get());
    }

    edit.restartPlayback();
    changed();
}

// The scratch width must hold the inputs and the outputs, as processBlock works in place: 1 in and
// 6 out need 6 channels, and a mono plugin still gets 2.
int ExternalPlugin::getWidth() const
{
    return instance != nullptr
               ? std::max ({2, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()})
               : 2;
}

// The caller holds lifecycleLock. The instance is withdrawn first and published last, so a block
// that starts in between passes its audio through and does not meet a half-prepared plugin.
void ExternalPlugin::prepareInstance()
{
    if (instance == nullptr)
        return;

    liveInstance.store (nullptr);

    if (prepared)
        instance->releaseResources();

    scratch.setSize (getWidth(), getBlockSize());
    // Reserved here so that adding events on the audio thread does not allocate.
    midi.ensureSize (midiCapacityBytes);
    instance->setRateAndBufferSizeDetails (getSampleRate(), getBlockSize());
    instance->prepareToPlay (getSampleRate(), getBlockSize());
    prepared = true;

    if (!disabled)
        liveInstance.store (instance.get());
}

void ExternalPlugin::initialise (const PluginInitialisationInfo& info)
{
    const juce::ScopedLock sl (lifecycleLock);
    Plugin::initialise (info);
    prepareInstance();
}

void ExternalPlugin::deinitialise()
{
    const juce::ScopedLock sl (lifecycleLock);
    Plugin::deinitialise();
    liveInstance.store (nullptr);

    // The instance stays: a moved or re-used plugin keeps its settings.
    if (instance != nullptr && prepared)
        instance->releaseResources();

    prepared = false;
}

void ExternalPlugin::reset()
{
    if (auto* p = liveInstance.load())
        p->reset();
}

void ExternalPlugin::applyToBuffer (const PluginRenderContext& context)
{
    // Read once, so the whole block works with the same instance even if it is withdrawn
    // meanwhile.
    auto* p = liveInstance.load();

    if (p == nullptr || context.destBuffer == nullptr)
        return; // still loading, or not loaded: the audio passes

    auto& dest = *context.destBuffer;
    const int destChannels = std::min (dest.getNumChannels(), scratch.getNumChannels());
    const int inputs = p->getTotalNumInputChannels(), outputs = p->getTotalNumOutputChannels();
    auto* events = context.bufferForMidiMessages;
    int done = 0;

    // The plugin runs on a scratch buffer of its own width: extra inputs are silent, extra outputs dropped.
    while (done < context.bufferNumSamples)
    {
        // A block longer than the scratch buffer is split: 1200 samples with a scratch of 512 run
        // as 512, 512 and 176.
        const int n = std::min (context.bufferNumSamples - done, scratch.getNumSamples());
        const int start = context.bufferStartSample + done;
        // A view onto the scratch memory with exactly n samples, so the plugin sees the true
        // length of a short last stretch.
        juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), n);

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            if (ch < destChannels && ch < inputs)
                block.copyFrom (ch, 0, dest, ch, start, n);
            else
                block.clear (ch, 0, n);

        midi.clear();

        // Each event in the stretch it falls in. An event takes its bytes and six more; past the capacity reserved
        // at preparation the rest is dropped, as adding would allocate here.
        if (events != nullptr)
        {
            // Counted afresh for each stretch. A three-byte note takes 9 bytes, so 910 of them fit
            // into 8192.
            int bytes = 0;

            for (const auto& e : *events)
                if (const auto offset = (int)e.sampleOffset - done; (offset >= 0 || done == 0) && offset < n)
                {
                    bytes += 6 + e.size;

                    if (bytes > midiCapacityBytes)
                        break;

                    // Times count from the start of the stretch: with 512 samples done, an event
                    // at 600 goes in at 88. A negative time is taken in the first stretch only and
                    // moved to 0.
                    midi.addEvent (e.data, e.size, std::max (0, offset));
                }
        }

        p->processBlock (block, midi);

        // A mono plugin's single output goes to both of the first two channels, so it does not
        // sound on the left alone.
        if (outputs == 1)
            for (int ch = 0; ch < std::min (2, dest.getNumChannels()); ++ch)
                dest.copyFrom (ch, start, block, 0, 0, n);
        else
            for (int ch = 0; ch < destChannels; ++ch)
                dest.copyFrom (ch, start, block, ch, 0, n);

        done += n;
    }
}

int ExternalPlugin::getNumOutputChannelsGivenInputs (int numInputs)
{
    // Without an instance the audio passes through, so the channel count does too.
    return instance != nullptr ? std::max (1, instance->getTotalNumOutputChannels()) : numInputs;
}

bool ExternalPlugin::isReadByPlaybackGraph (const juce::Identifier& property) const
{
    // An instrument gets MIDI and no audio: the graph decides that when it is built.
    return property == IDs::isInstrument || Plugin::isReadByPlaybackGraph (property);
}

bool ExternalPlugin::isSynth()
{
    return (bool)state[IDs::isInstrument];
}

bool ExternalPlugin::takesMidiInput()
{
    // Until the instance can answer for itself, the stored instrument flag decides.
    return instance != nullptr ? instance->acceptsMidi() : isSynth();
}

double ExternalPlugin::getLatencySeconds()
{
    // Converts samples to seconds: 480 samples at 48000 Hz are 0.01 s. The value can change from 0
    // when a load completes, which is one reason load() restarts playback.
    return instance != nullptr ? instance->getLatencySamples() / getSampleRate() : 0.0;
}

double ExternalPlugin::getTailLengthSeconds()
{
    return instance != nullptr ? instance->getTailLengthSeconds() : 0.0;
}

bool ExternalPlugin::isMissing() const
{
    return creationError.isNotEmpty() || !findKnownDescription().has_value();
}

// The first cause that applies is reported, with a missing list entry before a failed creation and
// that before being turned off. A load still pending gives an empty string.
juce::String ExternalPlugin::getLoadError() const
{
    if (!findKnownDescription().has_value())
        return "The plugin \"" + getName() + "\" is not in the list of installed plugins.";

    if (creationError.isNotEmpty())
        return "The plugin \"" + getName() + "\" could not be loaded: " + creationError;

    if (disabled)
        return "The plugin \"" + getName() + "\" is turned off.";

    return {};
}

void ExternalPlugin::flushPluginStateToValueTree()
{
    // Without an instance the stored state stays as it is.
    if (instance == nullptr)
        return;

    juce::MemoryBlock data;
    instance->getStateInformation (data);
    // JUCE's own base-64 form, which differs from the standard one, so it has to be read back with
    // fromBase64Encoding.
    state.setProperty (IDs::state, data.toBase64Encoding(), nullptr);
    state.setProperty (IDs::programNum, instance->getCurrentProgram(), nullptr);
}

void ExternalPlugin::restorePluginStateFromValueTree (const juce::ValueTree& from)
{
    // As flushPluginStateToValueTree: an undo could put the tree back but not the instance, so neither is undoable.
    for (const auto& name : {IDs::state, IDs::programNum})
        if (from.hasProperty (name))
            state.setProperty (name, from[name], nullptr);

    // The tree now holds the values, and load() applies them if an instance is made later.
    if (instance == nullptr)
        return;

    juce::MemoryBlock stored;

    // Read from the tree and not from the argument, so a property the argument lacks keeps its
    // stored value.
    if (stored.fromBase64Encoding (state[IDs::state].toString()) && stored.getSize() > 0)
        instance->setStateInformation (stored.getData(), (int)stored.getSize());

    const int program = state.getProperty (IDs::programNum, -1);

    if (program >= 0 && program < instance->getNumPrograms() && program != instance->getCurrentProgram())
        instance->setCurrentProgram (program);
}

} // namespace engine
