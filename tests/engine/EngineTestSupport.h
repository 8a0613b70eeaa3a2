#pragma once

#include "engine/Engine.h"
#include "engine/Identifiers.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/MidiClip.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/model/ChordClip.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <gtest/gtest.h>

namespace engine::test
{

/** The default engine policy, except that no audio device is opened unless a test opens one. */
struct HeadlessBehaviour : public EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

/** An engine with the default hooks (their files land in the test process's own home) and a fresh edit. */
struct EngineFixture : public ::testing::Test
{
    /** ui replaces the default UIBehaviour when given. */
    explicit EngineFixture (std::unique_ptr<UIBehaviour> ui = nullptr)
        : engine (nullptr, std::move (ui), std::make_unique<HeadlessBehaviour>())
    {
    }

    ~EngineFixture() override
    {
        edits.clear();
        engine.getPluginDeleter().deleteAllNow();
    }

    Edit& createEdit (juce::ValueTree state = Edit::createEmptyEditState ("0.1.0"),
                      std::function<juce::File()> file = {})
    {
        juce::String error;
        Edit::Options options{engine, state, {}};
        options.editFileRetriever = std::move (file);
        auto edit = Edit::createEdit (options, &error);
        EXPECT_NE (edit, nullptr) << error;
        edits.push_back (std::move (edit));
        return *edits.back();
    }

    static juce::String toXml (const juce::ValueTree& v)
    {
        auto xml = v.createXml();
        return xml != nullptr ? xml->toString() : juce::String();
    }

    /** A folder in the test process's own home, so parallel runs never share one. */
    juce::File getTempFolder (const juce::String& name)
    {
        auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getChildFile ("engine-tests")
                          .getChildFile (name);
        folder.createDirectory();
        return folder;
    }

    Engine engine;
    std::vector<std::unique_ptr<Edit>> edits;
};

/** Fills an edit with one of everything: tracks in a folder, wave and MIDI clips, plugins with state and
    automation, tempo ramps and meters, keys, markers, chords and the program's own foreign properties. */
inline void buildRichEdit (Edit& edit)
{
    auto* um = &edit.getUndoManager();
    edit.state.setProperty ("rmSketch", "{\"song\":{\"sections\":[1,2,3]}}", nullptr);
    edit.state.setProperty ("zellZoomX", 1.25, nullptr);

    edit.tempoSequence.getTempo (0)->set (0.0, 120.0, 0.0f, false);
    edit.tempoSequence.insertTempo (8.0, 140.0, 0.0f);
    edit.tempoSequence.insertTempo (16.0, 90.0, 1.0f);
    edit.tempoSequence.insertTimeSig (8.0)->setStringTimeSig ("6/8");
    edit.pitchSequence.insertPitch (16.0, 62, 1, false);

    auto bass = edit.insertNewAudioTrack ({});
    bass->setName ("Bass");
    bass->state.setProperty ("zellRiffmillBand", "bass", nullptr);
    bass->setColour (juce::Colour (0xff3498db));

    auto reverb = edit.getPluginCache().createNewPlugin ("reverb", {});
    reverb->getAutomatableParameterByID ("room size")->setParameter (0.8f, juce::sendNotification);
    bass->pluginList.insertPlugin (reverb, 1);

    juce::ValueTree limiter (IDs::PLUGIN);
    limiter.setProperty (IDs::type, "zellLimiter", nullptr);
    limiter.setProperty ("ceiling", -0.3, nullptr);
    limiter.setProperty (IDs::state, "12.abcdefghijklmnopqrstuvwxyz", nullptr);
    bass->pluginList.insertPlugin (limiter, 2);

    auto* volume = bass->getVolumePlugin();
    volume->setVolumeDb (-3.0f);
    volume->volParam->getCurve().addPoint (0.5, 0.5f, 0.0f, um);
    volume->volParam->getCurve().addPoint (2.5, 0.7f, 0.25f, um);
    volume->volParam->getCurve().addPoint (6.0, 0.2f, 0.0f, um);

    auto wave = bass->insertWaveClip ("Loop", "audio/loop.wav", {{4.0, 6.0}, 0.25});
    wave->setGainDB (-4.5f);
    wave->setFadeIn (0.1);
    wave->setFadeOut (0.2);
    wave->setFadeInType (AudioFadeCurve::sCurve);
    wave->setSpeedRatio (1.5);
    wave->setPitchChange (2.5f);
    wave->setTranspose (-3);
    wave->setAutoPitch (true);
    wave->setLoopRange ({0.5, 1.5});
    wave->getLoopInfo().setBpm (96.0);
    wave->getLoopInfo().setRootNote (57);

    auto midi = bass->insertMIDIClip ({0.0, 4.0}, "Riff");
    auto& sequence = midi->getSequence();
    sequence.setMidiChannel (3, um);

    for (int i = 0; i < 8; ++i)
        sequence.addNote (40 + i, i * 0.5, 0.5, 90 + i, i % 3, um);

    sequence.addControllerEvent (0.0, 7, 100 << 7, um);
    sequence.addControllerEvent (1.0, MidiControllerEvent::pitchWheelType, 12000, um);
    midi->setLoopRangeBeats ({0.0, 4.0});
    midi->setQuantisation ("1/16");

    auto folder = edit.insertNewFolderTrack ({nullptr, bass.get()}, true);
    folder->state.setProperty ("zellGroupBus", 1, nullptr);
    auto keys = edit.insertNewAudioTrack ({folder.get(), nullptr});
    keys->setName ("Keys");
    keys->getOutput().setOutputToTrack (bass.get());
    keys->insertMIDIClip ({2.0, 10.0}, "Chords")->getSequence().addNote (60, 0.0, 4.0, 80, 0, um);

    edit.getMarkerManager().createMarker (1, 0.0);
    edit.getMarkerManager().createMarker (2, 8.0)->state.setProperty ("zellRMMarker", "chorus", nullptr);

    auto& chordTrack = edit.ensureChordTrack();
    auto chord = dynamic_cast<ChordClip*> (chordTrack.insertNewClip (ClipType::chord, "Chords", {0.0, 8.0}).get());
    auto* generator = chord->getPatternGenerator();
    generator->insertItem (-1, "am7", um);
    generator->insertItem (-1, "F", um);
    generator->insertItem (-1, "IV", um);

    edit.getMasterPluginList().insertPlugin (edit.getPluginCache().createNewPlugin ("4bandEq", {}), -1);
    edit.setAuxBusName (0, "Reverb bus");
}

/** Runs the message loop until the condition holds; false when it did not within the time. */
inline bool runMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

/** Runs a program to its end: its exit code and what it printed (out and err); -1 when it did not start, -2 when it
    did not end within the time. */
inline int runProgram (const juce::StringArray& command, juce::String& output, int timeoutMs = 120000)
{
    juce::ChildProcess process;

    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;

    output = process.readAllProcessOutput();
    return process.waitForProcessToFinish (timeoutMs) ? (int)process.getExitCode() : -2;
}

/** Runs Debian's python on a script with arguments; returns its exit code, output in `output`. */
inline int runPython (const juce::String& script, const juce::StringArray& args, juce::String& output)
{
    auto scriptFile = juce::File::createTempFile (".py");
    scriptFile.replaceWithText (script);

    juce::StringArray command{ZELLBOX_TEST_PYTHON, scriptFile.getFullPathName()};
    command.addArray (args);

    juce::ChildProcess process;

    if (!process.start (command))
    {
        output = "could not start python";
        return -1;
    }

    output = process.readAllProcessOutput();
    process.waitForProcessToFinish (30000);
    scriptFile.deleteFile();
    return (int)process.getExitCode();
}

} // namespace engine::test
