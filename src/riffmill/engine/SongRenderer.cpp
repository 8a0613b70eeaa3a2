/*
 * Turns a song into a finished bed in a fixed order. renderSong lays out the chord timeline,
 * resolves the style once and fills a shared set of lanes from the generators, and later steps
 * change those lanes in place. Section dynamics come before the ending, the ending's length sets
 * the end tick that bounds the feature tracks, and the lead-in comes last because it moves every
 * event already in the lanes. assembleBed then receives the lanes together with the pickup and the
 * ending's length.
 */
#include "riffmill/engine/SongRenderer.h"

#include "riffmill/engine/BassPart.h"
#include "riffmill/engine/DrumPart.h"
#include "riffmill/engine/GuitarPart.h"
#include "riffmill/engine/GuitarShape.h"
#include "riffmill/engine/MelodyPart.h"
#include "riffmill/engine/NaturalPiano.h"
#include "riffmill/engine/PadPart.h"
#include "riffmill/engine/PianoPart.h"
#include "riffmill/engine/PatternBlocks.h"
#include "riffmill/engine/SongEndings.h"
#include "riffmill/engine/UserPatternRegistry.h"
#include "riffmill/model/ChordNames.h"

#include <algorithm>
#include <cmath>

namespace riffmill
{
namespace
{
constexpr double ticksPerBeat = 480.0;
constexpr const char* bandLanes[] = {"pad", "bass", "piano", "guitar", "melody", "drums"};
// Indexed by pattern block slot, so it needs at least Song::numPatternBlockSlots entries.
constexpr int patternBlockChannels[] = {8, 11, 12, 13};

double totalTicks (const ChordTimeline& timeline)
{
    double ticks = 0.0;
    for (const auto& slot : timeline)
        ticks += slotTicks (slot);
    return ticks;
}

/** Leaves out the slots that would carry the song past maxRenderTicks. */
void limitLength (ChordTimeline& timeline)
{
    double ticks = 0.0;

    for (size_t i = 0; i < timeline.size(); ++i)
    {
        ticks += slotTicks (timeline[i]);

        // The slot that crosses the limit goes, along with everything after it, even a shorter
        // slot that would still fit. A slot that ends exactly on the limit stays.
        if (ticks > maxRenderTicks)
        {
            timeline.resize (i);
            return;
        }
    }
}

// The name may point into a temporary string that lives only until the call ends, so its text has
// to be taken over here.
void addLane (RenderTracks& lanes, const char* name, int channel, LaneEvents events, std::vector<TimedValue> programs,
              juce::String label)
{
    RenderTrack lane;
    lane.name = name;
    lane.events = std::move (events);
    lane.channel = channel;
    lane.programs = std::move (programs);
    lane.patternText = std::move (label);
    lanes.push_back (std::move (lane));
}

/** Louder choruses, softer verses: each note-on takes the role of the section it starts in. */
void applySectionDynamics (RenderTracks& lanes, const ChordTimeline& timeline)
{
    // One entry for each change of section, in tick order, so that roleOffsetAt can find the role
    // in force at a note's start.
    std::vector<TimedValue> roles;
    juce::String previous;
    double tick = 0.0;

    for (const auto& slot : timeline)
    {
        if (slot.sectionId != previous)
            roles.push_back ({tick, sectionRole (slot.sectionId)});

        previous = slot.sectionId;
        tick += slotTicks (slot);
    }

    // Only the band lanes are adjusted. The floor of 1 matters because a MIDI note-on with
    // velocity 0 means note-off.
    for (const char* name : bandLanes)
        if (auto* lane = findTrack (lanes, name))
            for (auto& event : lane->events)
                if (event.on)
                    event.velocity = juce::jlimit (1, 127, event.velocity + roleOffsetAt (roles, event.tick));
}

void addFeatureLanes (RenderTracks& lanes, const ChordTimeline& timeline, const Song& song, double end)
{
    for (int i = 0; i < Song::numFeatureTracks; ++i)
    {
        const auto& feature = song.features[i];

        if (feature.muted || feature.midi.getSize() == 0)
            continue;

        const double start = barStartTick (timeline, song, feature.startBar);
        LaneEvents placed;
        // Counts the sounding notes of each pitch, so that overlapping notes of one pitch each get
        // their own note-off.
        int open[128] = {};

        for (const auto& event : featureTrackEvents (song, feature))
        {
            const double t = start + event.tick;
            const int pitch = juce::jlimit (0, 127, event.note);

            if (event.on)
            {
                // Notes that start before the first chord or within the last tick are dropped.
                // Their note-offs then usually find a count of 0 and are skipped too. The half
                // tick of slack admits a start just below 0, which is moved to 0.
                if (t >= -0.5 && t < end - 1.0)
                {
                    placed.push_back ({juce::jmax (0.0, t), true, pitch, event.velocity, -1});
                    ++open[pitch];
                }
            }
            else if (open[pitch] > 0)
            {
                placed.push_back ({juce::jlimit (0.0, end, t), false, pitch, 0, -1});
                --open[pitch];
            }
        }

        // Notes still sounding when the song stops are closed at its end, so none is left hanging.
        for (int pitch = 0; pitch < 128; ++pitch)
            for (; open[pitch] > 0; --open[pitch])
                placed.push_back ({end, false, pitch, 0, -1});

        if (!placed.empty())
            addLane (lanes, ("Feature " + juce::String (i + 1)).toRawUTF8(), featureTrackChannel (i),
                     std::move (placed), {{0.0, juce::jlimit (0, 127, feature.patch)}}, "literal");
    }
}

void addPatternBlockLanes (RenderTracks& lanes, const ChordTimeline& timeline, const Song& song)
{
    const int count = juce::jmin (Song::numPatternBlockSlots, song.patternBlocks.size());

    for (int i = 0; i < count; ++i)
    {
        // Name and channel follow the slot, not the number of lanes added: with the first block
        // muted, the second is still "Pattern 2" on channel 11.
        const auto& block = song.patternBlocks.getReference (i);

        if (block.muted || block.midi.getSize() == 0)
            continue;

        auto notes = patternBlockEvents (block, timeline, noteIndex (song.key), song.mode == "minor", song.barOffset);

        if (!notes.empty())
            addLane (lanes, ("Pattern " + juce::String (i + 1)).toRawUTF8(), patternBlockChannels[i], std::move (notes),
                     {{0.0, juce::jlimit (0, 127, block.patch)}}, "block");
    }
}

/** The fill played in the bar before the first chord, or none. */
const FillSteps* leadInFill (const ChordTimeline& timeline, const ResolvedStyle& style, FillSteps& scratch)
{
    // Muted drums play no fill, and a lead-in bar without one would only be silence.
    if (style.drumsMuted || timeline.empty())
        return nullptr;

    // Both callers own scratch and keep it alive for as long as they use the returned pointer.
    return findFillPattern (style.forSection (timeline.front().sectionId).fillIn, scratch);
}

/** Moves everything one bar later and plays the fill into the first chord; returns the pickup (0 or 1). */
int addLeadInFill (RenderTracks& lanes, const ChordTimeline& timeline, const ResolvedStyle& style)
{
    FillSteps scratch;
    const auto* fill = leadInFill (timeline, style, scratch);

    if (fill == nullptr)
        return 0;

    // The lead-in lasts one bar of the first slot's meter, 1920 ticks for 4 beats.
    const double shift = timeline.front().meterBeats * ticksPerBeat;

    // Any lane added after this loop would sound a bar early, so all lanes must be in place before
    // the call.
    for (auto& lane : lanes)
    {
        for (auto& event : lane.events)
            event.tick += shift;

        for (auto* values : {&lane.programs, &lane.levels, &lane.sustains})
            for (auto& value : *values)
                value.tick += shift;

        // The first program change goes back to tick 0, so that the instrument is already set
        // during the lead-in bar.
        if (!lane.programs.empty())
            lane.programs.front().tick = 0.0;
    }

    if (auto* drums = findTrack (lanes, "drums"))
    {
        // The fill starts 1920 ticks, four beats, before the first chord. In a 7-beat bar the
        // shift is 3360 and the fill starts at 1440; bars of four beats or fewer start it at 0.
        const double start = juce::jmax (0.0, shift - 1920.0);

        const std::pair<const juce::Array<int>*, std::pair<int, int>> rows[] = {
            {&fill->snare, {38, 88}},     {&fill->tomHi, {50, 88}}, {&fill->tomMid, {47, 90}},
            {&fill->tomLo, {41, 92}},     {&fill->crash, {49, 96}}, {&fill->sideStick, {37, 84}},
            {&fill->crashBell, {53, 92}},
        };

        for (const auto& [steps, noteAndVelocity] : rows)
            addFillRow (*drums, start, 120.0, *steps, noteAndVelocity.first, noteAndVelocity.second);
    }

    return 1;
}
} // namespace

ChordTimeline renderedTimeline (const Song& song)
{
    auto timeline = makeChordTimeline (song);
    limitLength (timeline);
    return timeline;
}

bool playsLeadIn (const Song& song)
{
    const auto timeline = renderedTimeline (song);
    FillSteps scratch;
    // Asks the same leadInFill as the render does, on a timeline cut the same way, so the two
    // answers follow one rule.
    return !timeline.empty() && leadInFill (timeline, resolveStyle (song), scratch) != nullptr;
}

Bed renderSong (const Song& input)
{
    // The copy from applyCapo must come back with a capo that is a multiple of 12, or this call
    // would never stop recursing.
    if (input.capo % 12 != 0)
        return renderSong (applyCapo (input));

    const Song& song = input;
    const GuitarShapeMemo shapes; // the same chord comes back bar after bar
    const auto timeline = renderedTimeline (song);

    if (timeline.empty())
        return {};

    const auto style = resolveStyle (song);
    // Bass, guitar and drums receive the song only for player 1. The piano gets its natural
    // treatment in a separate step, once its lane exists, and the melody generator takes the song
    // in either case.
    const Song* natural = song.player == 1 ? &song : nullptr;
    const bool arranger = song.arranger;

    RenderTracks lanes;
    lanes.reserve (6 + Song::numFeatureTracks + Song::numPatternBlockSlots);

    addLane (lanes, "pad", 1, makePadPart (timeline, style, arranger),
             laneProgramChanges (timeline, style, &StyleParts::padPatch, song.patchPad),
             lanePatternLabel (style, "pad"));
    addLane (lanes, "bass", 2, makeBassPart (timeline, style, arranger, natural),
             laneProgramChanges (timeline, style, &StyleParts::bassPatch, song.patchBass),
             lanePatternLabel (style, "bass"));
    addLane (lanes, "piano", 3, makePianoPart (timeline, style, arranger),
             laneProgramChanges (timeline, style, &StyleParts::pianoPatch, song.patchPiano),
             lanePatternLabel (style, "piano"));
    addLane (lanes, "guitar", 4, makeGuitarPart (timeline, style, arranger, song.capoShift, natural),
             laneProgramChanges (timeline, style, &StyleParts::guitarPatch, song.patchGuitar),
             lanePatternLabel (style, "guitar"));
    addLane (lanes, "melody", 5, makeMelodyPart (timeline, style, song.key, song.mode, &song),
             laneProgramChanges (timeline, style, &StyleParts::melodyPatch, song.patchMelody),
             lanePatternLabel (style, "melody"));
    addLane (lanes, "drums", 10, makeDrumPart (timeline, style, natural), {{0.0, 0}},
             lanePatternLabel (style, "drums"));

    if (song.player == 1)
        if (auto* piano = findTrack (lanes, "piano"))
            applyNaturalPiano (piano->events, piano->sustains, timeline, song);

    // Runs after the natural piano, so that its notes are adjusted too, and before the ending,
    // whose velocities stay as written.
    applySectionDynamics (lanes, timeline);

    addSongEnding (lanes, timeline, style, song);
    const double ending = endingTicks (timeline, song);
    // Includes the ending, so feature notes may sound through it instead of being cut at the last
    // chord.
    const double end = totalTicks (timeline) + ending;
    const auto references = audioReferences (timeline, song, end);

    addFeatureLanes (lanes, timeline, song, end);
    addPatternBlockLanes (lanes, timeline, song);
    // The references above keep ticks counted from the first chord; only the lanes move, and
    // pickup tells assembleBed about the extra bar.
    const int pickup = addLeadInFill (lanes, timeline, style);

    return assembleBed (song, timeline, lanes, pickup, ending, references);
}
} // namespace riffmill
