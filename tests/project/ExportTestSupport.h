#pragma once

#include "app/EngineStartup.h"
#include "app/UiTestSupport.h"
#include "engine/Engine.h"
#include "engine/Identifiers.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/MidiClip.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/plugins/PluginCache.h"
#include "plugins/SoundFontPlugin.h"
#include "project/MixExport.h"

#include <gtest/gtest.h>

/*  What the export tests share: outside tools run on the files written, and a 4 s project made as the program makes
    one. */
namespace exporttest
{
/** Runs a program (no shell) to its end; its exit code, with what it printed (stderr after stdout) in output. */
inline int runTool (const juce::StringArray& command, juce::String& output)
{
    juce::ChildProcess process;

    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        output = "could not start " + command[0];
        return -1;
    }

    output = process.readAllProcessOutput();
    return process.waitForProcessToFinish (120000) ? (int)process.getExitCode() : -2;
}

/** A python3 script over a file; what it printed, trimmed. */
inline juce::String python (const juce::String& script, const juce::File& file)
{
    juce::String output;
    runTool ({ZELLBOX_TEST_PYTHON, "-c", script, file.getFullPathName()}, output);
    return output.trim();
}

/** Finds the first MPEG-1 layer III frame after any ID3v2 tag: its header starts at d[i]. */
inline const char* const mp3FirstFrame = R"(
import sys
d = open(sys.argv[1], 'rb').read()
i = 0
if d[:3] == b'ID3':
    i = 10 + ((d[6] & 127) << 21 | (d[7] & 127) << 14 | (d[8] & 127) << 7 | (d[9] & 127))
while not (d[i] == 0xFF and (d[i + 1] & 0xFE) == 0xFA):
    i += 1
)";

/** "kbps rate" of that frame. */
inline const juce::String mp3HeaderScript = juce::String (mp3FirstFrame) + R"(
rates = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]
print(rates[d[i + 2] >> 4], [44100, 48000, 32000][(d[i + 2] >> 2) & 3])
)";

/** Its channel mode: 3 for one channel. */
inline const juce::String mp3ChannelModeScript = juce::String (mp3FirstFrame) + R"(
print(d[i + 3] >> 6)
)";

inline juce::String soxi (const juce::String& option, const juce::File& file)
{
    juce::String output;
    return runTool ({"soxi", option, file.getFullPathName()}, output) == 0 ? output.trim() : "soxi: " + output;
}

/** A 4 s project made as the program makes one: a sox-made 1 kHz sine at -12 dBFS from 0.5 s on one track, a
    "soundFont" note from 2 s on another, 120 bpm. */
struct ExportFixture : public ::testing::Test
{
    ExportFixture()
    {
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                     .getChildFile ("mix-export-tests")
                     .getChildFile (::testing::UnitTest::GetInstance()->current_test_info()->name());
        folder.deleteRecursively();
        folder.createDirectory();

        const auto sine = folder.getChildFile ("sine.wav");
        juce::String output;
        EXPECT_EQ (runTool ({"sox", "-n", "-r", "44100", "-c", "2", "-b", "24", sine.getFullPathName(), "synth", "3.5",
                             "sine", "1000", "gain", "-12", "pad", "0.5"},
                            output),
                   0)
            << output;

        edit = makeEdit();
        auto track = edit->insertNewAudioTrack ({});
        track->setName ("Sine");
        track->insertWaveClip ("Sine", sine.getFullPathName(), {{0.0, 4.0}, 0.0});
        addSoundFontTrack ("Piano", 4.0);
    }

    ~ExportFixture() override
    {
        edit.reset();
        engine->getPluginDeleter().deleteAllNow();
        folder.deleteRecursively();
    }

    std::unique_ptr<engine::Edit> makeEdit()
    {
        engine::Edit::Options options{*engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
        options.editFileRetriever = [this] { return folder.getChildFile ("song.zellbox"); };
        juce::String error;
        auto made = engine::Edit::createEdit (options, &error);
        EXPECT_NE (made, nullptr) << error;
        return made;
    }

    /** A track playing one loud note from a beat into the program's own instrument. */
    void addSoundFontTrack (const juce::String& name, double noteBeat)
    {
        auto track = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});
        track->setName (name);
        track->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (zell::SoundFontPlugin::xmlTypeName, {}),
                                        0);
        auto clip = track->insertMIDIClip ({0.0, 4.0});
        clip->getSequence().addNote (60, noteBeat, 2.0, 127, 0, nullptr);
    }

    /** A track holding a plugin of a type no one registered. */
    void addUnknownPluginTrack()
    {
        auto track = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});
        track->setName ("Strange");
        juce::ValueTree plugin (engine::IDs::PLUGIN);
        plugin.setProperty (engine::IDs::type, "mysteryVerb", nullptr);
        track->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (plugin), 0);
    }

    juce::File saveProject()
    {
        const auto project = folder.getChildFile ("song.zellbox");
        EXPECT_TRUE (engine::EditFileOperations::saveEdit (*edit, project).wasOk());
        return project;
    }

    /** The export's own path: plan, render, finish. */
    zell::MixExportOutcome exportMix (const juce::File& destination, zell::MixExportOptions options,
                                      bool normalise = false)
    {
        const auto plan = zell::planMixExport (*edit, destination, options);

        if (plan.refusal)
            return {false, false, 0.0, *plan.refusal};

        juce::String error;
        const auto rendered = engine::Renderer::renderToFile (plan.parameters, &error);
        EXPECT_TRUE (rendered) << error;
        return zell::finishMixExport (plan, rendered, normalise);
    }

    std::unique_ptr<engine::Engine> engine = zell::makeOfflineEngine();
    juce::File folder;
    std::unique_ptr<engine::Edit> edit;
};

/** The framework's windows, made before the engine and shut down after it. */
struct WithWindows
{
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace exporttest
