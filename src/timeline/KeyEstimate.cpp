/*
 * Estimates the key of a set of notes and compares a sketch's key with the song's. estimateKey
 * sums note lengths per pitch class, ranks the 24 keys with keyCorrelation, then lets the bass
 * notes and the thirds overrule a narrow lead. keyNotesOfMidiFile supplies notes in beats, the
 * unit its weights, windows and limits are measured in. compareSketchKeyWithSongKey stands apart
 * from these: it works on a key name and the edit's first key setting, not on notes.
 */
#include "timeline/KeyEstimate.h"

#include "engine/model/Edit.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include "riffmill/ui/BandSendToProject.h"
#include "timeline/KeyNames.h"
#include "timeline/TimelineDrawing.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
int relativeRoot (int root, bool minor)
{
    // A minor (9) gives C (0), and C major (0) gives A (9).
    return zell::foldPitchClass (root + (minor ? 3 : 9));
}

/** The key's entry in the ranked list; a copy with score 0 when it is not there. */
zell::KeyCandidate findRanked (const std::vector<zell::KeyCandidate>& ranked, int root, bool minor)
{
    const zell::KeyCandidate wanted{zell::foldPitchClass (root), minor, 0.0};

    for (const auto& candidate : ranked)
        if (candidate.isSameKey (wanted))
            return candidate;

    return wanted;
}

/** The pitch class of the lowest note starting within [from, to], if any. */
std::optional<int> lowestPitchClassStartingIn (const std::vector<zell::KeyNote>& notes, double from, double to)
{
    std::optional<int> lowest;

    for (const auto& note : notes)
        if (note.end > note.start && note.start >= from && note.start <= to && (!lowest || note.pitch < *lowest))
            lowest = note.pitch;

    if (!lowest)
        return std::nullopt;

    return zell::foldPitchClass (*lowest);
}
} // namespace

const zell::PitchClassWeights& zell::majorKeyProfile()
{
    static const PitchClassWeights profile{6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
    return profile;
}

const zell::PitchClassWeights& zell::minorKeyProfile()
{
    static const PitchClassWeights profile{6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};
    return profile;
}

double zell::keyCorrelation (const PitchClassWeights& histogram, const PitchClassWeights& profile, int root)
{
    double profileMean = 0.0, histogramMean = 0.0;

    for (int k = 0; k < 12; ++k)
    {
        profileMean += profile[(size_t)k];
        // For root 7, profile value 0 meets bin 7 and value 5 wraps round to bin 0.
        histogramMean += histogram[(size_t)foldPitchClass (root + k)];
    }

    profileMean /= 12.0;
    histogramMean /= 12.0;
    double product = 0.0, profileSquares = 0.0, histogramSquares = 0.0;

    for (int k = 0; k < 12; ++k)
    {
        const auto p = profile[(size_t)k] - profileMean;
        const auto h = histogram[(size_t)foldPitchClass (root + k)] - histogramMean;
        product += p * h;
        profileSquares += p * p;
        histogramSquares += h * h;
    }

    // A histogram with the same weight in every bin has no variance, and the division below would
    // be 0 by 0.
    if (profileSquares <= 0.0 || histogramSquares <= 0.0)
        return 0.0;

    return product / std::sqrt (profileSquares * histogramSquares);
}

zell::KeyEstimate zell::estimateKey (const std::vector<KeyNote>& notes)
{
    PitchClassWeights histogram{};
    int counted = 0;
    double earliest = 0.0, latest = 0.0;

    for (const auto& note : notes)
    {
        if (!(note.end > note.start))
            continue;

        // The cap keeps a long drone from drowning the other notes: 16 beats held weigh no more
        // than 4.
        histogram[(size_t)foldPitchClass (note.pitch)] += std::min (note.end - note.start, 4.0);
        // The first counted note sets both limits, since starting from 0 would stretch the span of
        // notes that begin later.
        earliest = counted == 0 ? note.start : std::min (earliest, note.start);
        latest = counted == 0 ? note.start : std::max (latest, note.start);
        ++counted;
    }

    double total = 0.0;

    for (auto weight : histogram)
        total += weight;

    if (counted == 0 || total <= 0.0)
        return {};

    KeyEstimate result;
    result.noteCount = counted;
    result.span = std::max (0.0, latest - earliest);

    for (int root = 0; root < 12; ++root)
    {
        result.ranked.push_back ({root, false, keyCorrelation (histogram, majorKeyProfile(), root)});
        result.ranked.push_back ({root, true, keyCorrelation (histogram, minorKeyProfile(), root)});
    }

    // Stable, so equal scores keep the order they were added in: lower root first, major before
    // minor.
    std::stable_sort (result.ranked.begin(), result.ranked.end(),
                      [] (const KeyCandidate& a, const KeyCandidate& b) { return a.score > b.score; });

    // Both windows are measured on note starts: the first half beat, and the 4 beats up to the
    // last start. Each holds at least one counted note, the earliest or the latest.
    const auto openingBass = lowestPitchClassStartingIn (notes, earliest, earliest + 0.5);
    const auto closingBass = lowestPitchClassStartingIn (notes, latest - 4.0, latest);

    const auto best = result.ranked.front();
    std::vector<KeyCandidate> shortlist{best};

    // The keys built here carry no score, so each is looked up in the ranking. With the best at
    // 0.80, a related key at 0.70 joins the shortlist and one at 0.65 does not.
    for (const auto& related :
         {KeyCandidate{relativeRoot (best.root, best.minor), !best.minor},
          KeyCandidate{foldPitchClass (best.root + 7), best.minor},
          KeyCandidate{foldPitchClass (best.root + 5), best.minor}, KeyCandidate{best.root, !best.minor}})
        if (const auto ranked = findRanked (result.ranked, related.root, related.minor);
            ranked.score > best.score - 0.12)
            shortlist.push_back (ranked);

    const auto bonus = [&] (const KeyCandidate& key)
    {
        auto points = 0.0;

        // The closing bass weighs twice the opening one, and the third can only add a little.
        // Equal thirds favour neither mode.
        if (closingBass && *closingBass == key.root)
            points += 2.0;

        if (openingBass && *openingBass == key.root)
            points += 1.0;

        const auto minorThird = histogram[(size_t)foldPitchClass (key.root + 3)];
        const auto majorThird = histogram[(size_t)foldPitchClass (key.root + 4)];

        if (minorThird != majorThird && (minorThird > majorThird) == key.minor)
            points += 0.5;

        return points;
    };

    auto pick = best;
    auto bar = bonus (best);

    // C major opening on C, with more E than E flat, has 1.5 points. A minor closing on A, with
    // more C than C sharp, has 2.5, which beats 1.75 and takes over. On equal points the earlier
    // key stays, so the correlation decides.
    for (const auto& candidate : shortlist)
        if (const auto points = bonus (candidate); points > bar + 0.25)
        {
            pick = candidate;
            bar = points;
        }

    if (!pick.isSameKey (best))
    {
        const auto at = std::find_if (result.ranked.begin(), result.ranked.end(),
                                      [&] (const KeyCandidate& c) { return c.isSameKey (pick); });
        // Brings the pick to the front and keeps the others in order. From here on the first key
        // may score lower than the second.
        std::rotate (result.ranked.begin(), at, at + 1);
    }

    const auto& first = result.ranked.front();
    result.best = first;
    result.relative = findRanked (result.ranked, relativeRoot (first.root, first.minor), !first.minor);
    result.alternatives = {first, result.relative};

    // The relative may rank anywhere, so the third entry is the highest key not already listed.
    for (const auto& candidate : result.ranked)
        if (std::none_of (result.alternatives.begin(), result.alternatives.end(),
                          [&] (const KeyCandidate& listed) { return listed.isSameKey (candidate); }))
        {
            result.alternatives.push_back (candidate);
            break;
        }

    result.rough = result.noteCount < 12 || result.span < 8.0;
    // Judged on the chosen key's own score, even when another key correlates better.
    result.unsettled = result.best.score < 0.55;
    result.valid = true;
    return result;
}

std::vector<zell::KeyNote> zell::keyNotesOfMidiFile (const juce::MidiFile& file)
{
    const auto ticksPerQuarter = file.getTimeFormat();
    auto timed = file;

    // A format that is not positive has no ticks per quarter note, so the stamps are turned into
    // seconds first.
    if (ticksPerQuarter <= 0)
        timed.convertTimestampTicksToSeconds();

    // At 120 BPM a second holds two beats, so a stamp of 3 seconds becomes beat 6.
    const auto toBeats = [ticksPerQuarter] (double stamp)
    { return ticksPerQuarter > 0 ? stamp / ticksPerQuarter : stamp * 2.0; };
    std::vector<KeyNote> notes;

    for (int t = 0; t < timed.getNumTracks(); ++t)
    {
        juce::MidiMessageSequence track (*timed.getTrack (t));
        track.updateMatchedPairs();

        for (auto* event : track)
            if (event->message.isNoteOn() && event->message.getChannel() != 10)
            {
                const auto start = toBeats (event->message.getTimeStamp());
                // A note without a note-off gets no length, so estimateKey passes over it.
                const auto end =
                    event->noteOffObject != nullptr ? toBeats (event->noteOffObject->message.getTimeStamp()) : start;
                notes.push_back ({start, end, event->message.getNoteNumber()});
            }
    }

    return notes;
}

zell::SketchKeyCheck zell::compareSketchKeyWithSongKey (const engine::Edit& edit, const juce::String& sketchKeyName,
                                                        bool sketchMinor)
{
    SketchKeyCheck check;
    const auto& keys = edit.pitchSequence;
    const auto sketchRoot = semitoneOfKeyName (sketchKeyName);

    // A negative root means the sketch's key name was not recognised.
    if (keys.getNumPitches() == 0 || sketchRoot < 0 || !isSongKeySet (keys))
        return check;

    const auto& songKey = *keys.getPitch (0);
    const auto songRoot = songKey.getKey();
    const auto songMinor = isMinorKey (songKey);

    if (songRoot == sketchRoot && songMinor == sketchMinor)
        return check;

    const auto trimmed = sketchKeyName.trim();
    check.differs = true;
    check.sketchRoot = sketchRoot;
    check.sketchMinor = sketchMinor;
    // F and names with a flat sign, such as Bb, are spelled with flats, the rest with sharps.
    check.sketchSharps = !(trimmed == "F" || (trimmed.length() > 1 && trimmed[1] == 'b'));
    check.sameMode = songMinor == sketchMinor;
    // From A (9) to C (0) is -9, folded to +3. Keys that share a root but not a mode still differ,
    // with a shift of 0, so sameMode has to be read along with it.
    check.shift = foldSemitoneShift (sketchRoot - songRoot);
    check.songKeyName = keyLabel (songRoot, songMinor, songKey.isSharp());
    check.sketchKeyName = keyLabel (sketchRoot, sketchMinor, check.sketchSharps);
    collectOtherMidiParts (edit, check);
    return check;
}
