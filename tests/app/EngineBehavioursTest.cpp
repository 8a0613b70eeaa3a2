/*
 * Checks the rules the app hands to the engine: limits and folders, which plugins may load, and
 * how jobs and warnings reach the user. The simple rules are asked directly of the behaviour
 * objects, while the plugin rules run in a real engine with edits. The last three tests are about
 * threads: a job has to run away from the message thread or stay on its caller's worker, and a
 * warning has to get from a worker to a window. Tests that load plugins or look for windows turn
 * the message loop themselves, since nothing else does so here.
 */
#include "app/DataFolder.h"
#include "app/EngineBehaviours.h"
#include "app/Toast.h"
#include "app/UiTestSupport.h"
#include "engine/plugins/TestVst3Support.h"
#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/PluginCache.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{

// A job that needs five calls and notes the thread of each one, so a test can tell both that it
// was run to its end and where.
struct CountingJob : engine::ThreadPoolJobWithProgress
{
    CountingJob() : engine::ThreadPoolJobWithProgress ("count") {}

    JobStatus runJob() override
    {
        ranOn.add (juce::Thread::getCurrentThreadId());
        // Calls one to four ask to be run again and the fifth finishes, so a runner that calls
        // just once leaves steps at 1.
        return ++steps < 5 ? jobNeedsRunningAgain : jobHasFinished;
    }

    float getCurrentTaskProgress() override { return (float) steps / 5.0f; }

    int steps = 0;
    juce::Array<juce::Thread::ThreadID> ranOn;
};

// The role is what the load tests vary: the same engine accepts plugins in an edit for editing and
// refuses them in one for examining.
std::unique_ptr<engine::Edit> makeEdit (engine::Engine& e, engine::Edit::Role role)
{
    engine::Edit::Options options{e, engine::Edit::createEmptyEditState ("1.0.0"), {}};
    options.role = role;
    return engine::Edit::createEdit (options);
}

// Inserts a plugin from a bare description, without an installed file behind it. The uid comes
// from the name, so two calls with the same name describe the same plugin. The edit's list keeps
// the plugin after this returns, so the pointer must not be used once the edit is gone; it is null
// if the plugin is of another kind.
engine::ExternalPlugin* addVst (engine::Edit& edit, const juce::String& name)
{
    juce::ValueTree state ("PLUGIN");
    state.setProperty ("type", "vst", nullptr);
    state.setProperty ("name", name, nullptr);
    state.setProperty ("format", "VST3", nullptr);
    state.setProperty ("uid", juce::String::toHexString (name.hashCode()), nullptr);
    auto plugin = edit.getMasterPluginList().insertPlugin (state, -1);
    return dynamic_cast<engine::ExternalPlugin*> (plugin.get());
}

TEST (EngineBehaviours, PolicyLimitsAndFolders)
{
    zell::ZellEngineBehaviour behaviour;
    EXPECT_FALSE (behaviour.autoInitialiseDeviceManager());
    EXPECT_FALSE (behaviour.lengthOfOneBeatDependsOnTimeSignature());

    const auto limits = behaviour.getEditLimits();
    EXPECT_EQ (limits.maxNumTracks, 400);
    EXPECT_EQ (limits.maxClipsInTrack, 1500);
    EXPECT_EQ (limits.maxPluginsOnClip, 5);
    EXPECT_EQ (limits.maxPluginsOnTrack, 16);
    EXPECT_EQ (limits.maxNumMasterPlugins, 16);

    zell::ZellPropertyStorage storage;
    EXPECT_EQ (storage.getAppPrefsFolder(), zell::dataFolder());
    EXPECT_EQ (storage.getAppCacheFolder(), zell::dataFolder());
    EXPECT_EQ (storage.getApplicationName(), "Zellbox");
}

TEST (EngineBehaviours, BandInABoxIsOnlyRefusedBesideARunningOne)
{
    // Declared before the engine so that it is destroyed after it, and JUCE is still up while the
    // engine shuts down.
    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine (nullptr, nullptr, std::make_unique<zell::ZellEngineBehaviour>());

    {
        auto edit = makeEdit (engine, engine::Edit::Role::forEditing);
        ASSERT_NE (edit, nullptr);
        auto* first = addVst (*edit, "Band-in-a-Box VST3");
        auto* second = addVst (*edit, "Band-in-a-Box VST3");
        auto* lower = addVst (*edit, "band-in-a-box helper");
        ASSERT_TRUE (first != nullptr && second != nullptr && lower != nullptr);

        // Neither has an instance running yet, so the second still loads, and other letter case is not restricted.
        EXPECT_EQ (zell::findOtherBandInABox (*edit, *second), nullptr);
        EXPECT_TRUE (engine.getEngineBehaviour().shouldLoadPlugin (*second));
        EXPECT_TRUE (engine.getEngineBehaviour().shouldLoadPlugin (*lower));
    }

    {
        auto examined = makeEdit (engine, engine::Edit::Role::forExamining);
        ASSERT_NE (examined, nullptr);
        auto* plugin = addVst (*examined, "Some Synth");
        ASSERT_NE (plugin, nullptr);
        // The name has nothing to do with Band-in-a-Box, so the refusal comes from the edit's
        // role.
        EXPECT_FALSE (engine.getEngineBehaviour().shouldLoadPlugin (*plugin));
    }

    // Runs once both edits are closed and before the engine goes, so that plugins still waiting
    // for deletion do not outlive it.
    engine.getPluginDeleter().deleteAllNow();
    EXPECT_EQ (zell::secondBandInABoxText ("Band-in-a-Box VST3"),
               "This project has a second Band-in-a-Box VST3. Zellbox can only run one, so that one is off.");
}

TEST (EngineBehaviours, SecondBandInABoxBesideARunningOneStaysOffWithOneToast)
{
    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine (nullptr, nullptr, std::make_unique<zell::ZellEngineBehaviour>());
    const auto description = engine::test::addKnownTestPlugin (engine, "ZellTestBand");
    // The rule goes by the name, so without this the rest of the test would prove nothing.
    ASSERT_TRUE (description.name.contains ("Band-in-a-Box"));

    juce::Component host;
    host.setSize (800, 600);
    // The host is shared by the whole process and now points at a local component, so it has to be
    // cleared before this test returns.
    zell::Toast::host() = &host;

    {
        auto edit = makeEdit (engine, engine::Edit::Role::forEditing);
        ASSERT_NE (edit, nullptr);
        auto first = edit->getPluginCache().createNewPlugin ("vst", description);
        auto second = edit->getPluginCache().createNewPlugin ("vst", description);
        edit->getMasterPluginList().insertPlugin (first, -1);
        edit->getMasterPluginList().insertPlugin (second, -1);
        auto* running = dynamic_cast<engine::ExternalPlugin*> (first.get());
        auto* refused = dynamic_cast<engine::ExternalPlugin*> (second.get());
        ASSERT_TRUE (running != nullptr && refused != nullptr);

        // The loads run in order: the first gets its instance, the second then finds it running.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        EXPECT_NE (running->getAudioPluginInstance(), nullptr) << running->getLoadError();
        EXPECT_FALSE (running->isDisabled());
        EXPECT_TRUE (refused->isDisabled());
        EXPECT_EQ (refused->getAudioPluginInstance(), nullptr);
        // In the test above the same question gave null; the difference is that the other plugin
        // now has an instance.
        EXPECT_EQ (zell::findOtherBandInABox (*edit, *refused), running);

        // Stops the test on any other count, as the next line reads the first entry.
        ASSERT_EQ (zell::Toast::liveToasts().size(), 1);
        EXPECT_EQ (zell::Toast::liveToasts()[0]->getText(), zell::secondBandInABoxText (description.name));
    }

    // Toasts go first, then the pointer to their host, and the host itself only when the test
    // returns.
    zell::Toast::deleteAllLiveToasts();
    zell::Toast::host() = nullptr;
    engine.getPluginDeleter().deleteAllNow();
}

TEST (EngineBehaviours, JobsOffTheMessageThreadRunInPlace)
{
    juce::ScopedJuceInitialiser_GUI gui;
    zell::ZellUIBehaviour behaviour;
    CountingJob job;

    // The message thread is stuck in join while the job runs, so a behaviour that passed the work
    // to it and waited would hang here.
    std::thread worker ([&] { behaviour.runTaskWithProgressBar (job); });
    worker.join();

    EXPECT_EQ (job.steps, 5);
    for (auto id : job.ranOn)
        EXPECT_NE (id, juce::MessageManager::getInstance()->getCurrentMessageThread());
}

TEST (EngineBehaviours, JobsOnTheMessageThreadRunBehindAWorkingWindow)
{
    UITEST_REQUIRE_DISPLAY();
    juce::ScopedJuceInitialiser_GUI gui;
    zell::ZellUIBehaviour behaviour;
    CountingJob job;

    // Returns only when the job is over, so the steps can be read straight away.
    behaviour.runTaskWithProgressBar (job);

    // The window's worker ran every step while the message thread waited in the window's loop.
    EXPECT_EQ (job.steps, 5);
    for (auto id : job.ranOn)
        EXPECT_NE (id, juce::MessageManager::getInstance()->getCurrentMessageThread());
}

// The engine's warnings reach the user in a box, whichever thread they come from.
TEST (EngineBehaviours, WarningsFromAnyThreadShowInAWarningBox)
{
    UITEST_REQUIRE_DISPLAY();
    juce::ScopedJuceInitialiser_GUI gui;
    zell::ZellUIBehaviour behaviour;

    // The thread is joined before the message loop turns, so the call has to leave the box for
    // later; waiting for it to show would block for good.
    std::thread ([&behaviour] { behaviour.showWarningAlert ("Recording", "The disk is full."); }).join();

    juce::AlertWindow* shown = nullptr;

    // Gives the box up to 100 turns of 20 ms, about two seconds, and stops as soon as it is found.
    for (int turn = 0; turn < 100 && shown == nullptr; ++turn)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                shown = box;
    }

    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getName(), "Recording");
    EXPECT_EQ (shown->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    // Ends the box's modal state; the loop after it gives the box time to go away before JUCE is
    // shut down.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

} // namespace
