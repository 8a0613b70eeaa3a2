#pragma once

#include "riffmill/engine/ChordTimeline.h"

#include <array>
#include <vector>

/*  Chord shapes on a six-string guitar in standard tuning: an exhaustive search over ten fret windows for the
    fingering a guitarist would use, and the guitar voicing of a timeline chord built on it. Pure functions;
    message thread. */

namespace riffmill
{
/** Open-string MIDI notes of standard tuning, low string (0) to high string (5). */
inline constexpr std::array<int, 6> guitarOpenStrings{40, 45, 50, 55, 59, 64};

/** The sounding MIDI notes, ascending, of the best fingering of a chord: root is a pitch class 0..11, intervals are
    semitones above it (may exceed 11), bass is the pitch class that must sound lowest. Empty when no fingering
    passes the playability rules. */
std::vector<int> guitarShape (int root, const std::vector<int>& intervals, int bass);

/** The best fingering itself: six entries, -1 muted, 0 open, otherwise the fret; all -1 when none was found. */
std::array<int, 6> guitarFingering (int root, const std::vector<int>& intervals, int bass);

/** While one lives on a thread, guitarFingering on that thread remembers each chord it has fingered, so a render
    that meets the same chord and capo again skips the search. Made on the stack around one render; an inner one
    leaves the outer in charge. Owning thread only. */
class GuitarShapeMemo
{
public:
    GuitarShapeMemo();
    ~GuitarShapeMemo();

    GuitarShapeMemo (const GuitarShapeMemo&) = delete;
    GuitarShapeMemo& operator= (const GuitarShapeMemo&) = delete;

    /** The memo in charge on this thread, or nullptr. */
    static GuitarShapeMemo* current() noexcept;

    /** The remembered fingering of a chord (pitch classes as guitarFingering takes them), or nullptr. */
    const std::array<int, 6>* find (int root, const std::vector<int>& intervals, int bass) const noexcept;

    void remember (int root, const std::vector<int>& intervals, int bass, const std::array<int, 6>& fingering);

private:
    struct Entry
    {
        int root = 0, bass = 0;
        std::vector<int> intervals;
        std::array<int, 6> fingering{};
    };

    std::vector<Entry> entries;
    bool inCharge = false;
};

/** The guitar notes of a timeline chord. */
struct GuitarVoicing
{
    std::vector<int> notes;  ///< ascending MIDI notes at sounding pitch
    bool shapeFound = false; ///< false: the search found nothing and the plain fallback voicing is used
};

/** The guitar voicing of a timeline chord: the chord is fingered as written for the capo position (capo 0..11,
    clamped) and sounds at pitch. When no shape fits, the chord's notes stacked from root + 48 plus root + 60, with
    a slash bass put below them. */
GuitarVoicing guitarVoicing (const ChordSlot& slot, bool fullVoicings, int capo);

/** The alternate bass note the picking figures answer the bass with, for a voicing made by guitarVoicing with the
    same slot, flag and capo. */
int guitarAlternateBass (const ChordSlot& slot, const GuitarVoicing& voicing, bool fullVoicings, int capo);
} // namespace riffmill
