#pragma once

#include "riffmill/engine/RenderSupport.h"

/*  The ending a render adds after the song's last chord: a short "button" stab, the "classic" three hits and a
    long chord, a "fade" that plays the last chord twice more while the band's volume falls away, or a held chord
    ("hold", and any word it does not know). It works on the six band lanes by name; a missing lane gets nothing.
    Message thread (the fade runs the generators, which read the user pattern registries). */

namespace riffmill
{
/** The song's ending word: endingStyle trimmed, or "hold" when that is empty and addEnding is set. */
juce::String endingWord (const Song& song);

/** The bars an ending word adds: 0 for "" and "none", 1 for "button", 2 for every other word. */
int endingBarsFor (const juce::String& word);

/** The beats of one ending bar after the slot: a whole bar of its meter, so that a 12/8 song (whose slots are
    half-bar pieces of 3 beats) ends with whole 12/8 bars like every other meter. */
inline int endingBarBeats (const ChordSlot& lastSlot)
{
    return juce::jmax (1, lastSlot.meterBeats);
}

/** Appends the song's ending to the band lanes after the timeline's end and returns its length in bars. The
    timeline must be the one the lanes were generated from; an empty timeline gets no ending. */
int addSongEnding (RenderTracks& lanes, const ChordTimeline& timeline, const ResolvedStyle& style, const Song& song);
} // namespace riffmill
