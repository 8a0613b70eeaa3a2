// EditPlaybackContext: inputs, capture on the audio thread and the clips a recording leaves.

#include "engine/Engine.h"
#include "engine/EngineAssert.h"
#include "engine/Identifiers.h"
#include "engine/TemporaryFileManager.h"
#include "engine/UIBehaviour.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/recording/InputDeviceInstance.h"
#include "engine/recording/RecordingFileNames.h"
#include "engine/recording/RecordingFifo.h"
#include "engine/recording/RecordingWriter.h"

#include <thread>

namespace engine
{

namespace
{
constexpr double fifoSeconds = 2.0;
constexpr int writerTimeoutMs = 2000;
} // namespace

juce::Array<InputDeviceInstance*> EditPlaybackContext::getAllInputs()
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    auto& devices = edit.engine.getDeviceManager();
    juce::OwnedArray<InputDeviceInstance> fresh;

    const auto take = [&] (InputDevice& device, std::shared_ptr<WaveInputDevice> wave)
    {
        for (int i = 0; i < inputInstances.size(); ++i)
            if (&inputInstances.getUnchecked (i)->owner == &device)
            {
                fresh.add (inputInstances.removeAndReturn (i));
                return;
            }

        fresh.add (new InputDeviceInstance (*this, device, std::move (wave)));
    };

    for (int i = 0; i < devices.getNumWaveInputDevices(); ++i)
        if (auto wave = devices.getSharedWaveInputDevice (i); wave != nullptr && wave->isEnabled())
            take (*wave, wave);

    for (int i = 0; i < devices.getNumMidiInputDevices(); ++i)
        if (auto* midi = devices.getMidiInputDevice (i); midi != nullptr && midi->isEnabled())
            take (*midi, nullptr);

    // An instance still recording keeps its place until the recording ends, whatever the device list says.
    for (int i = inputInstances.size(); --i >= 0;)
        if (inputInstances.getUnchecked (i)->recordingFifo != nullptr)
            fresh.add (inputInstances.removeAndReturn (i));

    inputInstances.swapWith (fresh); // what is left in fresh now belongs to devices that went away

    juce::Array<InputDeviceInstance*> result;

    for (auto* instance : inputInstances)
        result.add (instance);

    return result;
}

bool EditPlaybackContext::hasArmedInputs()
{
    for (auto* instance : getAllInputs())
        if (instance->getWaveInputDevice() != nullptr && !instance->getRecordableTargets().isEmpty())
            return true;

    return false;
}

juce::File EditPlaybackContext::getRecordingFile (const juce::String& deviceID, EditItemID track) const
{
    return writer != nullptr ? writer->getCurrentFile (deviceID, track) : juce::File();
}

//======================================================================================================================
juce::Result EditPlaybackContext::startRecording (const RecordingSettings& settings)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    if (writer != nullptr)
        return juce::Result::ok();

    auto folder = edit.getRecordingsFolder();

    if (folder == juce::File())
        folder = edit.engine.getTemporaryFileManager().getTempDirectory();

    if (auto created = folder.createDirectory(); created.failed() || !folder.isDirectory())
        return juce::Result::fail ("Zellbox cannot create the recordings folder \"" + folder.getFullPathName() + "\"" +
                                   (created.failed() ? ": " + created.getErrorMessage() : juce::String()) +
                                   ". Choose a folder you can write to.");

    const auto loopRecording = settings.loopRecording && settings.loopRange.getLength() >= 0.0001;
    auto fresh =
        std::make_unique<RecordingWriter> (folder, sampleRate, loopRecording, toSamples (settings.loopRange.start));
    auto list = std::make_shared<CaptureList>();

    for (auto* instance : getAllInputs())
    {
        const auto& wave = instance->getWaveInputDevice();
        const auto targets = instance->getRecordableTargets();

        if (wave == nullptr || targets.isEmpty())
            continue;

        std::vector<RecordingWriter::Target> writerTargets;

        for (auto id : targets)
            if (auto* track = edit.findTrackForID (id))
                writerTargets.push_back ({id, makeRecordingBaseName (track->getName(), track->getDefaultName())});

        auto fifo = std::make_shared<RecordingFifo> (wave->getNumChannels(), (int)std::ceil (fifoSeconds * sampleRate));

        if (auto result = fresh->addSource (fifo, wave->getDeviceID(), std::move (writerTargets)); result.failed())
        {
            fresh->finish (0);

            for (auto& t : fresh->getTakes())
                for (auto& p : t.passes)
                    p.file.deleteFile();

            for (auto* i : inputInstances)
                i->recordingFifo.reset();

            return result;
        }

        instance->recordingFifo = fifo;
        list->push_back ({wave, std::move (fifo)});
    }

    auto from = toSamples (std::max (0.0, settings.recordSeconds));
    auto to = std::numeric_limits<juce::int64>::max();

    if (settings.punch || loopRecording)
        from = std::max (from, toSamples (settings.loopRange.start));

    if (settings.punch && !loopRecording)
        to = toSamples (settings.loopRange.end);

    writer = std::move (fresh);
    loopRecordingActive = loopRecording;
    recordingLoopRange = settings.loopRange;
    captureFrom.store (from);
    captureTo.store (to);
    captures.publish (std::move (list));
    writer->start();
    capturing.store (true);
    return juce::Result::ok();
}

void EditPlaybackContext::stopRecording (bool discard)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    if (writer == nullptr)
        return;

    // Once the audio thread is out of its capture step it cannot push again.
    capturing.store (false);

    while (insideCapture.load())
        std::this_thread::yield();

    writer->finish (writerTimeoutMs);
    captures.publish (nullptr);

    for (auto* instance : inputInstances)
        instance->recordingFifo.reset();

    const auto done = std::move (writer);

    if (discard)
    {
        for (auto& take : done->getTakes())
            for (auto& pass : take.passes)
                pass.file.deleteFile();
    }
    else
    {
        createRecordedClips (*done);
    }

    juce::StringArray problems;

    if (const auto overruns = done->getNumOverruns(); overruns > 0)
        problems.add (juce::String (overruns) + (overruns == 1 ? " block" : " blocks") +
                      " of input could not be recorded because the disk did not keep up; the take is silent there. "
                      "Close other programs that use the disk, or record onto a faster disk.");

    problems.addArray (done->getErrors());

    if (!problems.isEmpty())
        edit.engine.getUIBehaviour().showWarningAlert ("Recording", problems.joinIntoString ("\n"));
}

void EditPlaybackContext::createRecordedClips (const RecordingWriter& done)
{
    const auto takes = done.getTakes();
    auto& um = edit.getUndoManager();
    bool began = false;

    for (const auto& take : takes)
    {
        auto* track = dynamic_cast<AudioTrack*> (edit.findTrackForID (take.trackID));

        if (track == nullptr || take.passes.empty())
            continue; // a track deleted while recording: its files stay in the recordings folder

        if (!began)
        {
            um.beginNewTransaction ("Record");
            began = true;
        }

        const auto seconds = [this] (juce::int64 samples) { return (double)samples / sampleRate; };

        if (loopRecordingActive)
        {
            // One clip over the loop with a take per pass, the last one playing.
            const auto& last = take.passes.back();
            const auto start = seconds (last.startSample);
            const auto length = recordingLoopRange.getLength();
            auto clip = track->insertWaveClip (last.file.getFileNameWithoutExtension(), last.file.getFullPathName(),
                                               {{start, start + length}, 0.0});

            if (clip == nullptr)
                continue;

            juce::ValueTree takesTree (IDs::TAKES);

            for (const auto& pass : take.passes)
            {
                juce::ValueTree t (IDs::TAKE);
                edit.createNewItemID().writeID (t, nullptr);
                t.setProperty (IDs::source, edit.makeSourceString (pass.file), nullptr);
                takesTree.appendChild (t, nullptr);
            }

            clip->state.appendChild (takesTree, &um);
            continue;
        }

        for (const auto& pass : take.passes)
        {
            const auto start = seconds (pass.startSample);
            track->insertWaveClip (pass.file.getFileNameWithoutExtension(), pass.file.getFullPathName(),
                                   {{start, start + seconds (pass.numFrames)}, 0.0});
        }
    }

    if (began)
        um.beginNewTransaction();
}

//======================================================================================================================
void EditPlaybackContext::captureInput (int numSamples) noexcept
{
    insideCapture.store (true);

    const auto* list = capturing.load() ? captures.getForAudioThread() : nullptr;
    const auto from = captureFrom.load(), to = captureTo.load();
    const auto ls = toSamples (loopStart.load()), le = toSamples (loopEnd.load());
    const bool wraps = inputMayWrap && looping.load() && loopEnd.load() - loopStart.load() >= 0.0001 && le > ls;

    for (int offset = 0; offset < numSamples;)
    {
        auto len = numSamples - offset;

        if (wraps && inputPosition < le && inputPosition + len > le)
            len = (int)(le - inputPosition);

        if (list != nullptr)
        {
            const auto s = std::max (inputPosition, from), e = std::min (inputPosition + len, to);

            if (e > s)
                for (auto& input : *list)
                    input.fifo->push (input.device->getLastBlock(), offset + (int)(s - inputPosition), (int)(e - s), s,
                                      inputPass);
        }

        inputPosition += len;
        offset += len;

        if (wraps && inputPosition == le)
        {
            inputPosition = ls;
            ++inputPass;
        }
    }

    insideCapture.store (false);
}

} // namespace engine
