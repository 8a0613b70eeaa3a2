#pragma once

/*  The arrangement engine's answers to the song reader's pattern questions (riffmill/model/SongPatternLookups.h),
    read from the user pattern registries and the built-in melody motifs. */

namespace riffmill
{
/** Makes the song reader ask the user pattern registries and the melody maker's motifs. Called once when the
    program starts, before any song is read. Message thread. */
void installSongPatternLookups();
} // namespace riffmill
