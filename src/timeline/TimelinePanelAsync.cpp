/*
 * Keeps the panel's rows in step with the edit after its value tree changes. The tree callbacks
 * set flags and, for tracks, ask for an async update; handleAsyncUpdate then carries out queued
 * track changes, rebuilds or re-places the rows and reports changed tracks through
 * onTracksChanged. Plugins that leave or join the tree, alone or inside a track, are followed by a
 * posted step that switches their processing off or on. Posted steps run later on the message
 * thread, so they check again that the panel and the edit are still there.
 */
#include "timeline/TimelinePanel.h"

#include "engine/Engine.h"
#include "engine/Identifiers.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/plugins/OneCopyPlugin.h"
#include "engine/plugins/PluginCache.h"
#include "platform/CallSlot.h"

// Calls made before the message loop gets round to it are merged into one handleAsyncUpdate, so a
// command may ask more than once.
void TimelinePanel::refreshAsync()
{
    triggerAsyncUpdate();
}

// Compares by address and in order, so a reordered track or clip counts as a mismatch.
// clipComponents is one flat list over all rows: with two tracks of 2 and 1 clips, the first uses
// indices 0 and 1 and the second index 2.
bool TimelinePanel::rowsMatchEdit() const
{
    const auto tracks = rowTracks();

    if (tracks.size() != trackHeaders.size())
        return false;

    int clipIndex = 0;

    for (int row = 0; row < tracks.size(); ++row)
    {
        auto* track = tracks.getUnchecked (row);

        if (&trackHeaders.getUnchecked (row)->getTrack() != track)
            return false;

        for (auto* clip : track->getClips())
            if (clipIndex >= clipComponents.size() || &clipComponents.getUnchecked (clipIndex++)->getClip() != clip)
                return false;
    }

    // Components left over also mean a mismatch: 3 clips matched against 4 components returns
    // false.
    return clipIndex == clipComponents.size();
}

void TimelinePanel::handleAsyncUpdate()
{
    // Both values are taken before the queued changes run, so the test at the end can tell what
    // those changes did.
    const auto rowsBefore = rowTracks();
    const auto queued = !pendingTrackDeletions.isEmpty() || pendingInsertBelowId.isValid();
    carryOutQueuedTrackChanges();

    // Rows that still show exactly the edit's tracks and clips are kept (with the clip selection); moved clips
    // only need placing again.
    if (queued || !rowsMatchEdit())
        rebuildComponents();
    else
        resized();

    prunePianoRollWindows();
    repaint();

    // A track added or removed before this update ran may already be in rowsBefore, so comparing
    // rows alone could miss it; tracksMoved carries that news here.
    if (queued || std::exchange (tracksMoved, false) || rowTracks() != rowsBefore)
        zell::callSlot (onTracksChanged);
}

//==============================================================================
namespace
{
/** Whether a tree lies in one of the clips the rows show: their components repaint themselves for it. */
bool isInRowClip (juce::ValueTree tree)
{
    // The tree itself is tested first, then its parents up to the edit, so both a clip's own
    // property and something nested deep inside the clip give true.
    for (; tree.isValid() && !tree.hasType (engine::IDs::EDIT); tree = tree.getParent())
        if (tree.hasType (engine::IDs::AUDIOCLIP) || tree.hasType (engine::IDs::MIDICLIP))
            return true;

    return false;
}
} // namespace

void TimelinePanel::notePanelContentChange (const juce::ValueTree& tree)
{
    // The transport's position and loop are followed by the timer itself.
    if (!tree.hasType (engine::IDs::TRANSPORT) && !isInRowClip (tree))
        panelContentChanged.store (true);
}

void TimelinePanel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Tested before the clip filter below, because a moved or resized clip needs a new layout even
    // though its content change is left to its component.
    if (property == engine::IDs::start || property == engine::IDs::length || property == engine::IDs::offset)
        layoutPending.store (true);

    notePanelContentChange (tree);
}

void TimelinePanel::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    notePanelContentChange (parent);
}

namespace
{
// Looks at the tree's own type and not at its parents, so a plugin or clip inside a track is not
// taken for a track.
bool isTrackTree (const juce::ValueTree& tree)
{
    using namespace engine::IDs;

    for (const auto& type :
         {TRACK, FOLDERTRACK, AUTOMATIONTRACK, MARKERTRACK, TEMPOTRACK, CHORDTRACK, ARRANGERTRACK, MASTERTRACK})
        if (tree.hasType (type))
            return true;

    return false;
}
} // namespace

void TimelinePanel::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // The parent is tested, not the child: a clip added to a track marks the panel, while
    // something added inside a clip does not.
    notePanelContentChange (parent);

    if (isTrackTree (child))
    {
        tracksMoved = true;
        triggerAsyncUpdate();
    }

    oneCopyPluginsMoved (child, true);
}

void TimelinePanel::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    notePanelContentChange (parent);

    if (isTrackTree (child))
    {
        tracksMoved = true;
        triggerAsyncUpdate();
    }

    oneCopyPluginsMoved (child, false);
}

//==============================================================================
void TimelinePanel::oneCopyPluginsMoved (const juce::ValueTree& tree, bool added)
{
    if (edit == nullptr)
        return;

    // A track that is added or removed as one tree gives one callback for the track and none for
    // the plugins in it, so the tree is searched downwards until PLUGIN trees are met.
    if (!tree.hasType (engine::IDs::PLUGIN))
    {
        for (const auto& child : tree)
            oneCopyPluginsMoved (child, added);

        return;
    }

    auto plugin = edit->getPluginCache().getPluginFor (tree);

    if (plugin == nullptr || !engine::isOneCopyPlugin (*plugin))
        return;

    // After the change that caused it has finished: a moved track is removed and added again at once.
    juce::Component::SafePointer<TimelinePanel> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis, plugin, added]
        {
            if (safeThis != nullptr)
                safeThis->oneCopyPluginStep (*plugin, added);
        });
}

// Judges the plugin by where it is now, not where it was when the step was posted. A moved track
// posts a removal and an add; both run afterwards and find the plugin attached, so the removal
// does nothing and the add leaves processing on.
void TimelinePanel::oneCopyPluginStep (engine::Plugin& plugin, bool added)
{
    // The panel may show another edit by the time the message arrives; a plugin of the earlier one
    // is left alone.
    if (edit == nullptr || &plugin.edit != edit)
        return;

    const auto attached = plugin.state.getRoot().hasType (engine::IDs::EDIT);

    // "process" is written past the undo manager: a write through it after an undo would be a new action and wipe
    // the redo history.
    if (added && attached)
    {
        plugin.state.setProperty (engine::IDs::process, true, nullptr);
    }
    else if (!added && !attached && plugin.isProcessingEnabled())
    {
        // The state goes into the tree while the plugin is still enabled, so a tree put back by
        // undo carries its latest settings.
        plugin.flushPluginStateToValueTree();
        zell::callSlot (onClosePluginWindow, plugin);
        plugin.state.setProperty (engine::IDs::process, false, nullptr);
        engine.getPluginDeleter().drain();
    }
}

//==============================================================================
void TimelinePanel::postTrackFocusZoom (engine::Clip& clip)
{
    // The counted pointer keeps the clip alive until the message runs, but the clip may have left
    // its track by then, hence the second check.
    juce::Component::SafePointer<TimelinePanel> safeThis (this);
    engine::Clip::Ptr held (&clip);
    juce::MessageManager::callAsync (
        [safeThis, held]
        {
            if (safeThis != nullptr && safeThis->edit != nullptr && zell::isClipOnAudioTrack (*safeThis->edit, *held))
                safeThis->enterTrackFocusZoom (*held);
        });
}
