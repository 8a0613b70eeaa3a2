/*
 * Turns the MIDI clips of a song into a standard MIDI file in memory and writes it to disk. Each
 * audio track's clips are gathered into one event list in fractional ticks, which is rounded and
 * sorted only when it becomes a sequence. A tempo track goes in front of those sequences; if no
 * track yields an event, a refusal is returned instead and the file gets no tracks. Building and
 * saving are separate steps, so a caller has to look at the refusal before saving.
 */
#include "timeline/SongMidiExport.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/TempoSequence.h"
#include "app/Settings.h"
#include "platform/WholeFileWriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace zell
{
namespace
{
constexpr double tolerance = 0.000001;
// At 960 ticks a quarter note this is 0.012 of a beat.
constexpr double duplicateTicks = 11.52;

double ticksOf (double beats)
{
    return beats * songMidiTicksPerQuarter;
}

/** One track's events before they become a sequence; the order numbers keep equal ticks stable. */
struct TrackEvents
{
    struct Event
    {
        double tick;
        int order;
        juce::MidiMessage message;
    };

    std::vector<Event> events;
    std::map<int, std::vector<double>> noteOnTicks; // per note number
    int numNotes = 0;

    void add (double tick, const juce::MidiMessage& message) { events.push_back ({tick, (int)events.size(), message}); }

    // Looks at the note-ons kept so far from all clips of the track, whatever their channel, so
    // where clips overlap the note collected first is the one that stays.
    bool isDuplicate (int noteNumber, double tick) const
    {
        const auto found = noteOnTicks.find (noteNumber);

        if (found == noteOnTicks.end())
            return false;

        return std::any_of (found->second.begin(), found->second.end(),
                            [tick] (double other) { return std::abs (other - tick) <= duplicateTicks; });
    }

    /** In tick order; at one tick (as written, in whole ticks) a note-off comes first, so that a note ending
        where the next of its pitch starts never silences that one. */
    juce::MidiMessageSequence toSequence (const juce::String& name)
    {
        const auto rank = [] (const Event& e) { return e.message.isNoteOff() ? 0 : 1; };
        std::stable_sort (events.begin(), events.end(),
                          [&rank] (const Event& a, const Event& b)
                          {
                              // Comparing rounded ticks matters: a note-on at 960.3 and a note-off
                              // at 960.4 both land on 960, and the note-off has to go first
                              // although its raw tick is later.
                              const auto ta = std::round (a.tick), tb = std::round (b.tick);

                              if (ta != tb)
                                  return ta < tb;

                              return rank (a) < rank (b);
                          });

        juce::MidiMessageSequence sequence;

        // addEvent puts an event after those with the same time, so the sorted order survives.
        for (auto& e : events)
            sequence.addEvent (juce::MidiMessage (e.message, std::round (e.tick)));

        // addEvent places it after every other event of tick 0.
        sequence.addEvent (juce::MidiMessage::textMetaEvent (3, name).withTimeStamp (0.0));
        return sequence;
    }
};

int sevenBitsOf (int value)
{
    // Takes the value as 14 bits and keeps the upper seven: 8192 becomes 64 and 16383 becomes 127.
    return juce::jlimit (0, 127, value >> 7);
}

void collectClip (const engine::MidiClip& clip, TrackEvents& track)
{
    const auto clipStart = clip.getStartBeat();
    const auto clipEnd = clip.getEndBeat();

    // Written as a negated comparison so that a NaN length is turned away along with zero and
    // negative ones.
    if (!(clipEnd - clipStart > 0.0))
        return;

    const auto content = clip.getContentStartBeat();
    const auto sequence = clip.createSequenceLooped();
    const auto channel = juce::jlimit (1, 16, juce::jmax (1, sequence->getMidiChannel()));
    // Both edges lean earlier by the tolerance: for a clip over beats 4 to 8, a note at 3.9999995
    // is in and one at 7.9999995 is out, so rounding can't hand a note on a boundary to the wrong
    // clip.
    const auto inside = [clipStart, clipEnd] (double songBeat)
    { return songBeat >= clipStart - tolerance && songBeat < clipEnd - tolerance; };

    for (auto* note : sequence->getNotes())
    {
        const auto start = note->getStartBeat() + content;

        if (!inside (start))
            continue;

        const auto end = std::min (start + note->getLengthBeats(), clipEnd);

        // Notes without length are dropped here, before their start is remembered, so they can't
        // suppress a real note nearby.
        if (!(start < end))
            continue;

        const auto number = note->getNoteNumber() & 0x7f;
        const auto onTick = ticksOf (start);

        // Skipping before either event is added keeps every note-on paired with its note-off.
        if (track.isDuplicate (number, onTick))
            continue;

        track.noteOnTicks[number].push_back (onTick);
        // The velocity stays at 1 or more, because MIDI reads a note-on with velocity 0 as a
        // note-off.
        track.add (onTick, juce::MidiMessage::noteOn (channel, number,
                                                      (juce::uint8)juce::jlimit (1, 127, note->getVelocity())));
        track.add (ticksOf (end), juce::MidiMessage::noteOff (channel, number, (juce::uint8)0));
        ++track.numNotes;
    }

    for (auto* event : sequence->getControllerEvents())
    {
        const auto beat = event->getBeatPosition() + content;

        if (!inside (beat))
            continue;

        const auto type = event->getType();
        const auto value = event->getControllerValue();

        // Types 0 to 127 are controller numbers. Any type that matches none of the three branches
        // is left out.
        if (type >= 0 && type <= 127)
            track.add (ticksOf (beat), juce::MidiMessage::controllerEvent (channel, type, sevenBitsOf (value)));
        else if (type == engine::MidiControllerEvent::pitchWheelType)
            track.add (ticksOf (beat), juce::MidiMessage::pitchWheel (channel, juce::jlimit (0, 16383, value)));
        else if (type == engine::MidiControllerEvent::channelPressureType)
            track.add (ticksOf (beat), juce::MidiMessage::channelPressureChange (channel, sevenBitsOf (value)));
    }
}

/** The power of two that first reaches or passes the denominator. */
int denominatorPower (int denominator)
{
    // The exponent for a time-signature event: 4 gives 2, 8 gives 3, and 6 is rounded up to 3. A
    // denominator of 1 or less gives 0.
    int power = 0;

    while ((1 << power) < denominator && power < 7)
        ++power;

    return power;
}

juce::MidiMessageSequence tempoTrackOf (const engine::TempoSequence& tempo)
{
    juce::MidiMessageSequence sequence;

    // Only each point's BPM and start: a glide between points is written as a step.
    for (int i = 0; i < tempo.getNumTempos(); ++i)
    {
        const auto* point = tempo.getTempo (i);
        const auto micros = juce::roundToInt (60000000.0 / juce::jmax (point->getBpm(), 1.0));
        sequence.addEvent (juce::MidiMessage::tempoMetaEvent (micros), std::round (ticksOf (point->getStartBeat())));
    }

    for (int i = 0; i < tempo.getNumTimeSigs(); ++i)
    {
        const auto* sig = tempo.getTimeSig (i);
        // A raw time-signature meta event. The denominator is stored as its power of two, so 6/8
        // is written as 6 and 3.
        const juce::uint8 bytes[] = {0xff,
                                     0x58,
                                     0x04,
                                     (juce::uint8)juce::jlimit (1, 255, sig->getNumerator()),
                                     (juce::uint8)denominatorPower (sig->getDenominator()),
                                     0x01,
                                     0x60};
        sequence.addEvent (juce::MidiMessage (bytes, (int)sizeof (bytes), std::round (ticksOf (sig->getStartBeat()))));
    }

    // Stable: at one tick the tempo, added first, stays before the time signature.
    sequence.sort();
    return sequence;
}
} // namespace

SongMidi buildSongMidi (const engine::Edit& edit)
{
    SongMidi song;
    song.file.setTicksPerQuarterNote (songMidiTicksPerQuarter);
    juce::Array<juce::MidiMessageSequence> tracks;

    for (auto* track : edit.getAudioTracks())
    {
        TrackEvents events;

        for (auto* clip : track->getClips())
            if (auto* midi = dynamic_cast<engine::MidiClip*> (clip))
                collectClip (*midi, events);

        // Tested on events rather than notes, so a track that holds only controller data is still
        // exported and adds 0 to numNotes.
        if (events.events.empty())
            continue;

        tracks.add (events.toSequence (track->getName()));
        song.numNotes += events.numNotes;
    }

    if (tracks.isEmpty())
    {
        song.refusal = noMidiTracksToExport;
        return song;
    }

    // In a Format 1 file the first track carries the tempo map, so this has to be added before the
    // others.
    song.file.addTrack (tempoTrackOf (edit.tempoSequence));

    for (auto& sequence : tracks)
        song.file.addTrack (sequence);

    song.numMidiTracks = tracks.size();
    return song;
}

juce::File songMidiFileFor (const juce::File& chosen)
{
    // "Song" becomes "Song.mid", while "Song.v2" is kept as it is.
    return chosen.getFileName().containsChar ('.') ? chosen : chosen.withFileExtension ("mid");
}

bool writeSongMidiFile (const juce::MidiFile& file, const juce::File& target)
{
    // The whole file is built in memory first, so a failed conversion returns before the target is
    // touched.
    juce::MemoryOutputStream bytes;

    if (!file.writeTo (bytes, 1))
        return false;

    return zell::platform::writeWholeFile (target, bytes.getData(), bytes.getDataSize());
}

juce::String saveSongMidi (const juce::MidiFile& file, const juce::File& target)
{
    if (!writeSongMidiFile (file, target))
        return midiFileNotWritten;

    zell::settings::rememberBrowseFolder (target);
    return "Exported song to " + target.getFileName();
}
} // namespace zell
