#pragma once

#include "riffmill/engine/RenderSupport.h"
#include "riffmill/model/Song.h"

#include <vector>

/*  The Natural piano player: replays a finished piano lane the way a pianist would, with a pickup or a walk into
    the next phrase, the next chord pushed in early at the end of a section pass, one held bar per pass, new top
    notes when a section repeats, a busier chorus, chords spread from the bottom up, figure notes a little louder,
    and the sustain pedal. Depends only on the song, never on chance; message thread. */

namespace riffmill
{
/** Reworks the piano lane's events (marks are figure flags: 1 figure note, 0 chord note) for the timeline and
    appends the sustain-pedal changes (127 down, 0 up) to the pedal list. Nothing happens when the lane or the
    timeline is empty. */
void applyNaturalPiano (LaneEvents& pianoEvents, std::vector<TimedValue>& pedal, const ChordTimeline& timeline,
                        const Song& song);
} // namespace riffmill
