/*
 * Writes timed chords as a MIDI file that carries each chord both as a named marker and as notes
 * after a count-in, and reads chords and song parts back from such files. Both writing functions
 * share buildChordMarkerFile, which takes tempo, meter and key from a bed MIDI file. Reading
 * gathers markers, part codes and the last note from all tracks, decides from them what kind of
 * file it is, and then converts ticks to quarter notes and seconds. The folder scan builds on that
 * reader to find the MIDI file whose parts and length suit a recording.
 */
#include "riffmill/model/ChordMidi.h"

#include "platform/WholeFileReader.h"
#include "platform/WholeFileWriter.h"
#include "riffmill/model/BiabChords.h"
#include "riffmill/model/ChordNames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace riffmill
{
namespace
{
constexpr int markerTicksPerQuarter = 120;
// Meta event type 6 is the marker event of the Standard MIDI File format.
constexpr int markerMetaType = 6;
constexpr int countInNote = 37;
// JUCE counts MIDI channels from 1 to 16.
constexpr int countInChannel = 10;
constexpr int chordChannel = 1;
constexpr juce::uint8 noteVelocity = 95;
constexpr const char* countInMarker = "Count-In";

bool isRootAccidental (juce::juce_wchar c)
{
    return c == '#' || c == 'b';
}

//==============================================================================
/** The chord-marker file as a juce::MidiFile; an empty file (no tracks) when there are no chords. */
/** A tempo event's microseconds per quarter note; nothing when the event is not exactly three bytes of a tempo
    above zero. */
std::optional<int> microsecondsPerQuarterOf (const juce::MidiMessage& message)
{
    // The length test guards the three bytes read below. They form one big-endian number: 07 A1 20
    // gives 500000 microseconds, which is 120 quarter notes a minute.
    if (!message.isTempoMetaEvent() || message.getMetaEventLength() != 3)
        return std::nullopt;

    const auto* data = message.getMetaEventData();
    const auto microseconds = ((int)data[0] << 16) | ((int)data[1] << 8) | (int)data[2];
    return microseconds > 0 ? std::optional<int> (microseconds) : std::nullopt;
}

/** A time signature's numerator and denominator; nothing when the event is short or names no usable meter. */
std::optional<std::pair<int, int>> timeSignatureOf (const juce::MidiMessage& message)
{
    if (!message.isTimeSignatureMetaEvent() || message.getMetaEventLength() < 2)
        return std::nullopt;

    const auto* data = message.getMetaEventData();
    const int numerator = data[0], denominatorPower = data[1];

    // The file stores the denominator as a power of two, so the bytes 6 and 3 mean 6/8. Powers
    // above 6, denominators beyond 64, are refused.
    if (numerator < 1 || denominatorPower > 6)
        return std::nullopt;

    return std::pair<int, int> (numerator, 1 << denominatorPower);
}

/** A key signature's sharps (positive) or flats (negative) and whether it is minor; nothing when malformed. */
std::optional<std::pair<int, bool>> keySignatureOf (const juce::MidiMessage& message)
{
    if (!message.isKeySignatureMetaEvent() || message.getMetaEventLength() != 2)
        return std::nullopt;

    const auto* data = message.getMetaEventData();
    // The count is a signed byte: 0xFD has to become -3, three flats, and would be 253 without the
    // cast.
    const int sharpsOrFlats = (juce::int8)data[0];

    if (sharpsOrFlats < -7 || sharpsOrFlats > 7 || data[1] > 1)
        return std::nullopt;

    return std::pair<int, bool> (sharpsOrFlats, data[1] == 1);
}

// Builds the file in one track: key, meter and tempo, then the count-in, then the chords. The
// result has no track when there are no chords, which is how both callers notice that there is
// nothing to write.
juce::MidiFile buildChordMarkerFile (const juce::MemoryBlock& bedMidi, const juce::Array<TimedChord>& chords,
                                     bool* mixedMeters)
{
    juce::MidiFile bed;
    readMidiBytes (bedMidi, bed);
    const auto meters = meterPointsOf (bed);
    const auto compound = allMetersCompound (meters);

    // Set before the check for an empty chord list, so the caller's flag is filled in that case
    // too.
    if (mixedMeters != nullptr)
        *mixedMeters = metersMixCompound (meters);

    juce::MidiFile result;
    result.setTicksPerQuarterNote (markerTicksPerQuarter);

    if (chords.isEmpty())
        return result;

    // Kept at 1 or more because it is a divisor below, and a MIDI header can hold a negative time
    // format when it counts in SMPTE frames.
    const auto bedTicksPerQuarter = (double)juce::jmax (1, (int)bed.getTimeFormat());
    const auto firstMeter = meters.isEmpty() ? MeterPoint() : meters.getFirst();

    // Band-in-a-Box counts compound songs in 12/8 with the dotted quarter as its beat: written as quarters.
    const auto scale = compound ? 2.0 / 3.0 : 1.0;
    // Two bars, in written quarters: 4/4 gives 8, 3/4 gives 6. A compound song is written as 4/4,
    // so its two bars are 8 as well.
    const auto countIn = compound ? 8.0 : firstMeter.numerator * 8.0 / juce::jmax (1, firstMeter.denominator);
    const auto firstStart = chords.getFirst().startBeat;

    // Puts the first chord right after the count-in, wherever it starts in the bed. In 4/4 with
    // the first chord at beat 4, beat 8 becomes (8 - 4) + 8 = 12 quarters, tick 1440. In a
    // compound song a chord 3 beats after the first lands at 3 * 2/3 + 8 = 10 quarters, tick 1200.
    const auto tickOf = [&] (double beat) {
        return (double)juce::roundToInt (juce::jmax (0.0, (beat - firstStart) * scale + countIn) *
                                         markerTicksPerQuarter);
    };

    // Tempo and meter from before the first chord hold from the start of the file.
    const auto tickOfBedEvent = [&] (const juce::MidiMessage& message)
    {
        const auto beat = message.getTimeStamp() / bedTicksPerQuarter;
        return beat <= firstStart ? 0.0 : tickOf (beat);
    };

    // addEvent keeps events of equal time in the order they are added.
    juce::MidiMessageSequence track;
    // Takes the message by value, since its time stamp is replaced.
    const auto add = [&track] (juce::MidiMessage message, double tick)
    {
        message.setTimeStamp (tick);
        track.addEvent (message);
    };

    // The bed's own tempo, meter and key events are never copied: each is made afresh from its checked values, so
    // a malformed event in the bed cannot swallow the markers after it in the file written.
    if (bed.getNumTracks() > 0)
    {
        // The first well-formed key signature of the first track is used and put at the start;
        // later key changes are not written.
        for (const auto* holder : *bed.getTrack (0))
        {
            if (const auto key = keySignatureOf (holder->message))
            {
                add (juce::MidiMessage::keySignatureMetaEvent (key->first, key->second), 0.0);
                break;
            }
        }
    }

    if (compound)
        add (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

    juce::MidiMessageSequence tempos;
    bed.findAllTempoEvents (tempos);
    // Several tempos from before the first chord all land on tick 0. As they are added in time
    // order, the last of them, the one in force when the chords begin, stands last there and wins.
    tempos.sort();

    for (const auto* holder : tempos)
    {
        if (const auto microseconds = microsecondsPerQuarterOf (holder->message))
        {
            // A written quarter stands for a dotted quarter, which lasts one and a half times as
            // long: 500000 becomes 750000. The upper limit is the largest value that fits the
            // event's three bytes.
            const auto written =
                compound ? juce::jlimit (1, 0xffffff, juce::roundToInt (*microseconds * 1.5)) : *microseconds;
            add (juce::MidiMessage::tempoMetaEvent (written), tickOfBedEvent (holder->message));
        }
    }

    // A compound file already has its fixed 4/4 from above, and the bed's own meters would
    // contradict the rescaled beats.
    if (!compound)
    {
        juce::MidiMessageSequence timeSigs;
        bed.findAllTimeSigEvents (timeSigs);
        timeSigs.sort();

        for (const auto* holder : timeSigs)
            if (const auto meter = timeSignatureOf (holder->message))
                add (juce::MidiMessage::timeSignatureMetaEvent (meter->first, meter->second),
                     tickOfBedEvent (holder->message));
    }

    // readChordsFromMidi knows a chord file by this marker being the first one, so it has to stay
    // ahead of the chord markers.
    add (juce::MidiMessage::textMetaEvent (markerMetaType, countInMarker), 0.0);

    // One hit on each written quarter, held for half of it: a count-in of 8 gives hits at ticks 0,
    // 120 and so on up to 840.
    for (int hit = 0; hit < juce::roundToInt (countIn); ++hit)
    {
        const auto tick = (double)(hit * markerTicksPerQuarter);
        add (juce::MidiMessage::noteOn (countInChannel, countInNote, noteVelocity), tick);
        add (juce::MidiMessage::noteOff (countInChannel, countInNote, (juce::uint8)0),
             tick + markerTicksPerQuarter / 2);
    }

    for (const auto& chord : chords)
    {
        // The notes are derived from the converted name, not from the label, so that the marker
        // and the sounding chord agree.
        const auto name = biabChordName (chord.label);
        const auto start = tickOf (chord.startBeat);
        const auto end = tickOf (chord.startBeat + chord.lengthBeats);
        const auto notes = chordNotesFromName (name);

        add (juce::MidiMessage::textMetaEvent (markerMetaType, name), start);

        for (const auto note : notes)
            add (juce::MidiMessage::noteOn (chordChannel, juce::jlimit (0, 127, note), noteVelocity), start);

        // These go in before the next chord's note-ons. When one chord ends on the tick where the
        // next begins, a note common to both is therefore released first and then struck again,
        // instead of being cut off at once.
        for (const auto note : notes)
            add (juce::MidiMessage::noteOff (chordChannel, juce::jlimit (0, 127, note), (juce::uint8)0), end);
    }

    result.addTrack (track);
    return result;
}

//==============================================================================
/** A marker's text: UTF-8 when it is valid UTF-8, else read byte for byte (as older Windows programs write it). */
juce::String markerText (const juce::MidiMessage& message)
{
    const auto* data = reinterpret_cast<const char*> (message.getMetaEventData());
    const auto length = message.getMetaEventLength();

    if (juce::CharPointer_UTF8::isValidString (data, length))
        return juce::String::fromUTF8 (data, length);

    juce::String text;

    // The cast through an unsigned byte keeps values from 0x80 up positive; a plain char may be
    // negative.
    for (int i = 0; i < length; ++i)
        text += juce::String::charToString ((juce::juce_wchar) (juce::uint8)data[i]);

    return text;
}

// A marker as read from the file, its time in file ticks from the start, count-in included.
struct Marker
{
    double tick = 0.0;
    juce::String text;
};

/** A meter from a tick on, read from a time-signature event. */
struct TickMeter
{
    double tick = 0.0;
    int numerator = 4;
    int denominator = 4;
};

// The meters come out in time order, which the binary search in meterAt relies on. Events too
// short to hold both bytes are skipped.
std::vector<TickMeter> tickMetersOf (const juce::MidiFile& file)
{
    juce::MidiMessageSequence events;
    file.findAllTimeSigEvents (events);
    events.sort();

    std::vector<TickMeter> meters;

    for (const auto* holder : events)
    {
        if (holder->message.getMetaEventLength() < 2)
            continue;

        const auto* data = holder->message.getMetaEventData();
        // The cap at 30 keeps the shift within an int for whatever byte the file holds.
        meters.push_back ({holder->message.getTimeStamp(), (int)data[0], 1 << juce::jmin ((int)data[1], 30)});
    }

    return meters;
}

/** The meter of the last time signature at or before a tick; 4/4 before the first. */
TickMeter meterAt (const std::vector<TickMeter>& meters, double tick)
{
    // Finds the first meter after the tick, so a change exactly on the tick already counts: with
    // meters at 0 and 1920, tick 1919 gets the first and 1920 the second.
    const auto after =
        std::upper_bound (meters.begin(), meters.end(), tick, [] (double t, const TickMeter& m) { return t < m.tick; });
    return after == meters.begin() ? TickMeter() : *std::prev (after);
}

// Plain notated quarters with no special case for compound meters: 6/8 and 3/4 both give 3.
double quartersPerBar (const TickMeter& meter)
{
    return meter.numerator * 4.0 / juce::jmax (1, meter.denominator);
}

/** Seconds from the file's start at a tick, from the file's tempo events (half a second per quarter note before
    the first). */
class TempoClock
{
public:
    // Stores for each tempo event the second at which it takes effect, summing the stretches
    // between events; this needs them sorted. ticksPerQuarterNote must not be 0. With 480 ticks,
    // 0.5 seconds per quarter at tick 0 and 1.0 at tick 960, the second point lies at 1.0 seconds,
    // and tick 1440 comes out as 2.0.
    TempoClock (const juce::MidiFile& file, double ticksPerQuarterNote)
        : ticksPerQuarter (ticksPerQuarterNote)
    {
        juce::MidiMessageSequence events;
        file.findAllTempoEvents (events);
        events.sort();

        double seconds = 0.0, tick = 0.0, secondsPerQuarter = 0.5;

        for (const auto* holder : events)
        {
            const auto eventTick = holder->message.getTimeStamp();
            seconds += (eventTick - tick) / ticksPerQuarter * secondsPerQuarter;
            tick = eventTick;
            secondsPerQuarter = holder->message.getTempoSecondsPerQuarterNote();
            points.push_back ({tick, seconds, secondsPerQuarter});
        }
    }

    /** A tempo event exactly at the tick has not taken over yet (it would add nothing either way). */
    double secondsAt (double tick) const
    {
        const auto after =
            std::lower_bound (points.begin(), points.end(), tick, [] (const Point& p, double t) { return p.tick < t; });

        // No tempo event lies before the tick, so there is no previous point to step back to and
        // the default tempo applies.
        if (after == points.begin())
            return tick / ticksPerQuarter * 0.5;

        const auto& point = *std::prev (after);
        return point.seconds + (tick - point.tick) / ticksPerQuarter * point.secondsPerQuarter;
    }

private:
    struct Point
    {
        double tick, seconds, secondsPerQuarter;
    };

    double ticksPerQuarter;
    std::vector<Point> points;
};

// Recognises a file whose markers are chord names without any count-in marker. At least four must
// look like chords, and nine tenths of the non-empty ones: among nine names a single miss fails (8
// is below 8.1), among ten it passes.
bool isChordNameMarkerFile (const std::vector<Marker>& markers)
{
    if (markers.size() < 4)
        return false;

    int nonEmpty = 0, chordLike = 0;

    for (const auto& marker : markers)
    {
        if (marker.text.isEmpty())
            continue;

        ++nonEmpty;

        if (looksLikeChordMarkerName (normaliseChordName (marker.text)))
            ++chordLike;
    }

    return chordLike >= 4 && chordLike >= 0.9 * nonEmpty;
}

// A recording may be up to one bar shorter than the parts or up to six bars longer. With an end at
// 120 seconds and a last bar of 2 seconds, lengths from 118 to 132 fit. Without parts nothing
// fits.
bool lengthFits (const MidiChordInfo& info, double lengthSeconds)
{
    return !info.parts.isEmpty() && lengthSeconds >= info.endSeconds - info.lastBarSeconds &&
           lengthSeconds <= info.endSeconds + 6.0 * info.lastBarSeconds;
}
} // namespace

//==============================================================================
juce::MemoryBlock writeChordMarkerMidi (const juce::MemoryBlock& bedMidi, const juce::Array<TimedChord>& chords,
                                        bool* mixedMeters)
{
    const auto file = buildChordMarkerFile (bedMidi, chords, mixedMeters);

    if (file.getNumTracks() == 0)
        return {};

    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}

juce::Result saveChordMarkerMidi (const juce::File& target, const juce::MemoryBlock& bedMidi,
                                  const juce::Array<TimedChord>& chords, bool* mixedMeters)
{
    const auto file = buildChordMarkerFile (bedMidi, chords, mixedMeters);

    if (file.getNumTracks() == 0)
        return juce::Result::fail ("There are no chords to write.");

    juce::MemoryOutputStream out;

    // The file is built in memory first, and the target is written only if that succeeded.
    if (!file.writeTo (out, 1) || !zell::platform::writeWholeFile (target, out.getData(), out.getDataSize()))
        return juce::Result::fail ("Could not write " + target.getFullPathName() +
                                   ". Check that the folder exists and can be written to.");

    return juce::Result::ok();
}

//==============================================================================
MidiChordInfo readChordsFromMidi (const juce::MidiFile& midiFile, const juce::String& name)
{
    // Zero or below means no ticks per quarter note (SMPTE files have a negative format), so
    // positions could not be turned into beats.
    const auto timeFormat = (int)midiFile.getTimeFormat();

    if (timeFormat <= 0)
        return {};

    const auto ticksPerQuarter = (double)timeFormat;
    // Stays at -1 when the file has no notes. That is a condition for the chord-name kind of file
    // below, and it also decides whether parts are cut off at the last note.
    double lastNoteOn = -1.0;
    std::vector<Marker> markers;
    juce::Array<juce::uint8> codes;

    for (int t = 0; t < midiFile.getNumTracks(); ++t)
    {
        for (const auto* holder : *midiFile.getTrack (t))
        {
            const auto& message = holder->message;

            if (message.isNoteOn())
            {
                lastNoteOn = juce::jmax (lastNoteOn, message.getTimeStamp());
            }
            else if (message.isMetaEvent())
            {
                const auto type = message.getMetaEventType();

                if (type == markerMetaType)
                {
                    markers.push_back ({message.getTimeStamp(), markerText (message).trim()});
                }
                else if (type == 0x7f && message.getMetaEventLength() > 6)
                {
                    // A sequencer-specific event counts only if it starts with these six bytes;
                    // what follows is one part code per bar. The length test above makes sure that
                    // there are six bytes to compare and at least one code after them.
                    static const juce::uint8 partCodeHeader[] = {0x00, 0x00, 0x00, 0x6a, 0x00, 0x06};
                    const auto* data = message.getMetaEventData();

                    if (std::equal (std::begin (partCodeHeader), std::end (partCodeHeader), data))
                        codes.addArray (data + 6, message.getMetaEventLength() - 6);
                }
            }
        }
    }

    // Known codes are 0 (no part starts in this bar), 1 and 2. A single higher value means the
    // data is something else, and all of it is dropped.
    if (std::any_of (codes.begin(), codes.end(), [] (juce::uint8 code) { return code > 2; }))
        codes.clear();

    // Markers were collected track by track, so they need sorting by time; the stable sort keeps
    // the track order for equal ticks.
    std::stable_sort (markers.begin(), markers.end(),
                      [] (const Marker& a, const Marker& b) { return a.tick < b.tick; });

    auto isChordFile = (!markers.empty() && markers.front().text.equalsIgnoreCase (countInMarker)) ||
                       name.endsWithIgnoreCase ("-ChordMarkers");
    auto chordNameFile = false;

    // The content test is a last resort, for files without notes that neither the first marker nor
    // the file name gives away.
    if (!isChordFile && lastNoteOn < 0.0 && isChordNameMarkerFile (markers))
        isChordFile = chordNameFile = true;

    // A file with part codes but no sign of chords still goes on: it yields parts, with
    // isChordFile false.
    if (!isChordFile && codes.isEmpty())
        return {};

    MidiChordInfo info;
    info.isChordFile = isChordFile;
    info.partCodes = codes;
    info.tempoMap = zell::readMidiTempoMap (midiFile);

    // Files recognised by their chord names have no count-in. Otherwise it is two bars of the
    // first meter, 3/4 giving 6 quarters, or 8 quarters when the file states no meter.
    if (chordNameFile)
        info.countInBeats = 0.0;
    else if (info.tempoMap.timeSigs.isEmpty())
        info.countInBeats = 8.0;
    else
        info.countInBeats = info.tempoMap.timeSigs.getFirst().numerator * 4.0 /
                            juce::jmax (1, info.tempoMap.timeSigs.getFirst().denominator) * 2.0;

    // Whoever places the chords on a timeline learns from the map where the music starts.
    info.tempoMap.leadInQuarters = info.countInBeats;

    {
        juce::MidiMessageSequence tempos;
        midiFile.findAllTempoEvents (tempos);
        tempos.sort();

        if (tempos.getNumEvents() > 0)
        {
            const auto secondsPerQuarter = tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote();
            info.bpm = secondsPerQuarter > 0.0 ? 60.0 / secondsPerQuarter : 0.0;
        }
    }

    const auto meters = tickMetersOf (midiFile);

    if (!codes.isEmpty())
    {
        const TempoClock clock (midiFile, ticksPerQuarter);
        double barTick = 0.0, lastBarTick = 0.0;

        // Steps through the bars with one code each, advancing by the meter in force at the bar's
        // start, so meter changes move the later parts correctly.
        for (int bar = 0; bar < codes.size(); ++bar)
        {
            const auto code = codes.getUnchecked (bar);

            // A part that would begin at or after the last note is left out, but the bar is still
            // counted, so endSeconds covers all coded bars.
            if (code != 0 && (lastNoteOn < 0.0 || barTick < lastNoteOn))
            {
                // In files of more than four bars, a part that starts in the second to last bar is
                // the ending: with 10 codes that is index 8.
                const auto ending = codes.size() > 4 && bar == codes.size() - 2;
                info.parts.add ({barTick / ticksPerQuarter, clock.secondsAt (barTick),
                                 ending ? "Ending" : (code == 1 ? "Part a" : "Part b")});
            }

            lastBarTick = barTick;
            barTick += ticksPerQuarter * quartersPerBar (meterAt (meters, barTick));
        }

        info.endSeconds = clock.secondsAt (barTick);
        info.lastBarSeconds = info.endSeconds - clock.secondsAt (lastBarTick);
    }

    int counted = 0;

    for (const auto& marker : markers)
    {
        if (marker.text.isEmpty() || marker.text.equalsIgnoreCase (countInMarker))
            continue;

        ++counted;
        const auto chordName = normaliseChordName (marker.text);

        // A marker that is no chord name is skipped but has been counted, and the chord before it
        // simply runs on.
        if (chordName.isEmpty() || !isCapitalNoteLetter (chordName[0]) || chordName.containsAnyOf (" \t"))
            continue;

        const auto beat = marker.tick / ticksPerQuarter;

        // A chord's length is known only when the next one arrives. Until then it has one bar,
        // which the last chord keeps: in 4/4, chords at beats 8 and 10 get lengths 2 and 4.
        if (!info.chords.isEmpty())
            info.chords.getReference (info.chords.size() - 1).length = beat - info.chords.getLast().beat;

        info.chords.add ({beat, quartersPerBar (meterAt (meters, marker.tick)), chordName});
    }

    // If more than a tenth of the markers were no chords, they are taken for other labels and all
    // chords are dropped: 9 of 10 are kept, 8 of 10 are not.
    if (info.chords.size() < 0.9 * counted)
        info.chords.clear();

    // Here the last chord may sound until the end of the file. It is only ever lengthened, never
    // cut below its one bar.
    if (chordNameFile && !info.chords.isEmpty())
    {
        auto& last = info.chords.getReference (info.chords.size() - 1);
        const auto fileEnd = midiFile.getLastTimestamp() / ticksPerQuarter;

        if (fileEnd > last.beat + last.length)
            last.length = fileEnd - last.beat;
    }

    return info;
}

juce::Result readMidiFile (const juce::File& file, juce::MidiFile& midiFile, bool createMatchingNoteOffs,
                           juce::int64 maxBytes)
{
    midiFile.clear();
    juce::MemoryBlock bytes;
    auto result = zell::platform::readWholeFile (file, maxBytes, bytes);
    // The stream reads straight from bytes without a copy, so bytes has to outlive it.
    juce::MemoryInputStream in (bytes, false);

    if (result.wasOk() && !midiFile.readFrom (in, createMatchingNoteOffs))
    {
        midiFile.clear();
        result = juce::Result::fail ("it is not a MIDI file");
    }

    // Wraps both kinds of failure in one sentence, such as "song.mid" cannot be read: it is not a
    // MIDI file. In either case midiFile is left empty.
    return result.wasOk() ? result
                          : juce::Result::fail ("\"" + file.getFileName() +
                                                "\" cannot be read: " + result.getErrorMessage() + ".");
}

MidiChordInfo readChordsFromMidiFile (const juce::File& file)
{
    juce::MidiFile midiFile;

    if (readMidiFile (file, midiFile, true).failed())
        return {};

    // The name goes in without its extension because the reader looks for "-ChordMarkers" at its
    // very end.
    return readChordsFromMidi (midiFile, file.getFileNameWithoutExtension());
}

// A MIDI file with the recording's own name decides alone, even when its length does not fit.
// Failing that, the folder's MIDI files are compared, and they give a result only if those with
// parts agree on the part codes.
MidiChordInfo scanMidiFilesForChords (const juce::File& recording, double lengthSeconds)
{
    const auto sibling = recording.withFileExtension ("mid");

    if (sibling != recording && sibling.existsAsFile())
    {
        auto info = readChordsFromMidiFile (sibling);
        return lengthFits (info, lengthSeconds) ? info : MidiChordInfo();
    }

    constexpr int maxFiles = 64;
    auto files = recording.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.mid");

    // A folder with more files than this is given up without reading any of them.
    if (files.size() > maxFiles)
        return {};

    // Directory order is arbitrary; name order makes the choice between equal files repeatable.
    files.sort();

    std::optional<MidiChordInfo> candidate;

    for (const auto& file : files)
    {
        auto info = readChordsFromMidiFile (file);

        if (info.parts.isEmpty())
            continue;

        // Different part codes mean that the files describe different songs, so no choice is made.
        // With equal codes the file with more parts wins, as parts past a file's last note are
        // missing; a tie keeps the earlier name.
        if (!candidate.has_value())
            candidate = std::move (info);
        else if (info.partCodes != candidate->partCodes)
            return {};
        else if (info.parts.size() > candidate->parts.size())
            candidate = std::move (info);
    }

    if (candidate.has_value() && lengthFits (*candidate, lengthSeconds))
        return *candidate;

    return {};
}

//==============================================================================
juce::String normaliseChordName (const juce::String& text)
{
    auto name = text.trim();

    while (name.endsWithChar ('.'))
        name = name.dropLastCharacters (1);

    // Text made up of dots alone ends up empty here and has no second character to look at.
    if (name.isEmpty())
        return name;

    const auto rootLength = isRootAccidental (name[1]) ? 2 : 1;
    const auto slash = name.indexOfChar (rootLength, '/');
    const auto qualityEnd = slash < 0 ? name.length() : slash;

    // A bare "2" after the root becomes "add9", with any bass kept: "C2/E" gives "Cadd9/E" and
    // "Bb2" gives "Bbadd9", while "Csus2" stays as it is.
    if (name.substring (rootLength, qualityEnd) == "2")
        return name.substring (0, rootLength) + "add9" + name.substring (qualityEnd);

    return name;
}

// Consumes the text from left to right as root, digits, known tokens and an optional bass.
// "F#m7b5/C" passes as F#, m, 7, b, 5 and the bass C; "Chorus" fails at its "h".
bool looksLikeChordMarkerName (const juce::String& text)
{
    if (!isCapitalNoteLetter (text[0]))
        return false;

    // The first match is taken, so "maj" and "min" have to stand before "m"; otherwise "Cmaj7"
    // would lose its "m" and fail at the "a".
    static const char* const tokens[] = {"maj", "min", "dim", "aug", "sus", "add", "M", "m", "+",
                                         "-",   "#",   "b",   "(",   ")",   ",",   "^", "o"};
    const auto length = text.length();
    auto i = isRootAccidental (text[1]) ? 2 : 1;

    while (i < length)
    {
        const auto c = text[i];

        if (c >= '0' && c <= '9')
        {
            ++i;
            continue;
        }

        if (c == '/')
        {
            // A digit after the slash belongs to the chord, as in "C6/9", and the scan goes on.
            if (text[i + 1] >= '0' && text[i + 1] <= '9')
            {
                ++i;
                continue;
            }

            // Anything else after the slash must be a bass note that ends the text: "C/Bb" passes,
            // "C/G7" does not.
            const auto bass = text.substring (i + 1);
            return isCapitalNoteLetter (bass[0]) &&
                   (bass.length() == 1 || (bass.length() == 2 && isRootAccidental (bass[1])));
        }

        const auto rest = text.substring (i);
        const auto* const* token = std::find_if (std::begin (tokens), std::end (tokens),
                                                 [&rest] (const char* t) { return rest.startsWith (t); });

        if (token == std::end (tokens))
            return false;

        i += (int)std::strlen (*token);
    }

    return true;
}
} // namespace riffmill
