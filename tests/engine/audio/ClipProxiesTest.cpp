/*
 * Follows a wave clip through the files made on its behalf: a reversed copy, or a copy with its
 * effects rendered in. Changing the clip marks a proxy as needed, a background job or an offline
 * render creates it, and the clip then reports the new file as its audio. The tests steer this
 * with a scripted mouse button and a clock they advance by hand, and pump the message loop until
 * jobs have finished. Sound is judged against references made by sox or measured in Python.
 */
#include "engine/playback/PlaybackTestSupport.h"

#include "engine/audio/AudioFileManager.h"
#include "engine/playback/GraphBuilder.h"
#include "engine/playback/PlaybackGraph.h"

namespace engine::test
{
namespace
{
/** Lets a test hold the mouse button and count the alerts. */
struct ScriptedUI : public UIBehaviour
{
    bool isMouseButtonDown() const override { return mouseDown; }
    void showWarningAlert (const juce::String& title, const juce::String& message) override
    {
        alerts.add (title + ": " + message);
    }

    bool mouseDown = false;
    juce::StringArray alerts;
};

// Hands a scripted UI to the engine and keeps a typed reference to it. The cast in the constructor
// holds because the base fixture was given exactly that object.
struct ProxyFixture : public PlaybackFixture
{
    ProxyFixture()
        : PlaybackFixture (std::make_unique<ScriptedUI>())
        , ui (static_cast<ScriptedUI&> (engine.getUIBehaviour()))
    {
    }

    ~ProxyFixture() override
    {
        // The edits go before the folder, because their clips refer to the sound files inside it.
        edits.clear();
        folder.deleteRecursively();
    }

    // Writes a mono 32-bit float file at 44.1 kHz from the given synth arguments. A sox failure is
    // reported as a test failure, but the file object is returned either way.
    juce::File makeSound (const juce::String& name, double seconds, const juce::StringArray& synth)
    {
        auto file = folder.getChildFile (name + ".wav");
        juce::StringArray args{"-n", "-r", "44100", "-b", "32", "-e", "floating-point", "-c", "1",
                               file.getFullPathName(), "synth", juce::String (seconds)};
        args.addArray (synth);
        EXPECT_TRUE (runSox (args));
        return file;
    }

    // Proxy jobs are recognised by the start of their name, so other background work doesn't
    // count.
    int countProxyJobs()
    {
        int n = 0;

        for (const auto& job : engine.getBackgroundJobs().getJobs())
            n += job.name.startsWith ("Creating Proxy: ") ? 1 : 0;

        return n;
    }

    /** Every file of the edit's temp folder whose name holds the text, hidden partial files too. */
    juce::Array<juce::File> tempFilesWith (Edit& edit, const juce::String& text)
    {
        juce::Array<juce::File> found;

        for (const auto& f : engine.getTemporaryFileManager().getTempFolderForEdit (edit).findChildFiles (
                 juce::File::findFiles, false))
            if (f.getFileName().contains (text))
                found.add (f);

        return found;
    }

    // Builds a fresh graph and looks for the clip's node in it. A clip whose file isn't ready gets
    // no node, which is how silence shows up here without playing anything.
    bool livePlays (Edit& edit, const Clip& clip)
    {
        GraphOptions options;
        const auto graph = GraphBuilder::build (edit, options);
        return graph != nullptr && graph->findWaveClip (clip.itemID) != nullptr;
    }

    /** The clip's effect plugin, a lowpass at the cutoff. */
    Plugin::Ptr addLowpass (WaveAudioClip& clip, double cutoffHz)
    {
        auto plugin = clip.edit.getPluginCache().createNewPlugin ("lowpass", {});
        plugin->state.setProperty ("frequency", cutoffHz, nullptr);
        clip.getClipEffects()->addEffect (plugin);
        // Reads the plugin back from the effect list, so that later changes go to the object the
        // clip holds. It takes the front entry and so suits a clip with a single effect.
        return clip.getClipEffects()->getEffects().front().plugin;
    }

    ScriptedUI& ui;
    juce::File folder = getTempFolder ("clip-proxies");
    // The hand-driven time in milliseconds, read by the proxies once a test has installed it as
    // their clock.
    juce::uint32 nowMs = 1000;
};

TEST_F (ProxyFixture, AReversedClipPlaysItsRangeBackwardsOnceItsProxyIsReadyAndARenderMakesItAtOnce)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    const auto source = makeSound ("sweep", 3.0, {"sine", "100-800"});
    // Starts at 1 s, lasts 1.5 s and begins 0.5 s into the source, so it covers 0.5 to 2.0 s of
    // the sweep.
    auto clip = addWaveClip (*track, source, 1.0, 1.5, 0.5);
    ASSERT_TRUE (livePlays (edit, *clip));

    clip->setIsReversed (true);
    // The clip already names the reversed copy as its file although nothing has been written yet.
    EXPECT_FALSE (clip->getAudioFile().getFile().existsAsFile());
    EXPECT_FALSE (livePlays (edit, *clip)) << "silent until the reversed copy exists";

    // A render started before the job gets going makes the copy itself.
    const auto render = renderOffline (edit, {1.0, 2.5});
    EXPECT_GT (render.getMagnitude (0, 0, render.getNumSamples()), 0.5f);

    // The render above has made the copy, so it is deleted to force the background path; updating
    // the source then finds it missing and queues a job.
    clip->getProxies().getReverseProxyFile().deleteFile();
    clip->getProxies().updateSourceFile();
    EXPECT_TRUE (engine.getBackgroundJobs().isPreparingAudio (edit));
    ASSERT_EQ (countProxyJobs(), 1);
    EXPECT_EQ (engine.getBackgroundJobs().getJobs()[0].name, "Creating Proxy: sweep");

    ASSERT_TRUE (runMessagesUntil ([&] { return !engine.getBackgroundJobs().isPreparingAudio (edit); }, 60000));
    EXPECT_TRUE (clip->getAudioFile().getFile().getFileName().startsWith ("rev_"));
    EXPECT_TRUE (livePlays (edit, *clip));

    const auto reversed = folder.getChildFile ("sox-reversed.wav");
    // The reference takes the clip's source range first and reverses it afterwards. Reversing the
    // whole file first would pick a different stretch of the sweep.
    ASSERT_TRUE (runSox ({source.getFullPathName(), reversed.getFullPathName(), "trim", "0.5", "1.5", "reverse"}));
    const auto rendered = writeRaw (renderOffline (edit, {1.0, 2.5}), "reversed-render");

    juce::String output;
    // The lengths may differ by one sample from rounding. Correlation ignores a constant gain, so
    // this compares the shape of the sound and not its level.
    ASSERT_EQ (runPython (R"(
import subprocess, sys, numpy as np
r = np.fromfile(sys.argv[1], dtype=np.float32)
raw = subprocess.run(['sox', sys.argv[2], '-t', 'f32', '-'], capture_output=True, check=True).stdout
s = np.frombuffer(raw, dtype=np.float32)
n = min(len(r), len(s))
assert abs(len(r) - len(s)) <= 1, (len(r), len(s))
print('%.6f' % np.corrcoef(r[:n], s[:n])[0, 1])
)",
                         {rendered.getFullPathName(), reversed.getFullPathName()}, output),
               0)
        << output;
    EXPECT_GT (output.trim().getDoubleValue(), 0.999) << output;
}

TEST_F (ProxyFixture, AClipEffectRendersAfterItsSettingsSettleAndPlaysTheRawSourceUntilThen)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    auto clip = addWaveClip (*track, makeSound ("noise", 4.0, {"whitenoise", "vol", "0.5"}), 0.0, 4.0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the clip's first look, with no effects yet
    // Rendered before any effect is added, as the baseline for the filter measurement.
    const auto raw = writeRaw (renderOffline (edit, {0.0, 4.0}), "raw");

    auto& proxies = clip->getProxies();
    // With this clock the settle time passes only when the test adds to it, whatever the machine's
    // speed.
    proxies.setClock ([this] { return nowMs; });
    auto lowpass = addLowpass (*clip, 1000.0);
    clip->enableEffects (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (clip->getAudioFile().getFile(), clip->getOriginalFile()) << "dry until the render is done";
    ASSERT_TRUE (proxies.isWaitingToRender());
    // One millisecond short of the settle time must not start a render, and the next millisecond
    // must.
    nowMs += ClipProxies::settleMs - 1;
    proxies.checkSettled();
    EXPECT_EQ (countProxyJobs(), 0);
    nowMs += 1;
    proxies.checkSettled();
    ASSERT_EQ (countProxyJobs(), 1);
    ASSERT_TRUE (runMessagesUntil ([&] { return !proxies.isBusy(); }, 60000));

    const auto firstProxy = clip->getAudioFile().getFile();
    EXPECT_TRUE (firstProxy.getFileName().startsWith ("fx_"));
    const auto filtered = writeRaw (renderOffline (edit, {0.0, 4.0}), "filtered");

    juce::String output;
    // Sums the spectral power above 4 kHz in both renders and prints the ratio in decibels. The
    // required 20 dB means at most a hundredth of the power is left.
    ASSERT_EQ (runPython (R"(
import sys, numpy as np
def high(path):
    x = np.fromfile(path, dtype=np.float32)
    spectrum = np.abs(np.fft.rfft(x)) ** 2
    freqs = np.fft.rfftfreq(len(x), 1 / 44100)
    return spectrum[freqs > 4000].sum()
print('%.2f' % (10 * np.log10(high(sys.argv[1]) / high(sys.argv[2]))))
)",
                         {raw.getFullPathName(), filtered.getFullPathName()}, output),
               0)
        << output;
    EXPECT_GE (output.trim().getDoubleValue(), 20.0) << "dB less above 4 kHz";

    // A cutoff change reaches the engine as "zellSettings"; a held button keeps the render back.
    auto effectState = clip->getClipEffects()->getEffects().front().state;
    lowpass->state.setProperty ("frequency", 2000.0, nullptr);
    effectState.setProperty (IDs::zellSettings, "-12345", nullptr);
    ui.mouseDown = true;
    // The settle time is well past here, so the held button is the only thing holding the render
    // back, and the request stays pending instead of being dropped.
    nowMs += ClipProxies::settleMs + 100;
    proxies.checkSettled();
    EXPECT_EQ (countProxyJobs(), 0);
    EXPECT_TRUE (proxies.isWaitingToRender());
    ui.mouseDown = false;
    // After finding the button held, the proxies look again only when this retry time has gone by.
    nowMs += ClipProxies::mouseHeldRetryMs;
    proxies.checkSettled();
    EXPECT_EQ (countProxyJobs(), 1);
    proxies.checkSettled();
    EXPECT_EQ (countProxyJobs(), 1) << "one render for one change";
    ASSERT_TRUE (runMessagesUntil ([&] { return !proxies.isBusy(); }, 60000));
    EXPECT_NE (clip->getAudioFile().getFile(), firstProxy);
    // Both renders stay on disk, which is what lets the next step go back to the first.
    EXPECT_EQ (tempFilesWith (edit, "fx_").size(), 2);

    // Settings rendered before reuse their file.
    lowpass->state.setProperty ("frequency", 1000.0, nullptr);
    // The settings text is a new one, but the cutoff is 1000 Hz again. The first file is picked up
    // without a job, so this text triggers the check without deciding which file fits.
    effectState.setProperty (IDs::zellSettings, "777", nullptr);
    nowMs += ClipProxies::settleMs;
    proxies.checkSettled();
    EXPECT_EQ (countProxyJobs(), 0);
    EXPECT_EQ (clip->getAudioFile().getFile(), firstProxy);
    EXPECT_EQ (tempFilesWith (edit, "fx_").size(), 2);

    // "hash" and "process" are bookkeeping.
    effectState.setProperty (IDs::hash, 0, nullptr);
    lowpass->state.setProperty (IDs::process, false, nullptr);
    EXPECT_FALSE (proxies.isWaitingToRender());

    // Removing the last effect also switches effects off, so the clip returns to its source file
    // without waiting for a render.
    clip->getClipEffects()->removeEffect (0, &edit.getUndoManager());
    EXPECT_FALSE (clip->getEffectsEnabled());
    EXPECT_EQ (clip->getAudioFile().getFile(), clip->getOriginalFile());
}

TEST_F (ProxyFixture, ACancelledRenderLeavesNoFileAndAReversedClipLeavesItsEffectsOut)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    // Two minutes of noise give the render a lot to do, so the stop can land while it is under
    // way.
    auto clip = addWaveClip (*track, makeSound ("long", 120.0, {"whitenoise", "vol", "0.5"}), 0.0, 120.0);
    addLowpass (*clip, 500.0);
    clip->enableEffects (true);
    // Updating the source directly queues the render at once, without the settle time.
    clip->updateSourceFile();
    ASSERT_EQ (countProxyJobs(), 1);

    engine.getBackgroundJobs().stopJobsForEdit (edit, false);
    EXPECT_FALSE (clip->getProxies().getEffectsProxyFile().existsAsFile());
    // The search includes hidden files, so a partly written render under a temporary name would be
    // found as well.
    EXPECT_TRUE (tempFilesWith (edit, "fx_").isEmpty()) << "no partial file either";

    clip->setIsReversed (true);
    // Reversal takes precedence: the effects are still on the clip, but no effects render is asked
    // for.
    EXPECT_FALSE (clip->getProxies().needsEffectsProxy());
    EXPECT_TRUE (clip->getAudioFile().getFile().getFileName().startsWith ("rev_"));
}

TEST_F (ProxyFixture, AraIsNotAvailableAndTheMelodyneModePlaysAsTheDefaultStretcher)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    auto clip = addWaveClip (*track, makeSine ("tone", 440.0, 2.0), 0.0, 2.0);

    // True asks quietly and shows no alert, while each call with false shows one. Two such calls
    // therefore give two identical entries.
    EXPECT_FALSE (clip->setupARA (true));
    EXPECT_TRUE (ui.alerts.isEmpty());
    EXPECT_FALSE (clip->setupARA (false));
    EXPECT_FALSE (clip->setupARA (false));
    EXPECT_EQ (ui.alerts, juce::StringArray ({"ARA: ARA editing isn't available in this build.",
                                              "ARA: ARA editing isn't available in this build."}));
    EXPECT_EQ (clip->getARAPlayer(), nullptr);
    clip->releaseARA();
    EXPECT_EQ (clip->convertARANotesToMidiClip(), nullptr);
    EXPECT_EQ (engine.getPluginManager().getNumARACompatiblePlugins(), 0);

    // The pitch shift makes the stretcher do real work; an unshifted clip could match in both
    // modes without involving it.
    clip->setPitchChange (3.0f);
    clip->setTimeStretchMode (TimeStretcher::rubberband);
    const auto asDefault = renderOffline (edit, {0.0, 2.0});
    clip->setTimeStretchMode (TimeStretcher::melodyne);
    const auto asMelodyne = renderOffline (edit, {0.0, 2.0});
    // Stops on a length mismatch, because the loop below reads both buffers with the same index.
    ASSERT_EQ (asDefault.getNumSamples(), asMelodyne.getNumSamples());
    // Two silent renders would also be equal, so there must be sound to compare.
    EXPECT_GT (asDefault.getMagnitude (0, 0, asDefault.getNumSamples()), 0.1f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < asDefault.getNumSamples(); ++i)
            ASSERT_EQ (asDefault.getSample (ch, i), asMelodyne.getSample (ch, i)) << ch << " " << i;
}

} // namespace
} // namespace engine::test
