#pragma once

#include "riffmill/engine/GeneralMidiTables.h"
#include "riffmill/model/Song.h"

namespace benchsupport
{
/** A 64-bar song: eight sections of eight chords (intro, verses, choruses, bridge, outro), the Natural player, an
    ending and a lead-in fill. */
inline riffmill::Song sixtyFourBarSong()
{
    riffmill::Song song;
    song.player = 1;
    song.endingStyle = "classic";
    song.songLanePatterns.fillIn = "tomRoll";
    const char* names[] = {"Intro", "Verse", "Chorus", "Verse 2", "Chorus 2", "Bridge", "Chorus 3", "Outro"};

    for (int s = 0; s < 8; ++s)
    {
        riffmill::Section section;
        section.id = names[s];

        for (int c = 0; c < 8; ++c)
        {
            riffmill::Chord chord;
            chord.note = riffmill::noteNameList()[(s * 5 + c * 7) % 12];
            chord.quality = c % 2 == 0 ? "maj" : "min7";
            section.chords.add (chord);
        }

        song.sections.add (section);
    }

    return song;
}
} // namespace benchsupport
