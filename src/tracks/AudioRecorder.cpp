/*
 * Decides which MIDI and audio inputs feed which tracks, for recording, for monitoring and for
 * playing the selected track. The setters for arming, input choice and monitoring store their
 * value, by track id where it belongs to a track, and then rebuild the whole routing and restart
 * playback. applyInputSettings first puts the devices themselves right and then does the same.
 * Device changes arrive in changeListenerCallback, which starts a timer that leads to
 * applyInputSettings once no recording is running. setEdit just stores the edit, so
 * applyInputSettings has to follow for the inputs to reach it.
 */
#include "tracks/AudioRecorder.h"

#include "app/Settings.h"
#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/model/Edit.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "engine/recording/InputDeviceInstance.h"

namespace
{
// The first lets a burst of device changes settle, as each restart of the timer begins the wait
// anew; the second is how often a change held back by a recording is tried again.
constexpr int deviceChangeDelayMs = 400, retryWhileRecordingMs = 1000;

// Reads the saved identifiers, one to a line. The lines kept are not trimmed, since they have to
// equal the device ids exactly.
juce::StringArray nonBlankLines (const juce::String& text)
{
    juce::StringArray lines;

    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.trim().isNotEmpty())
            lines.add (line);

    return lines;
}

// Armed tracks, input choices and the selected, monitored and keyboard tracks are all kept as this
// text and not as pointers, so a track that is gone is simply not found.
juce::String idOf (const engine::AudioTrack& track)
{
    return track.itemID.toString();
}

/** The engine's setter restarts the transports and saves the device's settings, so a mode already right is left. */
template <typename Device>
void setMonitorMode (Device& device, engine::MonitorMode mode)
{
    if (device.getMonitorMode() != mode)
        device.setMonitorMode (mode);
}

// An input that is neither MIDI nor of this type is left out of the routing.
bool isPhysicalAudioInput (const engine::InputDeviceInstance& instance)
{
    return instance.owner.getDeviceType() == engine::InputDevice::DeviceType::waveDevice;
}
} // namespace

namespace zell
{
bool trackHasInstrument (const engine::AudioTrack& track)
{
    return track.hasInstrument();
}
} // namespace zell

AudioRecorder::AudioRecorder (engine::Engine& engineToUse)
    : engine (engineToUse)
{
    // The list names the inputs switched off, so a device seen for the first time is on.
    midiInputsDisabled = nonBlankLines (zell::settings::getString ("midiInputsDisabled", {}));
    midiRecordReplace = zell::settings::getBool ("midiRecordReplace", false);
    keyboardFollowsSelection = zell::settings::getBool ("keyboardFollowsSelection", true);
    inputBoostDb = juce::jlimit (0.0f, 24.0f, (float)zell::settings::getDouble ("inputBoostDb", 0.0));

    auto& devices = engine.getDeviceManager();
    // Noted before listening starts, so that just later changes of the MIDI list count as new.
    seenMidiListChanges = devices.getMidiListChangeCount();
    devices.addChangeListener (this);
}

AudioRecorder::~AudioRecorder()
{
    // Set first, so that a callback arriving during the steps below does nothing.
    destroying = true;
    engine.getDeviceManager().removeChangeListener (this);
    stopTimer();

    // The edit is not owned here: it has to be alive still, or have been taken away with setEdit
    // (nullptr) before.
    if (edit != nullptr && edit->getTransport().isRecording())
        edit->getTransport().stop (false, false);
}

void AudioRecorder::setEdit (engine::Edit* newEdit)
{
    edit = newEdit;
}

//======================================================================================================================
engine::AudioTrack* AudioRecorder::findAudioTrack (const juce::String& itemID) const
{
    if (edit == nullptr || itemID.isEmpty())
        return nullptr;

    for (auto* track : edit->getAudioTracks())
        if (idOf (*track) == itemID)
            return track;

    return nullptr;
}

void AudioRecorder::routeAndRestart()
{
    // Targets are set before the restart, so that playback starts with the new routing.
    routeInputsToArmedTracks();

    if (edit != nullptr)
        edit->restartPlayback();
}

bool AudioRecorder::isTrackArmed (const engine::AudioTrack& track) const
{
    return armedTrackIds.contains (idOf (track));
}

void AudioRecorder::setTrackArmed (engine::AudioTrack& track, bool armed)
{
    if (armed)
        armedTrackIds.addIfNotAlreadyThere (idOf (track));
    else
        armedTrackIds.removeString (idOf (track));

    routeAndRestart();
}

juce::String AudioRecorder::getMidiInputFor (const engine::AudioTrack& track) const
{
    // Empty when the track has no choice, which makes routeMidi accept every MIDI input.
    return midiInputChoice[idOf (track)];
}

juce::String AudioRecorder::getAudioInputFor (const engine::AudioTrack& track) const
{
    // Empty when the track has no choice, which gives it the next input in order when it is armed.
    return audioInputChoice[idOf (track)];
}

void AudioRecorder::setMidiInputFor (engine::AudioTrack& track, const juce::String& identifier)
{
    midiInputChoice.set (idOf (track), identifier);
    routeAndRestart();
}

void AudioRecorder::setAudioInputFor (engine::AudioTrack& track, const juce::String& identifier)
{
    audioInputChoice.set (idOf (track), identifier);
    routeAndRestart();
}

namespace
{
/** The enabled devices among count, each as its identifier and name, in the device manager's order. */
template <typename DeviceAt>
std::vector<AudioRecorder::InputPair> enabledInputs (int count, DeviceAt deviceAt)
{
    std::vector<AudioRecorder::InputPair> inputs;

    for (int i = 0; i < count; ++i)
        if (auto* device = deviceAt (i); device != nullptr && device->isEnabled())
            inputs.push_back ({device->getDeviceID(), device->getName()});

    return inputs;
}
} // namespace

std::vector<AudioRecorder::InputPair> AudioRecorder::getEnabledMidiInputs() const
{
    auto& devices = engine.getDeviceManager();
    return enabledInputs (devices.getNumMidiInputDevices(), [&] (int i) { return devices.getMidiInputDevice (i); });
}

std::vector<AudioRecorder::InputPair> AudioRecorder::getEnabledAudioInputs() const
{
    auto& devices = engine.getDeviceManager();
    return enabledInputs (devices.getNumWaveInputDevices(), [&] (int i) { return devices.getWaveInputDevice (i); });
}

std::vector<AudioRecorder::MidiInputState> AudioRecorder::getMidiInputStates() const
{
    std::vector<MidiInputState> states;
    auto& devices = engine.getDeviceManager();

    // The state comes from the saved list and not from the device, so a change made while
    // recording shows at once even though the device has not been switched yet.
    for (int i = 0; i < devices.getNumMidiInputDevices(); ++i)
        if (auto* device = devices.getMidiInputDevice (i))
            states.push_back (
                {device->getDeviceID(), device->getName(), !midiInputsDisabled.contains (device->getDeviceID())});

    return states;
}

engine::LevelMeasurer* AudioRecorder::inputLevelMeasurerFor (const engine::AudioTrack& track) const
{
    auto* context = edit != nullptr ? edit->getCurrentPlaybackContext() : nullptr;

    if (context == nullptr)
        return nullptr;

    // Looks for a physical input that has this track among its targets, so a track that no audio
    // input is routed to has no level to show.
    for (auto* instance : context->getAllInputs())
        if (isPhysicalAudioInput (*instance) && instance->getWaveInputDevice() != nullptr)
            for (const auto& destination : instance->getDestinations())
                if (destination.targetID == track.itemID)
                    return &instance->getWaveInputDevice()->getLevelMeasurer();

    return nullptr;
}

//======================================================================================================================
void AudioRecorder::setMidiInputEnabled (const juce::String& identifier, bool enabled)
{
    if (enabled)
        midiInputsDisabled.removeString (identifier);
    else
        midiInputsDisabled.addIfNotAlreadyThere (identifier);

    // Written one identifier to a line, as nonBlankLines reads them in the constructor.
    zell::settings::setString ("midiInputsDisabled", midiInputsDisabled.joinIntoString ("\n"));

    // While recording, the change is just saved; the devices take it when applyInputSettings next
    // runs.
    if (edit != nullptr && !edit->getTransport().isRecording())
        applyInputSettings();
}

void AudioRecorder::setRecordingBoost (float dB)
{
    inputBoostDb = dB;
    zell::settings::setDouble ("inputBoostDb", dB);
    auto& devices = engine.getDeviceManager();

    // Goes straight to the devices without new routing; a device that appears later gets the boost
    // from applyInputSettings.
    for (int i = 0; i < devices.getNumWaveInputDevices(); ++i)
        if (auto* device = devices.getWaveInputDevice (i); device != nullptr && device->getRecordAdjustmentDb() != dB)
            device->setRecordAdjustmentDb (dB);
}

void AudioRecorder::setMidiRecordReplace (bool replace)
{
    midiRecordReplace = replace;
    zell::settings::setBool ("midiRecordReplace", replace);
    applyMidiRecordMode();
}

void AudioRecorder::setKeyboardFollowsSelection (bool on)
{
    keyboardFollowsSelection = on;
    zell::settings::setBool ("keyboardFollowsSelection", on);

    // Selects the same track again, so that the keyboard is worked out anew: switched off, the
    // wanted track becomes empty and the keyboard leaves it.
    if (edit != nullptr)
        setSelectedTrack (findAudioTrack (selectedTrackId));
}

void AudioRecorder::setSelectedTrack (engine::AudioTrack* track)
{
    // Remembered even when the keyboard does not follow the selection, so that switching this on
    // later finds the track.
    selectedTrackId = track != nullptr ? idOf (*track) : juce::String();
    const auto wanted = keyboardFollowsSelection ? selectedTrackId : juce::String();

    // The same track is routed again when the last pass found no MIDI input to accept it, so
    // selecting it once more is a retry.
    if (wanted == keyboardTrackId && keyboardRouted)
        return;

    // Has to come before keyboardTrackId changes, since it looks up the track the keyboard is
    // leaving.
    silenceKeyboardTrack();
    keyboardTrackId = wanted;

    if (edit == nullptr)
        return;

    // New routing takes all targets away and restarts playback, which would disturb the recording,
    // so the timer does it afterwards.
    if (edit->getTransport().isRecording())
        startTimer (retryWhileRecordingMs);
    else
        routeAndRestart();
}

// Ends what the keyboard still holds on the track it is leaving. The key releases will go to the
// new routing, so without this a note held during the change would keep sounding on the old track.
void AudioRecorder::silenceKeyboardTrack()
{
    auto* track = findAudioTrack (keyboardTrackId);

    if (track == nullptr)
        return;

    // Made on first use and kept, so that all these messages carry one source.
    if (!keyboardSourceID)
        keyboardSourceID = engine::MidiMessageArray::createUniqueMPESourceID();

    auto& devices = engine.getDeviceManager();

    for (int i = 0; i < devices.getNumMidiInputDevices(); ++i)
        if (auto* device = devices.getMidiInputDevice (i))
            for (int channel = 1; channel <= 16; ++channel)
                for (int note = 0; note < 128; ++note)
                    if (device->isNoteHeld (channel, note))
                        track->injectLiveMidiMessage (juce::MidiMessage::noteOff (channel, note, (juce::uint8)0),
                                                      *keyboardSourceID);

    // Controller 64 is the sustain pedal in the MIDI standard, and 0 lifts it. It goes to all 16
    // channels, because notes already released may still be held by a pedal.
    for (int channel = 1; channel <= 16; ++channel)
        track->injectLiveMidiMessage (juce::MidiMessage::controllerEvent (channel, 64, 0), *keyboardSourceID);
}

void AudioRecorder::setMonitoredTrack (engine::AudioTrack& track, bool on)
{
    // One id is kept, so switching one track on replaces another, and switching off clears it.
    monitoredTrackId = on ? idOf (track) : juce::String();
    routeAndRestart();
}

bool AudioRecorder::isTrackMonitored (const engine::AudioTrack& track) const
{
    return monitoredTrackId.isNotEmpty() && monitoredTrackId == idOf (track);
}

void AudioRecorder::setMonitorAllInputs (bool on)
{
    monitorAllInputs = on;
    routeAndRestart();
}

void AudioRecorder::setMidiMonitoringMuted (bool muted)
{
    midiMonitoringMuted = muted;
    const auto mode = muted ? engine::MonitorMode::off : engine::MonitorMode::on;
    auto& devices = engine.getDeviceManager();

    // Set directly on the devices without new routing; applyInputSettings repeats it for devices
    // that come later.
    for (int i = 0; i < devices.getNumMidiInputDevices(); ++i)
        if (auto* device = devices.getMidiInputDevice (i))
            setMonitorMode (*device, mode);
}

void AudioRecorder::setStereoInputPairs (bool on)
{
    if (on == stereoInputPairs)
        return;

    stereoInputPairs = on;
    // The identifiers chosen belong to the old grouping and may name no input afterwards, so the
    // tracks go back to automatic.
    audioInputChoice.clear();

    if (edit != nullptr)
        applyInputSettings();
}

//======================================================================================================================
void AudioRecorder::applyInputSettings()
{
    // The order matters. Pairing comes first because it replaces device objects; modes, boost and
    // enabling then go to the objects that stay. Routing follows, and the signature is taken last,
    // so that changes made here are not mistaken for new ones.
    if (edit == nullptr)
        return;

    auto& devices = engine.getDeviceManager();

    // MIDI inputs are opened by the engine's own MIDI input devices only.
    for (const auto& info : juce::MidiInput::getAvailableDevices())
        if (devices.deviceManager.isMidiInputDeviceEnabled (info.identifier))
            devices.deviceManager.setMidiInputDeviceEnabled (info.identifier, false);

    // Pairing regroups the inputs and replaces their objects, so each change starts the walk again; a channel that
    // cannot pair is tried once.
    juce::StringArray triedPairing;

    for (bool regrouped = true; regrouped;)
    {
        regrouped = false;

        for (int i = 0; i < devices.getNumWaveInputDevices(); ++i)
        {
            auto* device = devices.getWaveInputDevice (i);

            if (device != nullptr && device->isStereoPair() != stereoInputPairs &&
                !triedPairing.contains (device->getDeviceID()))
            {
                // The id is noted before the call, as the device may be gone after it. An input
                // that stays as it was is then passed over on the next walk, which lets the loop
                // end.
                triedPairing.add (device->getDeviceID());
                device->setStereoPair (stereoInputPairs);
                regrouped = true;
                break;
            }
        }
    }

    for (int i = 0; i < devices.getNumWaveInputDevices(); ++i)
    {
        auto* device = devices.getWaveInputDevice (i);

        if (device == nullptr)
            continue;

        setMonitorMode (*device, monitorAllInputs ? engine::MonitorMode::on : engine::MonitorMode::off);

        if (device->getRecordAdjustmentDb() != inputBoostDb)
            device->setRecordAdjustmentDb (inputBoostDb);

        // Every audio input is switched on; there is no saved list of disabled ones as there is
        // for MIDI.
        if (!device->isEnabled())
            device->setEnabled (true);
    }

    for (int i = 0; i < devices.getNumMidiInputDevices(); ++i)
    {
        auto* device = devices.getMidiInputDevice (i);

        if (device == nullptr)
            continue;

        setMonitorMode (*device, midiMonitoringMuted ? engine::MonitorMode::off : engine::MonitorMode::on);

        const auto enabled = !midiInputsDisabled.contains (device->getDeviceID());

        if (device->isEnabled() != enabled)
            device->setEnabled (enabled);
    }

    applyMidiRecordMode();
    edit->getTransport().ensureContextAllocated();
    routeAndRestart();
    // The state that changeListenerCallback compares with, taken after pairing has settled which
    // objects exist.
    lastDeviceSignature = deviceSignature();
}

// Sets two opposite flags on each MIDI input: replacing turns merging off, and the other way
// round. applyInputSettings calls it too, so that devices which have just appeared get the mode.
void AudioRecorder::applyMidiRecordMode()
{
    auto& devices = engine.getDeviceManager();

    for (int i = 0; i < devices.getNumMidiInputDevices(); ++i)
    {
        if (auto* device = devices.getMidiInputDevice (i))
        {
            device->setMergingRecordings (!midiRecordReplace);
            device->setReplacingExistingClips (midiRecordReplace);
        }
    }
}

// Rebuilds the routing from nothing: all targets are cleared, then armed tracks get their inputs,
// then the monitored track, then the keyboard's track, and the monitor modes are set last from
// what was routed. It may run again at will, as nothing of the earlier routing is kept.
void AudioRecorder::routeInputsToArmedTracks()
{
    if (edit == nullptr)
        return;

    edit->getTransport().ensureContextAllocated();
    auto* context = edit->getCurrentPlaybackContext();

    if (context == nullptr)
        return;

    const auto tracks = edit->getAudioTracks();
    const auto instances = context->getAllInputs();

    // Without this a track that was disarmed, or whose choice changed, would keep its old input.
    // Recording is switched off for every track before the targets go.
    for (auto* instance : instances)
    {
        for (auto* track : tracks)
            instance->setRecordingEnabled (track->itemID, false);

        for (const auto& destination : instance->getDestinations())
            instance->removeTarget (destination.targetID, nullptr);
    }

    juce::Array<engine::InputDeviceInstance*> midiInstances, audioInstances;

    for (auto* instance : instances)
    {
        if (instance->owner.isMidi())
            midiInstances.add (instance);
        else if (isPhysicalAudioInput (*instance))
            audioInstances.add (instance);
    }

    // Targets are added, never moved: moving would take an input from a track routed earlier in this pass (two
    // tracks choosing one device, or the monitored track after an armed one), and that track would record nothing.
    const auto routeMidi = [&] (engine::AudioTrack& track, bool recordEnabled)
    {
        const auto choice = getMidiInputFor (track);
        int accepted = 0;

        for (auto* instance : midiInstances)
        {
            // An empty choice passes every input, so several keyboards can play one track.
            if (choice.isNotEmpty() && instance->owner.getDeviceID() != choice)
                continue;

            if (instance->setTarget (track.itemID, false, nullptr).failed())
                continue;

            // Counts the inputs that took the track; the keyboard's routing below needs to know
            // whether there was at least one.
            ++accepted;

            if (recordEnabled)
                instance->setRecordingEnabled (track.itemID, true);
        }

        return accepted;
    };

    // Collects the audio devices to be heard because of the monitored track; the modes are set
    // from it in the last loop.
    juce::Array<engine::WaveInputDevice*> monitoredDevices;
    const auto monitorDeviceOf = [&] (engine::InputDeviceInstance& instance)
    {
        if (auto& device = instance.getWaveInputDevice())
            monitoredDevices.addIfNotAlreadyThere (device.get());
    };

    // Position of the next input to hand out to armed tracks without a choice. With two inputs and
    // three such tracks, the first gets input 1, the second input 2 and the third none.
    int nextAutomatic = 0;
    bool instrumentArmedOrMonitored = false;

    for (auto* track : tracks)
    {
        if (!isTrackArmed (*track))
            continue;

        if (zell::trackHasInstrument (*track))
        {
            // Noted even when no MIDI input accepts the track, and it keeps the selected track
            // from getting the keyboard as well.
            instrumentArmedOrMonitored = true;
            routeMidi (*track, true);
            continue;
        }

        engine::InputDeviceInstance* input = nullptr;

        // A chosen device that is not there leaves input null, so the track falls through to the
        // automatic order.
        if (const auto choice = getAudioInputFor (*track); choice.isNotEmpty())
            for (auto* instance : audioInstances)
                if (instance->owner.getDeviceID() == choice)
                    input = instance;

        if (input == nullptr && nextAutomatic < audioInstances.size())
            input = audioInstances[nextAutomatic++];

        // A track left without an input stays armed in the list but does not record in this pass.
        if (input == nullptr || input->setTarget (track->itemID, false, nullptr).failed())
            continue;

        input->setRecordingEnabled (track->itemID, true);

        // An armed track that is also monitored is heard through the input it records from.
        if (idOf (*track) == monitoredTrackId)
            monitorDeviceOf (*input);
    }

    // An armed track was dealt with in the loop above. This one is heard without recording, so
    // recording is not enabled for its target.
    if (auto* monitored = findAudioTrack (monitoredTrackId); monitored != nullptr && !isTrackArmed (*monitored))
    {
        if (zell::trackHasInstrument (*monitored))
        {
            instrumentArmedOrMonitored = true;
            routeMidi (*monitored, false);
        }
        else if (!audioInstances.isEmpty() &&
                 audioInstances.getFirst()->setTarget (monitored->itemID, false, nullptr).wasOk())
        {
            monitorDeviceOf (*audioInstances.getFirst());
        }
    }

    // An armed or monitored instrument has the MIDI inputs to itself, and the selected track is
    // not added. That, and having no track to follow, counts as routed so that setSelectedTrack
    // does not retry. Otherwise at least one input has to accept the track, and a track no longer
    // in the edit counts as not routed.
    if (instrumentArmedOrMonitored)
        keyboardRouted = true;
    else if (keyboardTrackId.isEmpty())
        keyboardRouted = true;
    else if (auto* keyboardTrack = findAudioTrack (keyboardTrackId))
        keyboardRouted = routeMidi (*keyboardTrack, false) > 0;
    else
        keyboardRouted = false;

    // Comes after all routing, when the list of monitored devices is complete. Inputs outside it
    // are switched off unless all are monitored.
    for (auto* instance : audioInstances)
    {
        if (auto* device = instance->getWaveInputDevice().get())
            setMonitorMode (*device, monitorAllInputs || monitoredDevices.contains (device) ? engine::MonitorMode::on
                                                                                            : engine::MonitorMode::off);
    }
}

juce::String AudioRecorder::deviceSignature() const
{
    juce::String signature;
    auto& devices = engine.getDeviceManager();

    // The object's address is part of the text, so a device replaced by one of the same name still
    // counts as a change. MIDI inputs are not in it; their list has a change count.
    for (int i = 0; i < devices.getNumWaveInputDevices(); ++i)
        if (auto* device = devices.getWaveInputDevice (i))
            signature << device->getName() << "@" << juce::String::toHexString ((juce::pointer_sized_int)device) << ";";

    return signature;
}

//======================================================================================================================
void AudioRecorder::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The message does not say what changed, so the MIDI count and then the audio signature are
    // compared with the values last seen.
    if (destroying)
        return;

    if (const auto midiChanges = engine.getDeviceManager().getMidiListChangeCount(); midiChanges != seenMidiListChanges)
    {
        seenMidiListChanges = midiChanges;
        // Starting the timer again begins the wait anew, so several changes in quick succession
        // lead to one run of applyInputSettings.
        startTimer (deviceChangeDelayMs);
        return;
    }

    // Messages that leave the audio devices the same are passed over; otherwise the changes
    // applyInputSettings makes itself could set it off again and again.
    if (edit != nullptr && deviceSignature() != lastDeviceSignature)
        startTimer (deviceChangeDelayMs);
}

void AudioRecorder::timerCallback()
{
    // A JUCE timer repeats until it is stopped, and this one is meant to fire once for each start.
    stopTimer();

    if (destroying || edit == nullptr)
        return;

    // Applying the settings regroups devices and restarts playback, so a running recording is left
    // alone and the timer asks again later.
    if (edit->getTransport().isRecording())
    {
        startTimer (retryWhileRecordingMs);
        return;
    }

    applyInputSettings();
}
