// zellbox-record-wav PROJECT IN.wav START OUT.zellbox [--speed N] [--track NAME]: records a WAV file into a project
// as if it were played into the first audio track. It opens the Null device at IN.wav's rate with IN.wav's channels
// as inputs (a stereo file as one pair), records from START seconds for the file's length at N times real time (1 by
// default, 0 as fast as it goes), saves OUT.zellbox with the takes in the "Recordings" folder beside it, and prints
// one line per new clip. With --track it records onto the track of that name through the program's recorder, as
// Record and Stop do (with the recording settings of the program, its recording boost among them), waits for the
// tidying after the stop and then also prints one line per take track made: "take", its name and zellTakeOf=<the
// source track's id>. It fails with a message for an unreadable project or WAV, a project without an audio track
// (or the named one), or input it could not record whole.

#include "ToolSupport.h"

#include "engine/Engine.h"
#include "engine/Identifiers.h"
#include "engine/PropertyStorage.h"
#include "engine/UIBehaviour.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/NullAudioIODevice.h"
#include "engine/devices/NullAudioIODeviceType.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "engine/recording/InputDeviceInstance.h"
#include "tracks/AudioRecorder.h"
#include "tracks/TakeTracks.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
constexpr int blockSize = 256;

/** Collects what the engine would tell a user. */
struct CollectingUI : public engine::UIBehaviour
{
    void showWarningAlert (const juce::String& title, const juce::String& message) override
    {
        alerts.add (title + ": " + message);
    }
    juce::StringArray alerts;
};

struct NoAutoDevice : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

int complain (const juce::String& message)
{
    std::fprintf (stderr, "zellbox-record-wav: %s\n", message.toRawUTF8());
    return 1;
}

int recordWav (const juce::File& projectFile, const juce::File& inFile, double startSeconds, const juce::File& outFile,
               double speed, const juce::File& settingsFolder, const juce::String& trackName)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inFile));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels < 1)
        return complain ("cannot read \"" + inFile.getFullPathName() + "\" as audio.");

    const auto rate = reader->sampleRate;
    const auto channels = juce::jmin (2, (int)reader->numChannels);

    if (!engine::NullAudioIODevice::getSupportedSampleRates().contains (rate))
        return complain ("\"" + inFile.getFullPathName() + "\" runs at " + juce::String (rate, 0) +
                         " Hz; the Null device runs at 44100, 48000, 88200 or 96000 Hz.");

    juce::AudioBuffer<float> input (channels, (int)reader->lengthInSamples);
    reader->read (&input, 0, input.getNumSamples(), 0, true, channels > 1);

    auto ui = std::make_unique<CollectingUI>();
    auto& alerts = *ui;
    engine::Engine engine (std::make_unique<benchsupport::FolderPropertyStorage> (settingsFolder), std::move (ui),
                           std::make_unique<NoAutoDevice>());

    juce::String error;
    auto state = engine::EditFileOperations::loadEditState (projectFile, error);

    if (!state.isValid())
        return complain ("cannot read \"" + projectFile.getFullPathName() + "\": " + error);

    // The takes go to OUT's Recordings folder, the recordings folder of an edit without a file; the project's own
    // files are held by full path meanwhile and written relative to OUT at the end.
    const auto recordings = outFile.getParentDirectory().getChildFile ("Recordings");
    engine.getPropertyStorage().setProperty (engine::SettingID::defaultRecordingsFolder, recordings.getFullPathName());
    auto editFile = projectFile;

    engine::Edit::Options options{engine, state, {}};
    options.editFileRetriever = [&editFile] { return editFile; };
    auto edit = engine::Edit::createEdit (options, &error);

    if (edit == nullptr)
        return complain ("cannot load \"" + projectFile.getFullPathName() + "\": " + error);

    const auto tracks = edit->getAudioTracks();

    if (tracks.isEmpty())
        return complain ("\"" + projectFile.getFullPathName() + "\" has no audio track to record onto.");

    auto* track = tracks.getFirst();

    if (trackName.isNotEmpty())
    {
        track = nullptr;

        for (auto* candidate : tracks)
            if (candidate->getName() == trackName)
                track = candidate;

        if (track == nullptr)
            return complain ("\"" + projectFile.getFullPathName() + "\" has no audio track named \"" + trackName +
                             "\".");
    }
    benchsupport::rewriteSources (*edit, edit->state,
                                  [&edit] (const juce::String& source) { return edit->resolveSource (source); });
    editFile = juce::File();

    engine.getPropertyStorage().setXmlProperty (engine::SettingID::audiosettings,
                                                benchsupport::nullDeviceSetup (rate, blockSize));

    auto& devices = engine.getDeviceManager();
    devices.getNullDeviceType().setManualModeForNewDevices (true);
    devices.initialise (channels, 2);
    auto* device = devices.getNullDevice();

    if (device == nullptr)
        return complain ("cannot open the Null device: " + devices.getLastError());

    auto& transport = edit->getTransport();
    transport.ensureContextAllocated();
    auto* context = edit->getCurrentPlaybackContext();
    const auto deviceID = channels > 1 ? juce::String ("wavein:0+1") : juce::String ("wavein:0");
    engine.setCountInMode (0);

    juce::StringArray clipsBefore;
    const auto tracksBefore = edit->getAudioTracks();

    for (auto* t : tracksBefore)
        for (auto* clip : t->getClips())
            clipsBefore.add (clip->itemID.toString());

    std::unique_ptr<AudioRecorder> recorder;
    juce::StringArray refusals;
    bool processed = false;
    transport.setPosition (std::max (0.0, startSeconds));

    if (trackName.isNotEmpty())
    {
        recorder = std::make_unique<AudioRecorder> (engine);
        recorder->showWarning = [&refusals] (const juce::String& title, const juce::String& message)
        { refusals.add (title + ": " + message); };
        recorder->showQuietNotice = [] (const juce::String&) {};
        recorder->onRecordingProcessed = [&processed] { processed = true; };
        recorder->setStereoInputPairs (channels > 1);
        recorder->setEdit (edit.get());
        recorder->applyInputSettings();
        recorder->setAudioInputFor (*track, deviceID);
        recorder->setTrackArmed (*track, true);
        recorder->startRecording();

        if (!transport.isRecording())
            return complain (refusals.isEmpty() ? "the recording did not start." : refusals.joinIntoString (" "));
    }
    else
    {
        engine::InputDeviceInstance* instance = nullptr;

        for (auto* i : context->getAllInputs())
            if (i->owner.getDeviceID() == deviceID)
                instance = i;

        if (instance == nullptr)
            return complain ("the Null device offers no input " + deviceID + ".");

        if (auto routed = instance->setTarget (track->itemID, true, nullptr); routed.failed())
            return complain (routed.getErrorMessage());

        instance->setRecordingEnabled (track->itemID, true);

        if (auto recording = transport.record(); recording.failed())
            return complain (recording.getErrorMessage());
    }

    // The Null device has no latency, so file sample k reaches the input exactly at START + k.
    const auto first = device->getSamplePosition();
    device->setInputGenerator (
        [&input, first] (float* const* out, int numChannels, int numSamples, juce::int64 position)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < numSamples; ++i)
                {
                    const auto k = position + i - first;
                    out[ch][i] = k >= 0 && k < input.getNumSamples()
                                     ? input.getSample (std::min (ch, input.getNumChannels() - 1), (int)k)
                                     : 0.0f;
                }
        });

    const auto numBlocks = (input.getNumSamples() + blockSize - 1) / blockSize;
    const auto blockDuration = std::chrono::duration<double> (blockSize / rate / std::max (speed, 1.0e-9));
    const auto began = std::chrono::steady_clock::now();

    for (int b = 0; b < numBlocks; ++b)
    {
        device->processBlocks (1);

        if (speed > 0.0)
            std::this_thread::sleep_until (
                began + std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration * (b + 1)));
    }

    // The capture stops exactly at the file's end: the last block's tail past it is not recorded.
    if (recorder != nullptr)
    {
        recorder->stopRecording (false);

        for (int wait = 0; wait < 100 && !processed; ++wait)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        if (!processed)
            return complain ("the recording was not tidied up after the stop.");
    }
    else
    {
        transport.stop();
    }

    device->setInputGenerator ({});

    if (!alerts.alerts.isEmpty())
        return complain (alerts.alerts.joinIntoString (" "));

    // Saved as OUT: every source becomes relative to it where it can.
    editFile = outFile;
    benchsupport::rewriteSources (*edit, edit->state,
                                  [] (const juce::String& source)
                                  { return juce::File::isAbsolutePath (source) ? juce::File (source) : juce::File(); });
    juce::Array<engine::WaveAudioClip*> made;
    juce::Array<engine::AudioTrack*> takeTracks;

    for (auto* t : edit->getAudioTracks())
    {
        for (auto* clip : t->getClips())
            if (!clipsBefore.contains (clip->itemID.toString()))
                if (auto* wave = dynamic_cast<engine::WaveAudioClip*> (clip))
                    made.add (wave);

        if (!tracksBefore.contains (t) && zell::getTakeOf (*t).isNotEmpty())
            takeTracks.add (t);
    }

    if (auto saved = engine::EditFileOperations::saveEdit (*edit, outFile); saved.failed())
        return complain ("cannot save \"" + outFile.getFullPathName() + "\": " + saved.getErrorMessage());

    for (auto* wave : made)
    {
        const auto position = wave->getPosition();
        std::printf ("%s\tstart=%.6f\toffset=%.6f\tlength=%.6f\tfile=%s\n", wave->getName().toRawUTF8(),
                     position.time.start, position.offset, position.time.getLength(),
                     edit->resolveSource (wave->getSource()).getFullPathName().toRawUTF8());
    }

    for (auto* take : takeTracks)
        std::printf ("take\t%s\tzellTakeOf=%s\n", take->getName().toRawUTF8(), zell::getTakeOf (*take).toRawUTF8());

    recorder.reset();

    context = nullptr;
    edit.reset();
    devices.closeDevices();
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    double speed = 1.0;

    if (const auto at = args.indexOf ("--speed"); at >= 0)
    {
        speed = args[at + 1].getDoubleValue();

        if (at + 1 >= args.size() || !args[at + 1].containsOnly ("0123456789.") || speed < 0.0)
        {
            std::fprintf (stderr, "zellbox-record-wav: --speed takes a number of times real time (0 = no pacing).\n");
            return 2;
        }

        args.removeRange (at, 2);
    }

    juce::String trackName;

    if (const auto at = args.indexOf ("--track"); at >= 0)
    {
        trackName = args[at + 1];

        if (at + 1 >= args.size() || trackName.isEmpty())
        {
            std::fprintf (stderr, "zellbox-record-wav: --track takes the name of an audio track.\n");
            return 2;
        }

        args.removeRange (at, 2);
    }

    if (args.size() != 4 || !args[2].containsOnly ("0123456789.") || args[2].isEmpty())
    {
        std::fprintf (stderr, "usage: zellbox-record-wav PROJECT IN.wav START OUT.zellbox [--speed N] [--track NAME]\n"
                              "Records IN.wav onto the first audio track of PROJECT (or the one named) from START "
                              "seconds and saves OUT.zellbox with the take in the Recordings folder beside it.\n");
        return 2;
    }

    juce::MessageManager::getInstance();
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto settings =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zellbox-record-wav", {});
    const auto result = recordWav (cwd.getChildFile (args[0]), cwd.getChildFile (args[1]), args[2].getDoubleValue(),
                                   cwd.getChildFile (args[3]), speed, settings, trackName);
    settings.deleteRecursively();

    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    return result;
}
