/*
 * Checks how the engine hosts external plugins, using small VST3 test plugins: loading, latency,
 * saved state, bypass, wide outputs, moves between tracks and plugins that do not load. Creating
 * such a plugin starts an asynchronous load, and tests either end it with finishLoading or look at
 * the time before it is done. Many tests compare a render with the plugin against a dry one, bit
 * for bit where the audio must pass untouched. The numpy scripts measure level and pitch apart
 * from the engine. The last test saves an edit and renders it with a separate command line tool.
 */
#include "engine/plugins/EffectTestSupport.h"
#include "engine/plugins/TestVst3Support.h"
#include "engine/model/EditFileOperations.h"
#include "engine/playback/LivePlaybackFixture.h"

namespace engine::test
{

namespace
{
/** numpy: the level of y against x in dB, and the peak in dBFS of what is left when x is taken from y scaled back. */
const char* gainScript = R"(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
y = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
n = min(len(x), len(y))
x, y = x[:n], y[:n]
db = 20 * np.log10(np.sqrt(np.mean(y ** 2)) / np.sqrt(np.mean(x ** 2)))
rest = y * 10 ** (-float(sys.argv[3]) / 20) - x
print('%.4f %.2f' % (db, 20 * np.log10(max(np.max(np.abs(rest)), 1e-12))))
)";

/** numpy: the first sample above a threshold and the strongest frequency after it. */
const char* pitchScript = R"(
import sys, numpy as np
y = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
rate = float(sys.argv[2])
onset = int(np.argmax(np.abs(y) > 0.01))
part = y[onset + 1024: onset + 1024 + 16384]
spectrum = np.abs(np.fft.rfft(part * np.hanning(len(part)), 8 * len(part)))
print('%d %.2f' % (onset, np.fft.rfftfreq(8 * len(part), 1 / rate)[np.argmax(spectrum)]))
)";
} // namespace

struct ExternalPluginTest : public EffectFixture
{
    using ExternalPtr = juce::ReferenceCountedObjectPtr<ExternalPlugin>;

    // Returns the plugin at the head of the track's list with its loading already finished, so
    // tests need no message loop. The result is null if the created plugin is not an
    // ExternalPlugin, which callers check.
    ExternalPtr addVst3 (AudioTrack& track, const juce::String& name)
    {
        const auto description = addKnownTestPlugin (engine, name);
        auto plugin = track.edit.getPluginCache().createNewPlugin (ExternalPlugin::xmlTypeName, description);
        EXPECT_NE (plugin, nullptr);
        track.pluginList.insertPlugin (plugin, 0);
        auto* external = dynamic_cast<ExternalPlugin*> (plugin.get());

        if (external != nullptr)
        {
            // Creation has to return before the instance exists; finishLoading then completes the
            // load on the spot.
            EXPECT_TRUE (external->isInitialisingAsync());
            external->finishLoading();
            EXPECT_NE (external->getAudioPluginInstance(), nullptr) << external->getLoadError();
        }

        return external;
    }

    // A script that fails is reported here, but its text is still returned, so callers that split
    // it check the number of tokens before using them.
    juce::String runNumpy (const char* script, const juce::StringArray& args)
    {
        juce::String output;
        EXPECT_EQ (runPython (script, args, output), 0) << output;
        return output.trim();
    }
};

TEST_F (ExternalPluginTest, GainAppliesWithItsLatencyCompensated)
{
    auto& edit = createEdit();
    const auto input = noise (1.5, 0.5f, 7);
    auto track = addSignalTrack (edit, input, "vst3-gain-noise");
    // The reference is rendered before the plugin goes in and serves both the gain and the bypass
    // comparison.
    const auto dry = renderOffline (edit, {0.0, 1.5}, rate, blockSize);

    auto gain = addVst3 (*track, "ZellTestGain");
    ASSERT_NE (gain, nullptr);
    auto* parameter = findInstanceParameter (*gain, "Gain");
    ASSERT_NE (parameter, nullptr);
    // Over a range of 48 dB, 0.25 is -24 + 0.25 * 48 = -12 dB.
    parameter->setValueNotifyingHost (0.25f); // -24..+24 dB
    EXPECT_EQ (parameter->getText (parameter->getValue(), 16).getFloatValue(), -12.0f);

    const auto wet = renderOffline (edit, {0.0, 1.5}, rate, blockSize);
    // The plugin reports 64 samples, about 1.45 ms at 44100 Hz.
    EXPECT_DOUBLE_EQ (gain->getLatencySeconds(), 64 / rate);

    // The last argument is the gain that the script undoes: it multiplies the wet signal by 10^(12
    // / 20), about 3.98, and subtracts the dry one.
    const auto result =
        juce::StringArray::fromTokens (runNumpy (gainScript, {writeRaw (dry, "vst3-dry").getFullPathName(),
                                                              writeRaw (wet, "vst3-wet").getFullPathName(), "-12"}),
                                       " ", "");
    ASSERT_EQ (result.size(), 2);
    EXPECT_NEAR (result[0].getDoubleValue(), -12.0, 0.01);
    // The level alone would also be right for shifted audio. With noise, an offset of even one
    // sample leaves a large remainder, so a value this low shows that the 64 samples are made up
    // for.
    EXPECT_LT (result[1].getDoubleValue(), -100.0);

    // Bypassed, it keeps its latency as a delay and passes the audio as it is.
    gain->setEnabled (false);
    const auto bypassed = renderOffline (edit, {0.0, 1.5}, rate, blockSize);
    ASSERT_EQ (bypassed.getNumSamples(), dry.getNumSamples());
    // Bits can only match if the graph still compensates for the delay of the bypassed plugin.
    EXPECT_EQ (
        std::memcmp (dry.getReadPointer (0), bypassed.getReadPointer (0), sizeof (float) * (size_t)dry.getNumSamples()),
        0);
}

TEST_F (ExternalPluginTest, SinePlaysTheClipsNotesAtTheirPitchAndKeepsItsProgram)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    auto sine = addVst3 (*track, "ZellTestSine");
    ASSERT_NE (sine, nullptr);
    EXPECT_TRUE (sine->isSynth());
    auto clip = track->insertMIDIClip ({0.0, 2.0});
    clip->getSequence().addNote (69, 1.0, 2.0, 127, 0, nullptr); // A4 from 0.5 s at 120 BPM

    const auto rendered = renderOffline (edit, {0.0, 2.0}, rate, blockSize);
    const auto result = juce::StringArray::fromTokens (
        runNumpy (pitchScript, {writeRaw (rendered, "vst3-sine").getFullPathName(), juce::String (rate)}), " ", "");
    ASSERT_EQ (result.size(), 2);
    // The note starts at sample 22050. One sample of slack allows for a sine that begins at zero
    // and is not yet above the script's 0.01.
    EXPECT_NEAR (result[0].getIntValue(), (int)(0.5 * rate), 1);
    // The script pads its 16384 samples to 131072, so its bins lie about 0.34 Hz apart, finer than
    // this tolerance.
    EXPECT_NEAR (result[1].getDoubleValue(), 440.0, 0.5);

    // The program and state are written by the instance and come back in a new edit from the saved tree.
    auto* instance = sine->getAudioPluginInstance();
    ASSERT_EQ (instance->getNumPrograms(), 3);
    // Set on the instance itself, so the edit's tree need not know the program until flushState
    // has run.
    instance->setCurrentProgram (2);
    edit.flushState();
    EXPECT_EQ ((int)sine->state[IDs::programNum], 2);
    const auto stored = sine->state[IDs::state].toString();
    EXPECT_TRUE (stored.isNotEmpty());

    // The copy gives the second edit a tree of its own, so what it restores comes from saved data
    // and not from the first edit's objects.
    auto& reloaded = createEdit (edit.state.createCopy());
    ExternalPlugin::finishLoadingPlugins (reloaded);
    // addVst3 inserted the synth at index 0 of the only track, ahead of the volume plugin.
    auto* again = dynamic_cast<ExternalPlugin*> (reloaded.getAudioTracks()[0]->pluginList.getPlugins()[0]);
    ASSERT_NE (again, nullptr);
    ASSERT_NE (again->getAudioPluginInstance(), nullptr);
    EXPECT_EQ (again->getAudioPluginInstance()->getCurrentProgram(), 2);
    // Loading must put the state into the new instance without changing the stored text.
    EXPECT_EQ (again->state[IDs::state].toString(), stored);
}

TEST_F (ExternalPluginTest, WiderPluginPlaysOnAScratchBufferOfItsWidthAndItsExtraOutputsAreDropped)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    auto band = addVst3 (*track, "ZellTestBand"); // four outputs, the last two a constant 0.9
    ASSERT_NE (band, nullptr);
    EXPECT_EQ (band->getAudioPluginInstance()->getTotalNumOutputChannels(), 4);
    // One beat lasts 0.5 s at 120 BPM, so the measured range from 0.05 to 0.45 s lies inside the
    // note.
    track->insertMIDIClip ({0.0, 1.0})->getSequence().addNote (69, 0.0, 1.0, 127, 0, nullptr);

    const auto rendered = renderOffline (edit, {0.0, 1.0}, rate, blockSize);

    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        // If the constant 0.9 of an extra output were mixed in, the peak would come near 1.15 and
        // not 0.25.
        EXPECT_NEAR (peakBetween (rendered, rate, 0.05, 0.45, ch), 0.25f, 0.01f);
        // The range holds 176 whole cycles of 440 Hz, so leakage does not blur the amplitude.
        // Together with the peak it shows that the sine is all there is.
        EXPECT_NEAR (amplitudeAt (rendered, 440.0, 0.05, 0.45, ch), 0.25, 0.01);
    }
}

TEST_F (ExternalPluginTest, AbsentPluginPassesAudioAndKeepsItsStateByteForByte)
{
    auto& edit = createEdit();
    const auto input = noise (1.0, 0.5f, 11);
    auto track = addSignalTrack (edit, input, "vst3-absent-noise");
    const auto dry = renderOffline (edit, {0.0, 1.0}, rate, blockSize);

    // The tree is built by hand in the form of a saved plugin whose file does not exist on this
    // machine, and goes in through the list like one read from a project.
    juce::ValueTree state (IDs::PLUGIN);
    state.setProperty (IDs::type, ExternalPlugin::xmlTypeName, nullptr);
    state.setProperty (IDs::name, "Nowhere Verb", nullptr);
    state.setProperty (IDs::format, "VST3", nullptr);
    state.setProperty (IDs::fileOrIdentifier, "/no/such/NowhereVerb.vst3", nullptr);
    state.setProperty (IDs::uid, "1234abcd", nullptr);
    // Just a recognisable text: no instance is made to read it, so it has to come back exactly as
    // written.
    state.setProperty (IDs::state, "12.abcdefghijklmnopqrstuvwxyz", nullptr);
    state.setProperty (IDs::programNum, 3, nullptr);
    auto plugin = track->pluginList.insertPlugin (state, 0);
    auto* absent = dynamic_cast<ExternalPlugin*> (plugin.get());
    ASSERT_NE (absent, nullptr);

    const auto rendered = renderOffline (edit, {0.0, 1.0}, rate, blockSize);
    // The test has not called finishLoading, so the load has to be over, and to have failed, by
    // the end of the render.
    EXPECT_FALSE (absent->isInitialisingAsync());
    EXPECT_TRUE (absent->isMissing());
    EXPECT_EQ (absent->getAudioPluginInstance(), nullptr);
    EXPECT_TRUE (absent->getLoadError().contains ("Nowhere Verb"));
    EXPECT_EQ (
        std::memcmp (dry.getReadPointer (0), rendered.getReadPointer (0), sizeof (float) * (size_t)dry.getNumSamples()),
        0);

    // Flushing normally takes the state from the instance. With none there, it must leave the
    // saved values alone, or saving a project without the plugin would lose its settings.
    edit.flushState();
    EXPECT_EQ (absent->state[IDs::state].toString(), "12.abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ ((int)absent->state[IDs::programNum], 3);
}

TEST_F (ExternalPluginTest, AudioPassesWhileLoadingAndDeinitialiseKeepsTheInstance)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    // The plugin is created by hand here because addVst3 would finish the load, and the first half
    // needs it pending.
    const auto description = addKnownTestPlugin (engine, "ZellTestGain");
    auto plugin = edit.getPluginCache().createNewPlugin (ExternalPlugin::xmlTypeName, description);
    auto* gain = dynamic_cast<ExternalPlugin*> (plugin.get());
    ASSERT_NE (gain, nullptr);
    track->pluginList.insertPlugin (plugin, 0);

    const auto input = noise (0.1, 0.5f, 3);
    ASSERT_TRUE (gain->isInitialisingAsync());
    const auto passed = processDirect (*gain, input);
    // The mono input was copied to both channels, so comparing it with output channel 1 covers the
    // right side as well.
    EXPECT_EQ (std::memcmp (input.getReadPointer (0), passed.getReadPointer (1),
                            sizeof (float) * (size_t)input.getNumSamples()),
               0);

    gain->finishLoading();
    auto* instance = gain->getAudioPluginInstance();
    ASSERT_NE (instance, nullptr);
    const auto delayed = processDirect (*gain, input);
    // The plugin runs outside a graph, so nothing makes up for its 64 samples of latency: sample
    // 10 is still silent, and the input's sample 10 comes out at 74. Equal values also show that
    // the default gain is unity.
    EXPECT_EQ (delayed.getSample (0, 10), 0.0f);
    EXPECT_EQ (delayed.getSample (0, 64 + 10), input.getSample (0, 10));

    gain->deinitialise();
    // The same pointer shows that stopping playback does not unload the plugin, which would cost a
    // new load and any settings not yet flushed.
    EXPECT_EQ (gain->getAudioPluginInstance(), instance);
}

TEST_F (ExternalPluginTest, MovingToAnotherTrackKeepsTheInstanceAndItsUnsavedSettings)
{
    auto& edit = createEdit();
    auto first = addTrack (edit);
    auto second = addTrack (edit);
    auto gain = addVst3 (*first, "ZellTestGain");
    ASSERT_NE (gain, nullptr);
    auto* instance = gain->getAudioPluginInstance();
    // Set on the instance without a flush, so the tree copied below is not relied on to hold it.
    // 0.75 stands for +12 dB.
    findInstanceParameter (*gain, "Gain")->setValueNotifyingHost (0.75f);

    // The mixer moves a plugin by its saved tree: removed from one list, the copy inserted in another.
    const auto saved = gain->state.createCopy();
    // The local reference keeps the plugin object alive while it belongs to no list.
    gain->deleteFromParent();
    auto moved = second->pluginList.insertPlugin (saved, 0);

    // Inserting the saved tree must find the living object again. A new one built from the tree
    // would start another load and could lose the 0.75.
    EXPECT_EQ (moved.get(), gain.get());
    EXPECT_EQ (gain->getAudioPluginInstance(), instance);
    EXPECT_EQ (findInstanceParameter (*gain, "Gain")->getValue(), 0.75f);
    EXPECT_EQ (gain->getOwnerTrack(), second.get());
}

TEST_F (ExternalPluginTest, RefusedOrExaminedPluginsMakeNoInstance)
{
    // Turns down each plugin it is asked about, so the load ends by refusal and not by a missing
    // file.
    struct Refusing : public HeadlessBehaviour
    {
        bool shouldLoadPlugin (ExternalPlugin&) override { return false; }
    };

    Engine refusing (nullptr, nullptr, std::make_unique<Refusing>());
    refusing.getPluginManager().registerEngineBuiltInTypes();
    const auto description = addKnownTestPlugin (refusing, "ZellTestGain");

    struct Case
    {
        Engine* engine;
        Edit::Role role;
        bool disabled;
    };

    // The first case is refused by its engine and counts as disabled. The second uses the ordinary
    // engine, but an edit opened for examining makes no instance and the plugin is not disabled.
    for (const auto& c :
         {Case{&refusing, Edit::Role::forEditing, true}, Case{&engine, Edit::Role::forExamining, false}})
    {
        SCOPED_TRACE ((int)c.role);
        // The known list belongs to an engine, so the plugin is registered with the one this case
        // uses.
        addKnownTestPlugin (*c.engine, "ZellTestGain");
        Edit::Options options{*c.engine, Edit::createEmptyEditState ("0.1.0"), {}};
        options.role = c.role;
        auto edit = Edit::createEdit (options);
        ASSERT_NE (edit, nullptr);
        auto plugin = edit->getPluginCache().createNewPlugin (ExternalPlugin::xmlTypeName, description);
        auto* external = dynamic_cast<ExternalPlugin*> (plugin.get());
        ASSERT_NE (external, nullptr);
        external->finishLoading();
        EXPECT_EQ (external->isDisabled(), c.disabled);
        EXPECT_EQ (external->getAudioPluginInstance(), nullptr);
        // The plugin is known and present, so having no instance must not be reported as missing.
        EXPECT_FALSE (external->isMissing());
        // The reference goes first, then the edit, then whatever the engine's deleter still holds.
        // The refusing engine is local to this test, so its plugins must be gone before it is
        // destroyed.
        plugin = nullptr;
        edit.reset();
        c.engine->getPluginDeleter().deleteAllNow();
    }
}

// Adds nothing to the live fixture; it gives the test below a suite name of its own.
struct ExternalPluginLiveTest : public LivePlaybackFixture
{
};

TEST_F (ExternalPluginLiveTest, LoadsAtTheDeviceRateAndTheLiveGraphTakesItsLatencyWhenItArrives)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    // Playback starts before the plugin exists, so the plugin joins a context that is already
    // running.
    auto& context = startLive (edit);
    const auto description = addKnownTestPlugin (engine, "ZellTestGain");
    auto plugin = edit.getPluginCache().createNewPlugin (ExternalPlugin::xmlTypeName, description);
    auto* gain = dynamic_cast<ExternalPlugin*> (plugin.get());
    ASSERT_NE (gain, nullptr);
    track->pluginList.insertPlugin (plugin, 0);

    // While it loads, live playback passes the audio with no latency of its own.
    context.rebuildGraphNow();
    ASSERT_TRUE (gain->isInitialisingAsync());
    EXPECT_EQ (context.getCurrentGraph()->latencySamples, 0);
    runBlocks (4);

    // Its arrival asks for a rebuild, which reads the latency.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    ASSERT_NE (gain->getAudioPluginInstance(), nullptr) << gain->getLoadError();
    // The instance must be prepared with the device's settings, as a live plugin has no offline
    // render to set them.
    EXPECT_EQ (gain->getAudioPluginInstance()->getSampleRate(), rate);
    EXPECT_EQ (gain->getAudioPluginInstance()->getBlockSize(), blockSize);
    EXPECT_EQ (context.getCurrentGraph()->latencySamples, 64);
    // Runs the rebuilt graph for a few blocks, with the loaded instance now in it.
    runBlocks (4);
}

#ifdef ZELLBOX_RENDER_EDIT_PATH
TEST_F (ExternalPluginTest, SavedGainRendersAtItsLevelInAFreshProcessGivenTheKnownList)
{
    auto& edit = createEdit();
    auto track = addSignalTrack (edit, noise (2.0, 0.5f, 5), "vst3-fresh-noise");
    auto gain = addVst3 (*track, "ZellTestGain");
    ASSERT_NE (gain, nullptr);
    // Saving has to carry this value into the project, since the new process sees nothing but the
    // files written below.
    findInstanceParameter (*gain, "Gain")->setValueNotifyingHost (0.25f); // -12 dB

    const auto folder = getTempFolder ("vst3-fresh");
    const auto project = folder.getChildFile ("gain.edit");
    ASSERT_TRUE (EditFileOperations::saveEdit (edit, project).wasOk());
    const auto known = folder.getChildFile ("known_plugins.xml");
    // The new process has a plugin list of its own, so this one is handed over as a file.
    ASSERT_TRUE (engine.getPluginManager().knownPluginList.createXml()->writeTo (known));
    const auto wet = folder.getChildFile ("wet.wav"), dry = folder.getChildFile ("dry.wav");

    // Without the list the plugin is missing in the new process, and its audio passes.
    for (const auto& command :
         {juce::StringArray{ZELLBOX_RENDER_EDIT_PATH, "--known-plugins", known.getFullPathName(),
                            project.getFullPathName(), wet.getFullPathName()},
          juce::StringArray{ZELLBOX_RENDER_EDIT_PATH, project.getFullPathName(), dry.getFullPathName()}})
    {
        juce::ChildProcess tool;
        ASSERT_TRUE (tool.start (command));
        // The output is read before waiting, because a child with a full pipe would block and
        // never exit.
        const auto output = tool.readAllProcessOutput();
        ASSERT_TRUE (tool.waitForProcessToFinish (120000));
        EXPECT_EQ ((int)tool.getExitCode(), 0) << output;
    }

    // Reads 24-bit PCM: it walks the chunks from byte 12 to the data chunk, joins three
    // little-endian bytes and subtracts 2^24 from values of 2^23 or more. Bytes ff ff ff give
    // 16777215 and so -1. The printed number is the RMS level of wet against dry.
    const char* script = R"(
import sys, numpy as np
def read(path):
    d = open(path, 'rb').read()
    i = 12
    while d[i:i + 4] != b'data':
        i += 8 + int.from_bytes(d[i + 4:i + 8], 'little')
    n = int.from_bytes(d[i + 4:i + 8], 'little')
    b = np.frombuffer(d[i + 8:i + 8 + n], np.uint8).reshape(-1, 3).astype(np.int32)
    v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
    return np.where(v >= 1 << 23, v - (1 << 24), v).astype(np.float64) / (1 << 23)
wet, dry = read(sys.argv[1]), read(sys.argv[2])
print('%.4f' % (20 * np.log10(np.sqrt(np.mean(wet ** 2)) / np.sqrt(np.mean(dry ** 2)))))
)";
    const auto level = runNumpy (script, {wet.getFullPathName(), dry.getFullPathName()});
    // The dry file is the same project with the plugin passing audio through, so anything else in
    // the edit cancels out and the gain remains.
    EXPECT_NEAR (level.getDoubleValue(), -12.0, 0.01) << level;
}
#endif

} // namespace engine::test
