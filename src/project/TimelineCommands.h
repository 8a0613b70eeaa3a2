#pragma once

#include <functional>

/** The timeline's editing commands that the Edit menu and the main window's keys reach. The main window holds one
    and fills it from the timeline once the timeline has the commands; until then each stays empty and does
    nothing. Message thread. */
struct TimelineCommands
{
    std::function<void()> copySelectedClips;
    std::function<void()> deleteSelectedClips;
    std::function<void (double seconds)> pasteClipsAt;
    std::function<void()> duplicateSelectedClips;
    std::function<void()> splitSelectedClips;
    std::function<void()> glueSelectedClips;
    std::function<void()> deleteRegion;
    std::function<void()> rippleDeleteRegion;
    std::function<void (double seconds)> showInsertBarsDialog; // negative: at the playhead
    std::function<void (int kind, double presetSeconds)>
        runSectionCommand; // kind 0 copy, 1 move, 2 duplicate, 3 delete
    std::function<void (double secondsAgo)> tapTempo;
    std::function<void (bool forward)> jumpToMarker;
    std::function<void()> toggleZoomToFit;
    std::function<void()> exportSongAsMidiFile;

    /** Whether a region is marked on the ruler; none while empty. */
    std::function<bool()> hasMarkedRegion;
};
