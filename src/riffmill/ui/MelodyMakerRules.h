#pragma once

#include "riffmill/model/Song.h"

/*  What the melody maker does to a song: its sections' melodies written at a take, cleared, and described. A
    section index of -1 means the whole song. Message thread. */

namespace riffmill
{
/** Index -1: whether any section has melody notes; a section: whether it has; false beyond the sections. */
bool melodyWritten (const Song& song, int sectionIndex);

/** Index -1: the whole-song take; a section: its take; 1 beyond the sections; at least 1 in every case. */
int melodyTakeOf (const Song& song, int sectionIndex);

/** Writes the melody at a take (below 1 counts as 1): for -1 every section and the whole-song take, else that
    section alone; every melody comes from the song as it was before the write. An index beyond the sections
    writes nothing. */
void writeMelodyTake (Song& song, int sectionIndex, int take);

/** Empties the melody notes and signature of every section (-1) or of one; the takes stay, so writing again
    brings the take back. False, changing nothing, when there was no melody there. */
bool clearMelodyAt (Song& song, int sectionIndex);

/** The melody maker's info box: a note when the Melody lane is silent, then one line per section with its notes,
    take and whether its chords changed since; a hint when the song has no sections. */
juce::String melodyInfoText (const Song& song);
} // namespace riffmill
