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

/** Whether the Edit menu's item (ids 3 to 16) has the commands it runs; other ids are not the timeline's. */
inline bool hasEditMenuCommand (const TimelineCommands& commands, int id)
{
    switch (id)
    {
    case 3:
        return commands.copySelectedClips && commands.deleteSelectedClips;
    case 4:
        return (bool)commands.copySelectedClips;
    case 5:
        return (bool)commands.pasteClipsAt;
    case 6:
        return (bool)commands.duplicateSelectedClips;
    case 7:
        return (bool)commands.deleteSelectedClips;
    case 8:
        return (bool)commands.splitSelectedClips;
    case 9:
        return (bool)commands.glueSelectedClips;
    case 10:
        return (bool)commands.deleteRegion;
    case 11:
        return (bool)commands.rippleDeleteRegion;
    case 12:
        return (bool)commands.showInsertBarsDialog;
    case 13:
    case 14:
    case 15:
    case 16:
        return (bool)commands.runSectionCommand;
    default:
        return true;
    }
}
