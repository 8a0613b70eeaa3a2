/*
 * Answers the engine's questions about which plugins may load, how long jobs and warnings reach
 * the screen, and where files are kept. Loading a plugin passes three tests in turn: the role of
 * its edit, the failed list, and a search of the edit's plugin cache for another one-copy plugin.
 * That search counts running instances, so the first one to start keeps its place and later ones
 * stay off. Toasts and warning boxes are posted to the message thread, because the calls behind
 * them may come from elsewhere.
 */
#include "app/EngineBehaviours.h"

#include "app/DataFolder.h"
#include "app/FailedPlugins.h"
#include "app/Toast.h"
#include "engine/model/Edit.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/OneCopyPlugin.h"
#include "engine/plugins/PluginCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zell
{
namespace
{
/** Runs a job's steps on its worker while the window's modal loop keeps the message thread alive. */
class JobProgressWindow : public juce::ThreadWithProgressWindow
{
public:
    // The two flags ask for a progress bar and for no cancel button, so the user cannot break off
    // a job halfway.
    explicit JobProgressWindow (engine::ThreadPoolJobWithProgress& j)
        : juce::ThreadWithProgressWindow ("Working...", true, false), job (j)
    {
    }

    // The job works in slices: jobNeedsRunningAgain asks for another call and every other status
    // ends the loop. A request to exit is noticed between slices, never within one.
    void run() override
    {
        while (! threadShouldExit())
        {
            if (job.runJob() != juce::ThreadPoolJob::jobNeedsRunningAgain)
                break;

            setProgress (juce::jlimit (0.0, 1.0, (double) job.getCurrentTaskProgress()));
        }
    }

private:
    engine::ThreadPoolJobWithProgress& job;
};
} // namespace

bool ZellEngineBehaviour::shouldLoadPlugin (engine::ExternalPlugin& plugin)
{
    // Tested first, so that examining a project starts no plugin and raises no toast.
    if (plugin.edit.role == engine::Edit::Role::forExamining)
        return false;

    // A plugin that crashed or stopped the program stays off until the user turns it on again.
    if (failedplugins::failedFileOf (plugin).isNotEmpty())
        return false;

    if (engine::isOneCopyPlugin (plugin) && findOtherBandInABox (plugin.edit, plugin) != nullptr)
    {
        // The name is copied before posting, since the plugin may be gone when the message thread
        // runs the lambda.
        const auto shownName = plugin.getName();
        juce::MessageManager::callAsync ([shownName] { Toast::showOnHost (secondBandInABoxText (shownName), 2200); });
        return false;
    }

    return true;
}

engine::EditLimits ZellEngineBehaviour::getEditLimits()
{
    engine::EditLimits limits;
    limits.maxNumTracks = 400;
    limits.maxClipsInTrack = 1500;
    limits.maxPluginsOnClip = 5;
    limits.maxPluginsOnTrack = 16;
    limits.maxNumMasterPlugins = 16;
    return limits;
}

void ZellUIBehaviour::runTaskWithProgressBar (engine::ThreadPoolJobWithProgress& job)
{
    // The progress window's modal loop belongs to the message thread; on other threads the base
    // class does the job.
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        engine::UIBehaviour::runTaskWithProgressBar (job);
        return;
    }

    JobProgressWindow window (job);
    window.runThread();
}

void ZellUIBehaviour::showWarningAlert (const juce::String& title, const juce::String& message)
{
    engine::UIBehaviour::showWarningAlert (title, message);

    juce::MessageManager::callAsync (
        [title, message]
        { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK"); });
}

juce::File ZellPropertyStorage::getAppCacheFolder()
{
    return dataFolder();
}

juce::File ZellPropertyStorage::getAppPrefsFolder()
{
    return dataFolder();
}

namespace
{
// Requiring a live instance keeps a switched-off copy from blocking the running one. With a null
// exclude every plugin is a candidate. The result is not owned: it lasts as long as the edit keeps
// the plugin.
engine::ExternalPlugin* runningOneCopyPlugin (engine::Edit& edit, const engine::ExternalPlugin* exclude)
{
    // A snapshot taken under the cache's lock; its references keep every plugin alive while we look.
    const auto plugins = edit.getPluginCache().getPlugins();

    for (auto* candidate : plugins)
        if (auto* external = dynamic_cast<engine::ExternalPlugin*> (candidate))
            if (external != exclude && engine::isOneCopyPlugin (*external) &&
                external->getAudioPluginInstance() != nullptr)
                return external;

    return nullptr;
}
} // namespace

engine::ExternalPlugin* findOtherBandInABox (engine::Edit& edit, const engine::ExternalPlugin& plugin)
{
    return runningOneCopyPlugin (edit, &plugin);
}

engine::ExternalPlugin* findOtherBandInABox (engine::Edit& edit, const juce::PluginDescription& description)
{
    return engine::isOneCopyPluginName (description.name) ? runningOneCopyPlugin (edit, nullptr) : nullptr;
}

juce::String secondBandInABoxText (const juce::String& pluginName)
{
    return "This project has a second " + pluginName + ". Zellbox can only run one, so that one is off.";
}

} // namespace zell
