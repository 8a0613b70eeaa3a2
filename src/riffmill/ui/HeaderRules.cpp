/*
 * Maps a lane number or a box item to the song field, channel, id or text behind it, and applies
 * meter and key choices to a song. Lane lookups go through clampLane except laneProgramOf and
 * laneEditItemIdOf, which handle odd lanes in their own way. The lookups that return references
 * point into the caller's song or patterns, so writing through them edits that object.
 * lanePatternIdList gathers the ids that lanePatternText turns into words.
 */
#include "riffmill/ui/HeaderRules.h"

#include "app/PrettifyName.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/model/ChordNames.h"

namespace riffmill
{
namespace
{
constexpr int laneCount = 6;

int clampLane (int lane)
{
    return juce::jlimit (0, laneCount - 1, lane);
}

template <typename SongType, typename Member>
auto& laneField (SongType& song, int lane, Member pad, Member bass, Member piano, Member guitar, Member melody,
                 Member drums)
{
    // The order of this array is the lane order: lane 3 picks guitar, lane -2 picks pad and lane 9
    // picks drums.
    const Member members[] = {pad, bass, piano, guitar, melody, drums};
    return song.*members[clampLane (lane)];
}
} // namespace

juce::String& lanePatternOf (LanePatterns& patterns, int lane)
{
    using M = juce::String LanePatterns::*;
    return laneField<LanePatterns, M> (patterns, lane, &LanePatterns::pad, &LanePatterns::bass, &LanePatterns::piano,
                                       &LanePatterns::guitar, &LanePatterns::melody, &LanePatterns::drums);
}

juce::String& lanePatternOf (Song& song, int lane)
{
    return lanePatternOf (song.songLanePatterns, lane);
}

const juce::String& lanePatternOf (const Song& song, int lane)
{
    // The cast only lets this overload share the lookup; the result goes out as const again.
    return lanePatternOf (const_cast<LanePatterns&> (song.songLanePatterns), lane);
}

bool& laneMutedOf (Song& song, int lane)
{
    return laneField<Song, bool Song::*> (song, lane, &Song::mutePad, &Song::muteBass, &Song::mutePiano,
                                          &Song::muteGuitar, &Song::muteMelody, &Song::muteDrums);
}

bool laneMutedOf (const Song& song, int lane)
{
    return laneMutedOf (const_cast<Song&> (song), lane);
}

int& laneProgramOf (Song& song, int lane)
{
    // Not clamped: drums, and a lane such as -1 or 9, fall to the guitar's program through the
    // default case.
    switch (lane)
    {
    case 0:
        return song.patchPad;
    case 1:
        return song.patchBass;
    case 2:
        return song.patchPiano;
    case 4:
        return song.patchMelody;
    default:
        return song.patchGuitar;
    }
}

bool& laneSoloOf (Song& song, int lane)
{
    return laneField<Song, bool Song::*> (song, lane, &Song::soloPad, &Song::soloBass, &Song::soloPiano,
                                          &Song::soloGuitar, &Song::soloMelody, &Song::soloDrums);
}

int& laneLevelOf (Song& song, int lane)
{
    return laneField<Song, int Song::*> (song, lane, &Song::lvlPad, &Song::lvlBass, &Song::lvlPiano, &Song::lvlGuitar,
                                         &Song::lvlMelody, &Song::lvlDrums);
}

int laneChannelOf (int lane)
{
    const auto clamped = clampLane (lane);
    // Counted from 0, so 9 is General MIDI's percussion channel 10.
    return clamped == laneCount - 1 ? 9 : clamped;
}

juce::String laneEngineId (int lane)
{
    static const char* const ids[] = {"pad", "bass", "piano", "guitar", "melody", "drums"};
    return ids[clampLane (lane)];
}

juce::String laneEditItemIdOf (int lane)
{
    static const char* const ids[] = {
        "", "__editbass__", "__editpiano__", "__editguitar__", "__editmelody__", "__editdrums__"};
    // A lane outside the table gives an empty id here instead of the nearest lane's item.
    return juce::isPositiveAndBelow (lane, laneCount) ? juce::String (ids[lane]) : juce::String();
}

bool isLaneEditItem (const juce::String& id)
{
    if (id.isEmpty())
        return false;

    for (int lane = 1; lane < laneCount; ++lane)
        if (id == laneEditItemIdOf (lane))
            return true;

    return false;
}

juce::StringArray lanePatternIdList (int lane)
{
    juce::StringArray ids{"", "off"};
    ids.addArray (patternIdsForLane (laneEngineId (lane)));

    // Clamped like the ids above, so lane 9 gets the drums' patterns and also the drums' edit
    // item.
    if (const auto edit = laneEditItemIdOf (clampLane (lane)); edit.isNotEmpty())
        ids.add (edit);

    return ids;
}

juce::String lanePatternText (const juce::String& id)
{
    if (id.isEmpty())
        return "Auto (follow style)";
    if (id == "off")
        return "Off (mute)";
    // Must come before the isLaneEditItem test, which also matches this id and would give the
    // general wording.
    if (id == "__editmelody__")
        return "+ New / edit melodies...";
    if (isLaneEditItem (id))
        return "+ New / edit patterns...";

    return zell::prettifyName (id);
}

double swingForFeelItem (int item)
{
    switch (item)
    {
    case 2:
        return 0.0;
    case 3:
        return 0.33;
    case 4:
        return 0.55;
    case 5:
        return 0.8;
    default:
        // The default item and unknown ones give -1.0, which no other item uses, so it stays
        // distinct from the straight feel's 0.0.
        return -1.0;
    }
}

void applyMeterItem (Song& song, int item)
{
    struct Meter
    {
        int beats;
        bool compound, cutTime;
    };
    static constexpr Meter meters[] = {{4, false, false}, {3, false, false}, {2, false, false},
                                       {3, true, false},  {6, true, false},  {4, false, true}};

    // JUCE's check lets 0 through, so 0 is refused separately; otherwise item - 1 would index
    // before the table.
    if (!juce::isPositiveAndNotGreaterThan (item, (int)std::size (meters)) || item == 0)
        return;

    const auto& meter = meters[item - 1];
    song.beatsPerBar = meter.beats;
    song.compound = meter.compound;
    song.cutTime = meter.cutTime;
}

int melodyGridBeats (int beatsPerBar, bool compound)
{
    return compound && beatsPerBar == 6 ? 3 : beatsPerBar;
}

int keyShiftSemitones (int chosenIndex, int lastKeyIndex)
{
    // Going from index 9 to 2 is -7, which wraps to 5 semitones up.
    return pitchClassOf (chosenIndex - juce::jmax (lastKeyIndex, 0));
}

void transposeSectionChords (Section& section, int semitones)
{
    for (auto& chord : section.chords)
    {
        // The new name comes from noteNames, so even a shift of 0 can respell a root; index 11
        // moved up 2 wraps from 13 to 1.
        chord.note = noteNames[pitchClassOf (noteIndex (chord.note) + semitones)];

        // An empty bass means no slash chord and must stay empty, or the chord would gain a bass
        // note.
        if (chord.bass.isNotEmpty())
            chord.bass = noteNames[pitchClassOf (noteIndex (chord.bass) + semitones)];
    }
}
} // namespace riffmill
