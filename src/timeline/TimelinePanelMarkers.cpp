/*
 * Handles marker names and marker clicks, splits clips at the edges of the time selection, and
 * turns key presses into panel commands. The naming window answers later through a callback, which
 * first checks that the panel and its edit are still the same. A split changes the clips in the
 * model and then rebuilds the components that show them. Key presses are resolved to a command
 * elsewhere, and the switch here passes them to the panel's own methods.
 */
#include "timeline/TimelinePanel.h"

#include "app/FocusDialogField.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MarkerManager.h"
#include "engine/playback/TransportControl.h"
#include "timeline/TimeRangeOps.h"
#include "timeline/TimelineKeys.h"

namespace
{
constexpr int rulerBottom = zell::TimelineGeometry::rulerHeight - 1; // the last pixel row of the ruler
// In seconds, so a selection below one millisecond is too short to split at.
constexpr double shortestRegion = 0.001;
} // namespace

//==============================================================================
void TimelinePanel::renameMarker (engine::MarkerClip& marker)
{
    // Created on the heap because this method returns while the window is still open; the callback
    // below takes ownership.
    auto* window = new juce::AlertWindow ("Name marker", "Marker name:", juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", marker.getName(), {});
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    zell_focusDialogField (*window, "name");
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<TimelinePanel> safeThis (this);
    // Keeps the marker alive until the answer comes, even if it is deleted from the edit in the
    // meantime.
    engine::Clip::Ptr held (&marker);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeThis, window, held] (int result)
                                 {
                                     // Deletes the window on every path through the callback. The
                                     // false passed at the end stops JUCE from deleting it as
                                     // well.
                                     std::unique_ptr<juce::AlertWindow> owned (window);

                                     // A project closed while the window was open took the marker's edit with it.
                                     if (safeThis == nullptr || safeThis->edit != &held->edit)
                                         return;

                                     // Cancel and Escape give 0 and leave the name alone.
                                     if (result == 1)
                                         held->setName (owned->getTextEditorContents ("name"));

                                     safeThis->repaint();
                                 }),
                             false);

    // Once more when the window is on screen: a window manager may take the focus while it maps the window.
    juce::MessageManager::callAsync (
        [shown = juce::Component::SafePointer<juce::AlertWindow> (window)]
        {
            // The window may have been closed before this message is handled.
            if (shown != nullptr)
                zell_focusDialogField (*shown, "name");
        });
}

engine::MarkerClip* TimelinePanel::markerAt (juce::Point<int> p) const
{
    // Flags start 14 pixels down, which leaves the strip above them free for other clicks.
    if (edit == nullptr || p.y < 14 || p.y > zell::TimelineGeometry::rulerHeight)
        return nullptr;

    const auto geometry = getGeometry();

    for (auto* marker : edit->getMarkerManager().getMarkers())
    {
        const auto x = geometry.timeToX (marker->getStart());
        const auto name = marker->getName();
        // The name's width is estimated at 9 pixels a letter and capped at 150, the room
        // paintMarkerFlags() gives it. Five letters give 47, so clicks count from x - 4 to x + 71;
        // without a name they end at x + 24.
        const auto label = name.isEmpty() ? 0 : juce::jmin (150, 9 * name.length()) + 2;

        // Where flags overlap, the first match in the manager's list wins.
        if (p.x >= x - 4 && p.x <= x + label + 24)
            return marker;
    }

    return nullptr;
}

//==============================================================================
void TimelinePanel::splitAtSelectionEdges (bool atStart, bool atEnd)
{
    if (!timeRegionExists || edit == nullptr || (!atStart && !atEnd))
        return;

    const auto lo = juce::jmin (timeRegionStart, timeRegionEnd), hi = juce::jmax (timeRegionStart, timeRegionEnd);

    // Too short to be meant as a selection, so it is dropped and no undo step is begun.
    if (hi - lo < shortestRegion)
    {
        timeRegionExists = false;
        repaint();
        return;
    }

    // Begun once before the loops, so splits at both edges and on several tracks are undone
    // together.
    edit->getUndoManager().beginNewTransaction ("Split at selection edges");

    juce::Array<double> times;

    if (atStart)
        times.add (lo);

    if (atEnd)
        times.add (hi);

    // With no track selected, the split applies to all timeline tracks.
    const auto tracks = selectedTracks.isEmpty() ? zell::getTimelineTracks (*edit) : selectedTracks;

    // The clips are read again for each edge, so a clip can be cut twice. One from 0 to 10 with a
    // selection from 3 to 7 becomes 0 to 3 and 3 to 10, and the second pass cuts the latter at 7.
    for (const auto u : times)
    {
        for (auto* track : tracks)
        {
            // Clips that only touch the edge stay whole.
            juce::Array<engine::Clip::Ptr> crossing;

            // Collected first and split afterwards, because a split adds clips to the list being
            // walked.
            for (auto* clip : track->getClips())
                if (const auto span = clip->getPosition().time; span.start < u - 1.0e-6 && span.end > u + 1.0e-6)
                    crossing.add (clip);

            for (auto& clip : crossing)
                zell::splitClipKeepingBeatOffset (*clip, u);
        }
    }

    // Cleared before the rebuild, since the clips that were selected may now be only part of what
    // they were.
    selection.clearClips();
    rebuildComponents();
    repaint();
}

void TimelinePanel::wireSplitAtSelectionEdges (ClipComponent& component)
{
    // Asked when the component needs it, not now, so the answer follows the current selection.
    // These callbacks hold a plain pointer to the panel and must not run after it is gone.
    component.hasRangeSelection = [this] { return timeRegionExists; };
    component.onSplitAtBothEdges = [this] { splitAtSelectionEdges (true, true); };
    component.onSplitAtLeftEdge = [this] { splitAtSelectionEdges (true, false); };
    component.onSplitAtRightEdge = [this] { splitAtSelectionEdges (false, true); };
}

//==============================================================================
bool TimelinePanel::keyPressed (const juce::KeyPress& key)
{
    using Command = zell::TimelineKeyCommand;
    const auto command =
        zell::timelineKeyCommand (key, {!getSelectedChordClips().isEmpty(), timeRegionExists, chordClipboard.empty()});

    // There is no default case: a command added to the enum but not here would use up its key and
    // do nothing.
    switch (command)
    {
    case Command::none:
        // Every other key reaches the main window's shortcuts.
        return false;
    case Command::deleteChords:
        deleteSelectedChords();
        break;
    case Command::deleteRegion:
        deleteRegion();
        break;
    case Command::deleteClips:
        deleteSelectedClips();
        break;
    case Command::split:
        splitSelectedClips();
        break;
    case Command::glue:
        glueSelectedClips();
        break;
    case Command::addMarker:
        addMarkerAtPlayhead();
        break;
    case Command::previousMarker:
    case Command::nextMarker:
        jumpToMarker (command == Command::nextMarker);
        break;
    case Command::copyClips:
        copySelectedClips();
        break;
    case Command::copyChords:
        copySelectedChords();
        break;
    case Command::pasteClips:
        // Without an edit nothing is pasted, but the key still counts as handled.
        if (edit != nullptr)
            pasteClipsAt (edit->getTransport().getPosition());
        break;
    case Command::pasteChords:
        pasteChordsAtPlayhead();
        break;
    case Command::duplicate:
        duplicateSelectedClips();
        break;
    case Command::transposeUp:
    case Command::transposeDown:
        transposeMidi (command == Command::transposeUp ? 1 : -1, false);
        break;
    }

    // Reached by every command, even one that found nothing to act on, so its key doesn't go on to
    // the main window.
    return true;
}
