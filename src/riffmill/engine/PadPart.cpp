/*
 * Walks the timeline once, keeping a running tick position, and turns each chord slot into note
 * on/off pairs for its voicing. The pad id is looked up per section, so the pattern can change
 * between slots; "off" silences even a punched chord, and otherwise a punch wins over the pattern.
 * Events come out slot by slot, not sorted by tick.
 */
#include "riffmill/engine/PadPart.h"

#include "riffmill/model/ChordNames.h"

#include <algorithm>
#include <cmath>

namespace riffmill
{
namespace
{
constexpr int padLane = 9;

void addNotes (LaneEvents& events, const std::vector<int>& pitches, double start, double end, int velocity)
{
    for (const int pitch : pitches)
    {
        events.push_back ({start, true, pitch, velocity});
        events.push_back ({end, false, pitch, 0});
    }
}
} // namespace

LaneEvents makePadPart (const ChordTimeline& timeline, const ResolvedStyle& style, bool fullVoicings)
{
    LaneEvents events;
    double sum = 0.0;

    for (const auto& slot : timeline)
    {
        // A broken length plays nothing rather than running time backwards.
        const int chordTicks = slotTicks (slot);
        const auto& id = style.forSection (slot.sectionId).pad;

        if (id != "off" && chordTicks > 0)
        {
            const auto voicing =
                padVoicing (noteIndex (slot.note), chordIntervals (slot.quality, fullVoicings), slot.inversion);
            const double u = slot.compound ? 720.0 : 480.0;
            const double slotEnd = sum + chordTicks;

            if (slot.punch != 0)
            {
                addChordNotes (events, voicing, sum, chordTicks, slot.punch, 92);
            }
            else if (id == "pulse")
            {
                // Stopping a tick short avoids a stray hit on the slot's end: with 1920 ticks and
                // u = 480, k runs 0 to 3.
                for (int k = 0; k * u < chordTicks - 1; ++k)
                {
                    const double offset = k * u;
                    const int step = (int)std::lround (offset / 120.0);
                    const double on = std::max (0.0, sum + offset + humanTiming (step, padLane, style.feel));
                    // The release stays within the slot, yet never precedes an onset that the
                    // timing shift has moved late.
                    const double off = std::max (on, std::min (slotEnd, on + 0.92 * u));
                    addNotes (events, voicing, on, off, humanVelocity (58, step, padLane, style.feel));
                }
            }
            else if (id == "swell")
            {
                for (int k = 0; 2 * k * u < chordTicks - 1; ++k)
                {
                    const double start = sum + 2 * k * u;
                    addNotes (events, voicing, start, std::min (slotEnd, start + 2 * u), 50);
                }
            }
            else
            {
                addNotes (events, voicing, sum, slotEnd, 64);
            }
        }

        // Silent slots advance the position too, so later chords keep their place.
        sum += chordTicks;
    }

    return events;
}
} // namespace riffmill
