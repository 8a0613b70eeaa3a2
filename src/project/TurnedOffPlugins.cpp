/*
 * Finds the external plugins that an edit holds disabled because of the failed list, words the
 * alert about them and turns them on again as one undoable action. Each entry found carries its
 * plugin, file and reason, and the action keeps a copy of these entries. So undo can write the
 * failed list's lines back after perform has taken them off.
 */
#include "project/TurnedOffPlugins.h"

#include "app/FailedPlugins.h"
#include "engine/model/Edit.h"
#include "engine/model/Track.h"
#include "engine/plugins/PluginCache.h"

namespace zell
{
namespace
{
/** The failed list's part of turning plugins on: files off the list, instances on; undone, the other way. */
class TurnOnAgain : public juce::UndoableAction
{
public:
    explicit TurnOnAgain (std::vector<TurnedOffPlugin> pluginsToTurnOn)
        : plugins (std::move (pluginsToTurnOn))
    {
    }

    bool perform() override
    {
        for (const auto& p : plugins)
            failedplugins::remove (p.file);

        for (const auto& p : plugins)
            p.plugin->setDisabled (false);

        return true;
    }

    bool undo() override
    {
        // The reason comes from the stored entry, since perform has removed the one on the failed
        // list.
        for (const auto& p : plugins)
            failedplugins::add ({p.file, p.reason});

        for (const auto& p : plugins)
            p.plugin->setDisabled (true);

        return true;
    }

private:
    // The counted pointers keep the instances alive for as long as the undo history holds this
    // action.
    std::vector<TurnedOffPlugin> plugins;
};
} // namespace

std::vector<TurnedOffPlugin> findTurnedOffPlugins (engine::Edit& edit)
{
    std::vector<TurnedOffPlugin> found;

    for (auto* plugin : edit.getPluginCache().getPlugins())
    {
        auto* external = dynamic_cast<engine::ExternalPlugin*> (plugin);

        if (external == nullptr || !external->isDisabled())
            continue;

        const auto file = failedplugins::failedFileOf (*external);

        // A plugin that is disabled but has no file on the failed list is off for some other
        // reason and is left alone.
        if (file.isEmpty())
            continue;

        // A plugin without an owner track is reported as being on the master.
        const auto* track = external->getOwnerTrack();
        found.push_back ({external, track != nullptr ? track->getName() : juce::String ("the master"), file,
                          failedplugins::reasonFor (file)});
    }

    return found;
}

juce::String turnedOffPluginsMessage (const std::vector<TurnedOffPlugin>& plugins)
{
    juce::StringArray lines;

    for (const auto& p : plugins)
        lines.add ("\"" + p.plugin->getName() + "\" on \"" + p.trackName + "\": " +
                   (p.reason.isNotEmpty() ? p.reason : juce::String ("it failed before.")));

    return (plugins.size() == 1 ? "This plugin is off:\n" : "These plugins are off:\n") + lines.joinIntoString ("\n") +
           "\n\nZellbox keeps " + (plugins.size() == 1 ? "its settings and its place" : "their settings and places") +
           ", and the sound passes through unchanged. Turn " + (plugins.size() == 1 ? "it" : "them") +
           " on again only once the plugin is updated or you want to try again (Edit > Turn plugins on again; Ctrl+Z "
           "turns " +
           (plugins.size() == 1 ? "it" : "them") + " off again).";
}

void turnPluginsOnAgain (engine::Edit& edit, const std::vector<TurnedOffPlugin>& plugins)
{
    // Leaves the undo history untouched when there is nothing to turn on.
    if (plugins.empty())
        return;

    auto& undo = edit.getUndoManager();
    undo.beginNewTransaction ("Turn plugins on again");
    // The undo manager takes ownership of the action and performs it at once. The new transaction
    // after it keeps later edits out of this step, so one undo takes back just this.
    undo.perform (new TurnOnAgain (plugins));
    undo.beginNewTransaction();
}
} // namespace zell
