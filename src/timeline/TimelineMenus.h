#pragma once

#include "timeline/SongSections.h"
#include "tracks/TrackHeaderMenu.h"

#include <optional>

namespace engine
{
class Edit;
class TempoSetting;
class TimeSigSetting;
} // namespace engine

/** The timeline panel's own right-click menus as plain data: their ids, texts and which items are enabled. The
    panel shows them and carries the chosen id out (TimelinePanelMenus.cpp). Message thread only. */
namespace zell
{
/** Ids of the tempo lane's menus: on a tempo change, on a time signature, and on an empty spot. */
enum TempoLaneMenuIds
{
    changeTempoPointId = 1,
    deleteTempoPointId = 2,
    addTempoPointHereId = 3,
    addTimeSigHereId = 4
};

/** Ids of the key lane's menu on a key change. */
enum KeyMenuIds
{
    changeKeyId = 1,
    deleteKeyId = 2
};

/** Ids of a marker's menu; 3..6 are the section commands of the bars from the marker on. */
enum MarkerMenuIds
{
    renameMarkerId = 1,
    deleteMarkerId = 2,
    duplicateMarkerSectionId = 3,
    copyMarkerSectionId = 4,
    moveMarkerSectionId = 5,
    deleteMarkerSectionId = 6
};

/** Ids of the menu of the rows; 6..9 are the section commands of the section under the click, 10 the hint shown
    when there is none. */
enum TrackAreaMenuIds
{
    pasteHereId = 1,
    pasteAtPlayheadId = 2,
    trackAreaAddTrackId = 3,
    insertBarsHereId = 4,
    trackAreaAddTracksId = 5,
    duplicateSectionId = 6,
    copySectionId = 7,
    moveSectionId = 8,
    deleteSectionId = 9,
    sectionHintId = 10
};

/** A tempo change's menu; the song's first tempo cannot be deleted and says so. */
HeaderMenu tempoPointMenu (bool firstTempo);

/** A time signature's menu; the song's first one cannot be deleted and says so. */
HeaderMenu timeSigMenu (bool firstTimeSig);

/** The tempo lane's menu away from its points. */
HeaderMenu tempoLaneMenu();

/** A key change's menu; the song's first key change cannot be deleted. */
HeaderMenu keyChangeMenu (bool firstKey);

/** A marker's menu. */
HeaderMenu markerMenu();

/** The section a right click on the rows lies in: bars firstBar..endBar - 1 and its name (may be empty). */
struct SectionUnderClick
{
    int firstBar = 1, endBar = 2;
    juce::String name;
};

/** The rows' menu: pasting needs clips on the clipboard; the section commands need a section at the click, else a
    disabled hint says how to make one. */
HeaderMenu trackAreaMenu (bool clipboardHoldsClips, const std::optional<SectionUnderClick>&);

/** The section command of a marker menu or rows menu id, or none for the menu's other ids. */
std::optional<section::SectionAction> markerMenuSectionAction (int id);
std::optional<section::SectionAction> trackAreaSectionAction (int id);

/** Where a right click on the tempo lane lands: the tempo change whose 34-pixel box holds x in the upper half, the
    time signature whose box holds x in the lower half (the later one where boxes overlap), or -1 for none. */
struct TempoLaneHit
{
    int tempoIndex = -1, timeSigIndex = -1;
};
TempoLaneHit tempoLaneHitAt (const engine::Edit&, int x, bool upperHalf, const std::function<int (double)>& timeToX);
} // namespace zell
