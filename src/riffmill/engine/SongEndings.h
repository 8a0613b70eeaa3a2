#pragma once

#include "riffmill/engine/RenderSupport.h"

/*  The ending a render adds after the song's last chord: a short "button" stab, the "classic" three hits and a
    long chord, a "fade" that plays the last chord twice more while the band's volume falls away, or a held chord
    ("hold", and any word it does not know). It works on the six band lanes by name; a missing lane gets nothing.
    Message thread (the fade runs the generators, which read the user pattern registries). */

namespace riffmill
{
/** The bars an ending word (endingWord, Song.h) adds: 0 for no ending (isNoEnding), 1 for "button", 2 for every
    other word. A fade lasts two repeats of the last chord, which are two bars only when that chord fills a bar;
    endingTicks gives every ending's true length. */
int endingBarsFor (const juce::String& word);

/** The beats of one ending bar after the slot: a whole bar of its meter, so that a 12/8 song (whose slots are
    half-bar pieces of 3 beats) ends with whole 12/8 bars like every other meter. */
inline int endingBarBeats (const ChordSlot& lastSlot)
{
    return juce::jmax (1, lastSlot.meterBeats);
}

/** The ticks the song's ending lasts after the timeline's end: 0 without an ending or timeline; for a fade the two
    repeats of the last chord it plays; otherwise its endingBarsFor bars of endingBarBeats beats. The bed's length,
    its ending chord, the fade's volume steps and the end of the feature tracks all follow it. */
double endingTicks (const ChordTimeline& timeline, const Song& song);

/** Appends the song's ending to the band lanes after the timeline's end and returns its length in bars of the last
    slot's meter (endingTicks over endingBarBeats). The timeline must be the one the lanes were generated from; an
    empty timeline gets no ending. */
double addSongEnding (RenderTracks& lanes, const ChordTimeline& timeline, const ResolvedStyle& style, const Song& song);
} // namespace riffmill
