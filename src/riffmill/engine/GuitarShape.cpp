#include "riffmill/engine/GuitarShape.h"

#include "riffmill/engine/GeneratorFunctions.h"
#include "riffmill/model/ChordNames.h"

#include <algorithm>

namespace riffmill
{
namespace
{
constexpr int windowCount = 10;
constexpr int stringCount = 6;

/** The search state of one chord: what may and must sound, and the best fingering seen so far. */
struct ShapeSearch
{
    int root = 0;
    int bass = 0;
    int thirdClass = 4;
    int fifthClass = -1;
    std::array<bool, 12> allowed{};
    std::vector<int> required;

    int window = 0;
    std::array<int, stringCount> frets{};
    double bestScore = -1.0e9;
    std::array<int, stringCount> best{-1, -1, -1, -1, -1, -1};

    ShapeSearch (int rootClass, const std::vector<int>& intervals, int bassClass)
        : root (pitchClassOf (rootClass))
        , bass (pitchClassOf (bassClass))
    {
        // The fifth may be left out of any chord; the ninth and eleventh of the big chords as well.
        const bool bigChord = intervals.size() >= 5;

        for (const int interval : intervals)
        {
            const int pitchClass = pitchClassOf (root + interval);
            allowed[(size_t)pitchClass] = true;

            const int degree = pitchClassOf (interval);

            if (degree == 7 || (bigChord && (degree == 2 || degree == 5)))
                continue;

            required.push_back (pitchClass);
        }

        allowed[(size_t)bass] = true;
        required.push_back (bass);

        thirdClass = pitchClassOf (root + (intervals.size() >= 2 ? intervals[1] : 4));

        if (intervals.size() >= 3)
            fifthClass = pitchClassOf (root + intervals[2]);
    }

    void run()
    {
        for (window = 0; window < windowCount; ++window)
            visit (0, -1, 0, 0, 0);
    }

    /** Depth-first over the strings; lastPitch is the highest sounding note so far (-1: none), which prunes
        fingerings that could never rise string by string. Branches that consider() would turn down whatever the
        higher strings do are cut here: the lowest note must be the bass, at least four strings must sound, and
        at most one string may be muted between sounding ones (mutedSince: muted strings since the last sounding
        one). The order of the fingerings left is unchanged, so ties still go to the first one. */
    void visit (int string, int lastPitch, int sounding, int mutedInside, int mutedSince)
    {
        if (string == stringCount)
        {
            consider();
            return;
        }

        if (sounding + stringCount - string < 4)
            return;

        frets[(size_t)string] = -1;
        visit (string + 1, lastPitch, sounding, mutedInside, sounding > 0 ? mutedSince + 1 : 0);

        if (mutedInside + mutedSince > 1)
        {
            frets[(size_t)string] = -1;
            return;
        }

        const int open = guitarOpenStrings[(size_t)string];
        const auto tryFret = [&] (int fret)
        {
            const int pitch = open + fret;
            const int pitchClass = pitchClassOf (pitch);

            if (!allowed[(size_t)pitchClass] || pitch <= lastPitch || (lastPitch < 0 && pitchClass != bass))
                return;

            frets[(size_t)string] = fret;
            visit (string + 1, pitch, sounding + 1, mutedInside + mutedSince, 0);
        };

        tryFret (0);

        for (int fret = std::max (1, window); fret <= window + 3; ++fret)
            tryFret (fret);

        frets[(size_t)string] = -1;
    }

    void consider()
    {
        std::array<int, 12> classCount{};
        int sounding = 0, lowest = -1, highest = -1, openCount = 0, frettedCount = 0;
        int lowFret = 1000, highFret = 0, lastPitch = -1;

        for (int s = 0; s < stringCount; ++s)
        {
            const int fret = frets[(size_t)s];

            if (fret < 0)
                continue;

            const int pitch = guitarOpenStrings[(size_t)s] + fret;

            if (pitch <= lastPitch)
                return;

            lastPitch = pitch;
            ++sounding;
            ++classCount[(size_t)pitchClassOf (pitch)];

            if (lowest < 0)
                lowest = s;

            highest = s;

            if (fret == 0)
            {
                ++openCount;
            }
            else
            {
                ++frettedCount;
                lowFret = std::min (lowFret, fret);
                highFret = std::max (highFret, fret);
            }
        }

        if (sounding < 4)
            return;

        if (pitchClassOf (guitarOpenStrings[(size_t)lowest] + frets[(size_t)lowest]) != bass)
            return;

        for (const int pitchClass : required)
            if (classCount[(size_t)pitchClass] == 0)
                return;

        int mutedInside = 0;

        for (int s = lowest; s <= highest; ++s)
            if (frets[(size_t)s] < 0)
                ++mutedInside;

        if (mutedInside > 1)
            return;

        if (frettedCount > 0 && highFret - lowFret > 3)
            return;

        if (frettedCount > 4 && !barreHolds (lowest, lowFret))
            return;

        double score = 3.0 * sounding;

        if (highFret <= 3)
            score += openCount;

        score -= 6.0 * mutedInside;
        score -= 0.6 * window;
        score -= 0.15 * highFret;

        if (frets[stringCount - 1] >= 0)
            score += 2.0;

        if (classCount[(size_t)root] >= 2)
            score += 1.0;

        if (classCount[(size_t)thirdClass] >= 2)
            score -= 0.5;

        if (fifthClass >= 0 && classCount[(size_t)fifthClass] > 0)
            score += 1.0;

        if (bass != root && classCount[(size_t)bass] >= 2)
            score -= 1.0;

        if (score > bestScore)
        {
            bestScore = score;
            best = frets;
        }
    }

    /** A barre lies flat across the strings at the lowest fret, starting on the bass string, with no open or
        muted string under it and at most three fingers left for the other frets. */
    bool barreHolds (int lowestSounding, int barreFret) const
    {
        int first = -1, last = -1, others = 0;

        for (int s = 0; s < stringCount; ++s)
        {
            const int fret = frets[(size_t)s];

            if (fret == barreFret)
            {
                if (first < 0)
                    first = s;

                last = s;
            }
            else if (fret > 0)
            {
                ++others;
            }
        }

        if (first != lowestSounding || others > 3)
            return false;

        for (int s = first; s <= last; ++s)
            if (frets[(size_t)s] <= 0)
                return false;

        return true;
    }
};
} // namespace

namespace
{
thread_local GuitarShapeMemo* memoInCharge = nullptr;
}

GuitarShapeMemo::GuitarShapeMemo()
    : inCharge (memoInCharge == nullptr)
{
    if (inCharge)
        memoInCharge = this;
}

GuitarShapeMemo::~GuitarShapeMemo()
{
    if (inCharge)
        memoInCharge = nullptr;
}

GuitarShapeMemo* GuitarShapeMemo::current() noexcept
{
    return memoInCharge;
}

const std::array<int, 6>* GuitarShapeMemo::find (int root, const std::vector<int>& intervals, int bass) const noexcept
{
    // A song has a handful of distinct chords: a short list beats a map.
    for (const auto& entry : entries)
        if (entry.root == root && entry.bass == bass && entry.intervals == intervals)
            return &entry.fingering;

    return nullptr;
}

void GuitarShapeMemo::remember (int root, const std::vector<int>& intervals, int bass,
                                const std::array<int, 6>& fingering)
{
    entries.push_back ({root, bass, intervals, fingering});
}

std::array<int, 6> guitarFingering (int root, const std::vector<int>& intervals, int bass)
{
    auto* memo = GuitarShapeMemo::current();
    root = pitchClassOf (root);
    bass = pitchClassOf (bass);

    if (memo != nullptr)
        if (const auto* known = memo->find (root, intervals, bass))
            return *known;

    ShapeSearch search (root, intervals, bass);
    search.run();

    if (memo != nullptr)
        memo->remember (root, intervals, bass, search.best);

    return search.best;
}

std::vector<int> guitarShape (int root, const std::vector<int>& intervals, int bass)
{
    const auto fingering = guitarFingering (root, intervals, bass);
    std::vector<int> notes;

    for (int s = 0; s < stringCount; ++s)
        if (fingering[(size_t)s] >= 0)
            notes.push_back (guitarOpenStrings[(size_t)s] + fingering[(size_t)s]);

    std::sort (notes.begin(), notes.end());
    return notes;
}

GuitarVoicing guitarVoicing (const ChordSlot& slot, bool fullVoicings, int capo)
{
    capo = juce::jlimit (0, 11, capo);

    const auto intervals = chordIntervals (slot.quality, fullVoicings);
    const int root = noteIndex (slot.note);
    const int slashBass = slot.slashBassPitch();
    const int bass = slashBass >= 0 ? slashBass : root;

    GuitarVoicing voicing;
    voicing.notes = guitarShape (pitchClassOf (root - capo), intervals, pitchClassOf (bass - capo));

    if (!voicing.notes.empty())
    {
        voicing.shapeFound = true;

        for (auto& note : voicing.notes)
            note += capo;

        return voicing;
    }

    // Nothing fits the fretboard: stack the chord tones plainly, at pitch, with the slash bass put beneath.
    for (const int interval : intervals)
        voicing.notes.push_back (root + 48 + interval);

    voicing.notes.push_back (root + 60);

    if (slashBass >= 0)
        voicing.notes.front() = bassBelow (root + 48, slot);

    return voicing;
}

int guitarAlternateBass (const ChordSlot& slot, const GuitarVoicing& voicing, bool fullVoicings, int capo)
{
    if (voicing.notes.empty())
        return 0;

    if (!voicing.shapeFound)
        return voicing.notes.front() + 7;

    capo = juce::jlimit (0, 11, capo);

    const int lowest = voicing.notes.front() - capo;

    if (lowest >= 45)
        return lowest - 5 + capo;

    const auto intervals = chordIntervals (slot.quality, fullVoicings);
    const int root = pitchClassOf (noteIndex (slot.note) - capo);
    const int fifthClass = pitchClassOf (root + (intervals.size() >= 3 ? intervals[2] : 7));
    const int thirdClass = pitchClassOf (root + (intervals.size() >= 2 ? intervals[1] : 4));

    // The second and third lowest strings carry the alternate bass: the fifth by choice, else the third.
    for (const int wanted : {fifthClass, thirdClass})
        for (size_t i = 1; i <= 2 && i < voicing.notes.size(); ++i)
            if (pitchClassOf (voicing.notes[i] - capo) == wanted)
                return voicing.notes[i];

    return lowest + 7 + capo;
}
} // namespace riffmill
