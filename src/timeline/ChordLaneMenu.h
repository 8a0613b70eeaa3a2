#pragma once

#include "tracks/TrackHeaderMenu.h"

/** The chord lane's right-click menu as plain data. Any thread. */
namespace zell
{
/** What the menu is built from. */
struct ChordLaneMenuState
{
    bool onChord = false;       // opened on a chord rather than on empty lane
    int selectedCount = 0;      // chords selected (on a chord: after the click made it the selection)
    bool clickedSelected = false;
    int clipboardCount = 0;     // chords on the chord clipboard
    bool canConform = false;    // conforming the song's notes to the chords is built
};

enum ChordLaneMenuIds
{
    chordChangeId = 1,
    chordDeleteId = 2,
    chordsSendToRiffmillId = 3,
    chordsToMidiId = 4,
    chordsCopyAsTextId = 5,
    chordsDeleteSelectedId = 6,
    chordsConformId = 7,
    chordsPasteTextId = 8,
    chordsCopySelectedId = 9,
    chordsPasteAtPlayheadId = 10
};

/** Whether a menu opened on a chord is for the whole selection: two or more selected, the clicked one among them. */
bool chordLaneMenuIsForSelection (const ChordLaneMenuState&);

/** The menu's entries in order, with their ids and texts (the double blanks as they stand). */
HeaderMenu chordLaneMenu (const ChordLaneMenuState&);
} // namespace zell
