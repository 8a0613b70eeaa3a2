/*
 * Gathers a render's notes on named tracks and turns each finished track into a MIDI sequence. The
 * adding functions find a track by name and append on/off event pairs in any order, overlaps
 * included, without sorting. laneTrackToMidi works on a copy of those events, passes melodic ones
 * through cleanLaneNotes and then writes names, programs, volume, pedal and notes. Levels, solos,
 * programs and labels are read from the song, the style and the timeline, which stay unchanged.
 */
#include "riffmill/engine/RenderSupport.h"

#include "riffmill/engine/GeneralMidiTables.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <map>
#include <optional>

namespace riffmill
{
namespace
{
juce::String capitalised (const juce::String& name)
{
    return name.substring (0, 1).toUpperCase() + name.substring (1);
}

int midiNote (int note)
{
    // Wraps instead of clamping. The inner remainder is negative for a negative note, so 128 is
    // added before the second one: -1 gives 127 and 130 gives 2.
    return ((note % 128) + 128) % 128;
}

/** A patch text's program: its leading decimal integer (blanks and a sign allowed, 0 without digits), held to
    0..127 however many digits it has. */
int patchProgram (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    int value = 0;

    // Capping at each step keeps the value from overflowing on a long run of digits. As 1000 is
    // above 127, the final clamp is unaffected: "99999" goes 9, 99, 999, 1000, 1000 and ends as
    // 127.
    for (; juce::CharacterFunctions::isDigit (*p); ++p)
        value = juce::jmin (1000, value * 10 + (int)(*p - '0'));

    return juce::jlimit (0, 127, negative ? -value : value);
}

void addHit (LaneEvents& events, int note, int velocity, double tick)
{
    events.push_back ({tick, true, note, velocity, -1});
    // The length is fixed, a sixteenth of a 480-tick beat, so hits on one note less than 30 ticks
    // apart overlap.
    events.push_back ({tick + 30.0, false, note, 0, -1});
}
} // namespace

RenderTrack* findTrack (RenderTracks& tracks, const juce::String& name)
{
    // The result points into the vector, so it must not be kept across adding or removing tracks.
    for (auto& track : tracks)
        if (track.name == name)
            return &track;

    return nullptr;
}

void addChordToTrack (RenderTracks& tracks, const juce::String& name, const std::vector<int>& pitches, int velocity,
                      double onTick, double offTick)
{
    auto* track = findTrack (tracks, name);

    if (track == nullptr)
        return;

    for (const int pitch : pitches)
    {
        // Clamped once for both events, so that the note-off carries the same number as its
        // note-on.
        const int note = clampMidi (pitch);
        track->events.push_back ({onTick, true, note, velocity, -1});
        track->events.push_back ({offTick, false, note, 0, -1});
    }
}

void addDrumHit (RenderTracks& tracks, int note, int velocity, double tick)
{
    if (auto* drums = findTrack (tracks, "drums"))
        addHit (drums->events, note, velocity, tick);
}

void appendToTrack (RenderTracks& tracks, double offset, const juce::String& name, LaneEvents& events)
{
    if (auto* track = findTrack (tracks, name))
    {
        track->events.reserve (track->events.size() + events.size());

        for (auto event : events)
        {
            event.tick += offset;
            track->events.push_back (event);
        }
    }

    // Done even when no track was found, so the caller's list is empty afterwards and cannot be
    // added twice.
    events.clear();
    events.shrink_to_fit();
}

void addFillRow (RenderTrack& track, double start, double stepTicks, const juce::Array<int>& steps, int note,
                 int baseVelocity)
{
    // With a base velocity of 90, step 4 sounds at start + 4 x stepTicks with velocity 98; high
    // steps stop at 127.
    for (const int step : steps)
        addHit (track.events, note, juce::jlimit (1, 127, baseVelocity + 2 * step), start + step * stepTicks);
}

int laneLevel (const Song& song, const juce::String& lane)
{
    int level = song.lvlDrums;

    if (lane == "pad")
        level = song.lvlPad;
    else if (lane == "bass")
        level = song.lvlBass;
    else if (lane == "piano")
        level = song.lvlPiano;
    else if (lane == "guitar")
        level = song.lvlGuitar;
    else if (lane == "melody")
        level = song.lvlMelody;

    return juce::jlimit (0, 127, level);
}

int trackLevel (const Song& song, const juce::String& trackName)
{
    int level = 100;

    if (trackName.startsWith ("Feature "))
    {
        // "Feature 3" gives 3 and reads features[2]. A name without digits at its end gives 0,
        // fails the range test and keeps the level of 100.
        const int n = trackName.getTrailingIntValue();

        if (n >= 1 && n <= Song::numFeatureTracks)
            level = song.features[n - 1].level;
    }
    else if (trackName.startsWith ("Pattern "))
    {
        const int n = trackName.getTrailingIntValue();

        if (n >= 1 && n <= song.patternBlocks.size())
            level = song.patternBlocks.getReference (n - 1).level;
    }
    else
    {
        level = laneLevel (song, trackName);
    }

    return juce::jlimit (0, 127, level);
}

bool laneSolo (const Song& song, const juce::String& lane)
{
    if (lane == "pad")
        return song.soloPad;
    if (lane == "bass")
        return song.soloBass;
    if (lane == "piano")
        return song.soloPiano;
    if (lane == "guitar")
        return song.soloGuitar;
    if (lane == "melody")
        return song.soloMelody;

    return song.soloDrums;
}

std::vector<TimedValue> laneProgramChanges (const ChordTimeline& timeline, const ResolvedStyle& style,
                                            juce::String StyleParts::*patchField, int defaultProgram)
{
    std::vector<TimedValue> programs;
    juce::String lastSection;
    double tick = 0.0;

    for (const auto& slot : timeline)
    {
        // The patch is looked up only where the section id changes, and stored only when the
        // program differs. Three 1920-tick sections with programs 0, 0 and 24 give the entries (0,
        // 0) and (3840, 24).
        if (slot.sectionId != lastSection)
        {
            lastSection = slot.sectionId;
            const auto& patch = style.forSection (slot.sectionId).*patchField;
            const int program = patch.isNotEmpty() ? patchProgram (patch) : juce::jlimit (0, 127, defaultProgram);

            if (programs.empty() || programs.back().value != program)
                programs.push_back ({tick, program});
        }

        tick += slotTicks (slot);
    }

    // Reached when the timeline is empty or has only empty section ids, which equal the initial
    // lastSection.
    if (programs.empty())
        programs.push_back ({0.0, juce::jlimit (0, 127, defaultProgram)});

    return programs;
}

juce::String lanePatternLabel (const ResolvedStyle& style, const juce::String& lane)
{
    // Asked first, because a single song-level pattern would not describe a lane that varies.
    if (style.laneVaries (lane))
        return "per section";

    if (const auto* text = style.songParts.lane (lane))
        return *text;

    return {};
}

int roleOffsetAt (const std::vector<TimedValue>& offsets, double tick)
{
    // Found by bisection, as the renderer asks once for every note-on of a long song.
    const auto after = std::upper_bound (offsets.begin(), offsets.end(), tick + 1.0,
                                         [] (double at, const TimedValue& entry) { return at < entry.tick; });
    // The entry before the first one later than tick + 1 is the one in force. With entries at 0
    // and 1920, a note at 1919 already takes the second, so a note one tick early gets the offset
    // of the part it leads into.
    return after == offsets.begin() ? 0 : std::prev (after)->value;
}

bool laneEventBefore (const LaneEvent& a, const LaneEvent& b)
{
    if (a.tick != b.tick)
        return a.tick < b.tick;

    // Putting the note-off first lets a repeated pitch end before it starts again. Two events of
    // the same kind compare as equal, which the stable sorts rely on to keep their order.
    return !a.on && b.on;
}

void cleanLaneNotes (LaneEvents& events)
{
    std::stable_sort (events.begin(), events.end(), laneEventBefore);

    struct Note
    {
        int pitch;
        double start;
        int velocity;
        std::optional<double> end;
        bool dropped = false;
    };

    // Notes are stored in order of their start; `open` holds, per pitch, the indexes of those
    // still waiting for a note-off.
    std::vector<Note> notes;
    std::map<int, std::deque<size_t>> open;

    for (const auto& event : events)
    {
        const int pitch = clampMidi (event.note);

        if (event.on)
        {
            open[pitch].push_back (notes.size());
            notes.push_back ({pitch, event.tick, event.velocity, std::nullopt});
        }
        else if (auto& waiting = open[pitch]; !waiting.empty())
        {
            // A note-off ends the oldest waiting note of its pitch. One that finds none waiting is
            // discarded.
            notes[waiting.front()].end = event.tick;
            waiting.pop_front();
        }
    }

    std::map<int, size_t> lastOfPitch;

    for (size_t i = 0; i < notes.size(); ++i)
    {
        auto& note = notes[i];

        if (!note.end.has_value())
            note.end = note.start + 1.0;

        if (const auto found = lastOfPitch.find (note.pitch); found != lastOfPitch.end())
        {
            // The latest kept note of the same pitch, which is the only one the current note is
            // compared with.
            auto& previous = notes[found->second];

            if (note.start - previous.start < 2.0)
            {
                // A repeat struck at (almost) the same moment: one note from the first attack to the later end.
                note.start = previous.start;
                // Notes 100 to 300 at velocity 80 and 101 to 250 at velocity 90 become one note
                // from 100 to 300 at velocity 90.
                note.velocity = juce::jmax (note.velocity, previous.velocity);
                note.end = juce::jmax (*note.end, *previous.end);
                previous.dropped = true;
            }
            else if (*previous.end > note.start - 1.0)
            {
                // Leaves a gap of one tick: a note from 0 to 500 followed by one at 480 now ends
                // at 479. The starts are at least two ticks apart here, so the shortened note
                // keeps at least one tick.
                previous.end = juce::jmax (note.start - 1.0, previous.start + 1.0);
            }
        }

        lastOfPitch[note.pitch] = i;
    }

    events.clear();

    for (const auto& note : notes)
    {
        if (note.dropped)
            continue;

        events.push_back ({note.start, true, note.pitch, note.velocity, -1});
        events.push_back ({juce::jmax (note.start + 1.0, *note.end), false, note.pitch, 0, -1});
    }

    // The events were written note by note, so a long note's end can stand before the earlier
    // start of another pitch.
    std::stable_sort (events.begin(), events.end(), laneEventBefore);
}

juce::String laneTrackDisplayName (const RenderTrack& track)
{
    auto display = capitalised (track.name);

    if (track.channel != 10 && !display.containsIgnoreCase ("drum") && !track.programs.empty())
    {
        const int program = track.programs.front().value;
        const auto names = gmProgramNames();

        if (juce::isPositiveAndBelow (program, names.size()) && names[program].isNotEmpty())
            display << " (" << names[program] << ")";
    }

    return display;
}

void laneTrackToMidi (std::vector<juce::MidiMessageSequence>& out, const RenderTrack& track, int level)
{
    auto events = track.events;

    // Channel 10 and "literal" tracks keep their events exactly as added, overlaps and repeats
    // included.
    if (track.channel != 10 && track.patternText != "literal")
        cleanLaneNotes (events);

    juce::MidiMessageSequence sequence;

    auto trackName = juce::MidiMessage::textMetaEvent (3, laneTrackDisplayName (track));
    trackName.setTimeStamp (0.0);
    sequence.addEvent (trackName);

    if (track.patternText.isNotEmpty() && track.patternText != "off")
    {
        auto instrument = juce::MidiMessage::textMetaEvent (4, capitalised (track.name) + " - " + track.patternText);
        instrument.setTimeStamp (0.0);
        sequence.addEvent (instrument);
    }

    const int channel = juce::jlimit (0, 15, track.channel - 1) + 1; // JUCE counts channels from 1

    // Sent one tick ahead so that the new sound is set before the notes at the change; a change at
    // 0 stays at 0.
    for (const auto& change : track.programs)
        sequence.addEvent (juce::MidiMessage::programChange (channel, midiNote (change.value)),
                           juce::jmax (change.tick - 1.0, 0.0));

    // JUCE's addEvent keeps events of equal time in the order of adding. This volume therefore
    // comes before notes at tick 0, and a later `levels` entry at tick 0 overrides it.
    sequence.addEvent (juce::MidiMessage::controllerEvent (channel, 7, juce::jlimit (0, 127, level)), 0.0);

    for (const auto& change : track.levels)
        sequence.addEvent (juce::MidiMessage::controllerEvent (channel, 7, juce::jlimit (0, 127, change.value)),
                           change.tick);

    // The pedal is written as fully down or fully up: 64 becomes 127 and 63 becomes 0.
    for (const auto& pedal : track.sustains)
        sequence.addEvent (juce::MidiMessage::controllerEvent (channel, 64, pedal.value >= 64 ? 127 : 0),
                           juce::jmax (pedal.tick, 0.0));

    for (const auto& event : events)
    {
        // The velocity is at least 1, because MIDI reads a note-on with velocity 0 as a note-off.
        if (event.on)
            sequence.addEvent (juce::MidiMessage::noteOn (channel, midiNote (event.note),
                                                          (juce::uint8)juce::jlimit (1, 127, event.velocity)),
                               event.tick);
        else
            sequence.addEvent (juce::MidiMessage::noteOff (channel, midiNote (event.note), (juce::uint8)0), event.tick);
    }

    // Links the note-ons to their note-offs, so it has to follow the last addEvent.
    sequence.updateMatchedPairs();
    out.push_back (std::move (sequence));
}

} // namespace riffmill
