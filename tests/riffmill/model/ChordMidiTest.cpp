/*
 * Checks both directions of the chord MIDI code: writing a file of chord markers and notes from a
 * band's MIDI bytes and timed chords, and reading chords or song parts back from MIDI files. The
 * tests build their input in memory from lists of track, tick and message, and read the output
 * with JUCE or, in one case, with mido as an outside reader. Beds use 480 ticks per quarter note
 * and marker files 120, so the same beat has another tick number on each side.
 */
#include "ChordMidiTestSupport.h"

#include "riffmill/model/BiabChords.h"
#include "riffmill/model/ChordMidi.h"
#include "riffmill/model/ChordNames.h"
#include "riffmill/model/ChordText.h"

#include <gtest/gtest.h>

using chordmiditest::bytesOf;
using chordmiditest::Event;
using chordmiditest::marker;
using chordmiditest::midiFileOf;

namespace
{
// One 4/4 bar at 480 ticks per quarter note, 1920 ticks, the spacing of the bars in the test
// files.
constexpr int barTicks = 4 * 480;

riffmill::TimedChord timed (const char* label, double start, double length)
{
    riffmill::TimedChord chord;
    chord.label = label;
    chord.startBeat = start;
    chord.lengthBeats = length;
    return chord;
}

juce::MidiMessage tempo (double bpm)
{
    // MIDI stores a tempo as microseconds per quarter note: 100 BPM becomes 600000, the number
    // looked for in the mido dump.
    return juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / bpm));
}

/** A Band-in-a-Box sequencer-specific event carrying one part code per bar. */
juce::MidiMessage partCodes (std::initializer_list<juce::uint8> codes)
{
    juce::MemoryBlock data;
    // The third byte is the length of the event. It stays 0 here and is filled in once the codes
    // have been appended.
    const juce::uint8 header[] = {0xff, 0x7f, 0, 0x00, 0x00, 0x00, 0x6a, 0x00, 0x06};
    data.append (header, sizeof (header));

    for (const auto code : codes)
        data.append (&code, 1);

    // The length counts the six bytes after it and the codes, so eight codes give 14. A MIDI
    // length uses the top bit of a byte to announce another one, so this single byte holds at most
    // 127, which leaves room for 121 codes.
    static_cast<juce::uint8*> (data.getData())[2] = (juce::uint8) (6 + codes.size());
    return juce::MidiMessage (data.getData(), (int)data.getSize());
}

/** A Band-in-a-Box file of 120 BPM 4/4 bars with the given codes and a note at the start of every bar up to
    notesUntilBar (exclusive). */
juce::MidiFile biabFile (std::initializer_list<juce::uint8> codes, int notesUntilBar)
{
    std::vector<Event> events{
        {0, 0, tempo (120)}, {0, 0, juce::MidiMessage::timeSignatureMetaEvent (4, 4)}, {0, 0, partCodes (codes)}};

    // Each note lasts 400 of the bar's 1920 ticks and sits on track 1, apart from the codes on
    // track 0. With fewer notes than codes the later bars are silent, which affects the parts the
    // reader keeps.
    for (int bar = 0; bar < notesUntilBar; ++bar)
    {
        events.push_back ({1, (double)bar * barTicks, juce::MidiMessage::noteOn (1, 48, (juce::uint8)90)});
        events.push_back ({1, (double)bar * barTicks + 400, juce::MidiMessage::noteOff (1, 48)});
    }

    return midiFileOf (events);
}

/** Messages of a mido dump of one track with the given "type". */
juce::Array<juce::var> messagesOfType (const juce::var& track, const juce::String& type)
{
    juce::Array<juce::var> found;

    // getArray gives a null pointer for a value that is not an array, so callers have to pass a
    // track from a dump they have checked.
    for (const auto& message : *track.getArray())
        if (message["type"].toString() == type)
            found.add (message);

    return found;
}

class ChordMidiFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The home folder is private to this test process, so parallel tests never share the folder.
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                     .getNonexistentChildFile ("zellbox-chord-midi", "", false);
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File save (const juce::String& name, const juce::MidiFile& file)
    {
        const auto target = folder.getChildFile (name);
        const auto bytes = bytesOf (file);
        // EXPECT, because the ASSERT macros of gtest return without a value and do not compile in
        // a function that returns one.
        EXPECT_TRUE (target.replaceWithData (bytes.getData(), bytes.getSize()));
        return target;
    }

    juce::File folder;
};

// Four bars of 4/4 that start at beat 8 of the bed, not at 0. The writer counts from the first
// chord, so what lies before it is dropped and the count-in takes its place.
const juce::Array<riffmill::TimedChord> fourChords{timed ("C", 8, 4), timed ("G", 12, 4), timed ("Am/E", 16, 4),
                                                   timed ("Fmaj7", 20, 4)};
} // namespace

TEST_F (ChordMidiFiles, ChordMarkerFileAsAnOutsideReaderSeesIt)
{
    const auto bed = bytesOf (midiFileOf ({{0, 0, juce::MidiMessage::keySignatureMetaEvent (-3, true)},
                                           {0, 0, juce::MidiMessage::timeSignatureMetaEvent (4, 4)},
                                           {0, 0, tempo (100)},
                                           {0, 12 * 480, tempo (90)},
                                           {1, 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8)90)}}));
    const auto target = folder.getChildFile ("Song-ChordMarkers.mid");
    bool mixed = true;
    ASSERT_TRUE (riffmill::saveChordMarkerMidi (target, bed, fourChords, &mixed).wasOk());
    EXPECT_FALSE (mixed);

    const auto dump = chordmiditest::readWithMido (target);
    ASSERT_TRUE (dump.isObject());
    EXPECT_EQ ((int)dump["type"], 1);
    EXPECT_EQ ((int)dump["ticks"], 120);
    ASSERT_EQ (dump["tracks"].size(), 1);
    const auto track = dump["tracks"][0];

    // The meta events at tick 0, in order, before anything sounds.
    juce::StringArray head;
    // Key, tempo, meter and count-in marker have to come in this order, although the bed had its
    // tempo after the meter.
    for (int i = 0; i < 4; ++i)
        head.add (track[i]["type"].toString() + "@" + track[i]["tick"].toString());
    EXPECT_EQ (head.joinIntoString (" "), "key_signature@0 set_tempo@0 time_signature@0 marker@0");
    EXPECT_EQ (track[0]["key"].toString(), "Cm");
    EXPECT_EQ ((int)track[1]["tempo"], 600000);
    EXPECT_EQ (track[3]["text"].toString(), "Count-In");

    const auto tempos = messagesOfType (track, "set_tempo");
    ASSERT_EQ (tempos.size(), 2);
    // The bed beat less the first chord's beat, plus the count-in, at 120 ticks per beat: 1440,
    // which is also the tick of the G marker that shares beat 12 with this tempo.
    EXPECT_EQ ((int)tempos[1]["tick"], (12 - 8 + 8) * 120);

    juce::StringArray hits, markers, chordNotes;
    for (const auto& m : messagesOfType (track, "note_on"))
    {
        // mido numbers channels from 0, so 9 is MIDI channel 10, the drums, and 0 is channel 1.
        if ((int)m["channel"] == 9)
        {
            EXPECT_EQ ((int)m["note"], 37);
            hits.add (m["tick"].toString());
        }
        else
        {
            EXPECT_EQ ((int)m["channel"], 0);
            chordNotes.add (m["tick"].toString() + ":" + m["note"].toString());
        }
        EXPECT_EQ ((int)m["velocity"], 95);
    }
    for (const auto& m : messagesOfType (track, "marker"))
        markers.add (m["text"].toString() + "@" + m["tick"].toString());

    EXPECT_EQ (hits.joinIntoString (" "), "0 120 240 360 480 600 720 840");
    EXPECT_EQ (markers.joinIntoString (" "), "Count-In@0 C@960 G@1440 Am/E@1920 FMaj7@2400");
    // A slash bass goes below the chord: Am/E has the low E, 52, under 69, 72 and 76.
    EXPECT_EQ (chordNotes.joinIntoString (" "), "960:60 960:64 960:67 1440:67 1440:71 1440:74 1920:52 1920:69 1920:72 "
                                                "1920:76 2400:65 2400:69 2400:72 2400:76");

    juce::StringArray offs;
    // Note 60 occurs in the C chord alone, so its one note-off shows that the chord lasts 4 beats,
    // from 960 to 1440. Of the count-in only the first hit is looked at, which ends after 60
    // ticks, half a beat.
    for (const auto& m : messagesOfType (track, "note_off"))
        if ((int)m["channel"] == 0 && (int)m["note"] == 60)
            offs.add (m["tick"].toString());
        else if ((int)m["channel"] == 9 && (int)m["tick"] == 60)
            offs.add ("hit");
    EXPECT_EQ (offs.joinIntoString (" "), "hit 1440");
    EXPECT_EQ (track[track.size() - 1]["type"].toString(), "end_of_track");
}

TEST (ChordMidi, CountInAndScaleFollowTheBandsMeters)
{
    struct Case
    {
        const char* name;
        std::vector<std::tuple<double, int, int>> meters;
        int hits;
        const char* timeSigs; // "tick:n/d" as the marker file holds them
        std::vector<int> chordTicks;
        bool mixed;
    };

    // A 3/4 bed gets two bars of three hits, so its first chord is at 6 * 120 = 720. A bed wholly
    // in 6/8 is written as 4/4 with one beat per dotted quarter: four quarters are 4 / 1.5 beats,
    // or 320 ticks, hence 960, 1280, 1600. With 4/4 and 12/8 mixed nothing is scaled, and the 12/8
    // at quarter 16 lands at (16 - 8 + 8) * 120 = 1920.
    const Case cases[] = {
        {"no meter", {}, 8, "", {960, 1440, 1920, 2400}, false},
        {"3/4", {{0, 3, 4}}, 6, "0:3/4", {720, 1200, 1680, 2160}, false},
        {"6/8 throughout", {{0, 6, 8}, {480 * 9, 6, 8}}, 8, "0:4/4", {960, 1280, 1600, 1920}, false},
        {"4/4 and 12/8", {{0, 4, 4}, {480 * 16, 12, 8}}, 8, "0:4/4 1920:12/8", {960, 1440, 1920, 2400}, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts as the opposite of the expected value, so a function that leaves it alone fails.
        bool mixed = !c.mixed;
        const auto bytes = riffmill::writeChordMarkerMidi (chordmiditest::bedWithMeters (c.meters), fourChords, &mixed);
        EXPECT_EQ (mixed, c.mixed);

        juce::MidiFile file;
        juce::MemoryInputStream in (bytes, false);
        ASSERT_TRUE (file.readFrom (in));
        ASSERT_EQ (file.getNumTracks(), 1);
        EXPECT_EQ (file.getTimeFormat(), 120);

        int hits = 0;
        juce::StringArray timeSigs;
        std::vector<int> chordTicks;

        for (const auto* holder : *file.getTrack (0))
        {
            const auto& m = holder->message;
            const auto tick = juce::roundToInt (m.getTimeStamp());

            if (m.isNoteOn() && m.getChannel() == 10)
                ++hits;
            else if (m.isTimeSignatureMetaEvent())
            {
                int n = 0, d = 0;
                m.getTimeSignatureInfo (n, d);
                timeSigs.add (juce::String (tick) + ":" + juce::String (n) + "/" + juce::String (d));
            }
            else if (m.isTextMetaEvent() && m.getMetaEventType() == 6 && m.getTextFromTextMetaEvent() != "Count-In")
                chordTicks.push_back (tick);
        }

        EXPECT_EQ (hits, c.hits);
        EXPECT_EQ (timeSigs.joinIntoString (" "), c.timeSigs);
        EXPECT_EQ (chordTicks, c.chordTicks);
    }

    // Without chords the result is an empty block, not a file with just a count-in.
    EXPECT_TRUE (riffmill::writeChordMarkerMidi (chordmiditest::bedWithMeters ({{0, 4, 4}}), {}).isEmpty());
}

TEST (ChordMidi, CompoundTempoKeepsTheBeatsRealSpeed)
{
    const auto bed =
        bytesOf (midiFileOf ({{0, 0, juce::MidiMessage::timeSignatureMetaEvent (12, 8)}, {0, 0, tempo (120)}}));
    const auto bytes = riffmill::writeChordMarkerMidi (bed, fourChords);
    juce::MidiFile file;
    juce::MemoryInputStream in (bytes, false);
    ASSERT_TRUE (file.readFrom (in));

    juce::MidiMessageSequence tempos;
    file.findAllTempoEvents (tempos);
    ASSERT_EQ (tempos.getNumEvents(), 1);
    // At 120 BPM a quarter lasts 0.5 s, and a 12/8 beat is a dotted quarter, 0.75 s. The marker
    // file writes that beat as a plain quarter, so its quarter has to last 0.75 s for the chords
    // to stay in time.
    EXPECT_NEAR (tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.75, 1e-9);
}

// The bed's tempo, meter and key events are written afresh from their checked values; malformed ones (a tempo
// of five bytes or of zero, a meter of 4/2^40, a key of nine sharps) are left out, and every marker survives.
TEST (ChordMidi, OnlyWellFormedConductorEventsAreWritten)
{
    const auto meta = [] (std::initializer_list<juce::uint8> bytes)
    { return juce::MidiMessage (std::data (bytes), (int)bytes.size()); };

    const auto bed = bytesOf (midiFileOf ({{0, 0, meta ({0xff, 0x51, 0x05, 0x07, 0xa1, 0x20, 0x00, 0x00})},
                                           {0, 0, meta ({0xff, 0x51, 0x03, 0x00, 0x00, 0x00})},
                                           {0, 0, tempo (100)},
                                           {0, 0, meta ({0xff, 0x58, 0x04, 0x04, 0x28, 0x18, 0x08})},
                                           {0, 0, juce::MidiMessage::timeSignatureMetaEvent (3, 4)},
                                           {0, 0, meta ({0xff, 0x59, 0x02, 0x09, 0x00})},
                                           {0, 1920, tempo (90)}}));

    juce::MidiFile file;
    const auto bytes = riffmill::writeChordMarkerMidi (bed, fourChords);
    juce::MemoryInputStream in (bytes, false);
    ASSERT_TRUE (file.readFrom (in));
    ASSERT_EQ (file.getNumTracks(), 1);

    juce::StringArray conductor, markers;

    for (const auto* holder : *file.getTrack (0))
    {
        const auto& m = holder->message;

        // Lists the payload length of each tempo and the raw data bytes of each meter, so an event
        // with odd contents would show up in the comparison.
        if (m.isTempoMetaEvent())
            conductor.add ("tempo " + juce::String (m.getMetaEventLength()) + " " +
                           juce::String (juce::roundToInt (60.0 / m.getTempoSecondsPerQuarterNote())));
        else if (m.isTimeSignatureMetaEvent() || m.getMetaEventType() == 0x58)
            conductor.add ("meter " + juce::String (m.getMetaEventData()[0]) + " " +
                           juce::String (m.getMetaEventData()[1]));
        else if (m.isKeySignatureMetaEvent())
            conductor.add ("key");
        else if (m.getMetaEventType() == 6)
            markers.add (m.getTextFromTextMetaEvent());
    }

    // The second meter byte is a power of two: 3 and 2 mean 3/4, as 2 to the power of 2 is 4.
    EXPECT_EQ (conductor.joinIntoString ("|"), "tempo 3 100|tempo 3 90|meter 3 2");
    EXPECT_EQ (markers.joinIntoString ("|"), "Count-In|C|G|Am/E|FMaj7");
}

TEST (ChordMidi, MarkerFileReadsBackIntoTheSameChords)
{
    // Every quality with and without a slash bass, as a section's chords would come out of a render.
    juce::Array<riffmill::Chord> chords;
    for (const auto* quality : {"maj", "min", "dim", "aug", "sus2", "sus4", "dom7", "maj7", "min7", "dom9", "halfdim",
                                "6", "min6", "dom13", "add9", "69", "maj9", "min9", "7sus4"})
    {
        // chords.size() is the index of the chord about to be added, so the roots walk through
        // noteNames and start over after twelve. The chords at indexes 0, 3, 6 and so on carry the
        // bass.
        riffmill::Chord chord;
        chord.note = riffmill::noteNames[chords.size() % 12];
        chord.quality = quality;
        chord.bass = chords.size() % 3 == 0 ? "G#" : "";
        chords.add (chord);
    }

    juce::Array<riffmill::TimedChord> bedChords;
    // Starting at beat 4 with lengths of 2 and 4 by turns, a wrong start or length cannot hide
    // behind equal spacing.
    auto beat = 4.0;
    for (const auto& chord : chords)
    {
        const auto length = bedChords.size() % 2 == 0 ? 2.0 : 4.0;
        bedChords.add (timed (riffmill::chordLabel (chord).toRawUTF8(), beat, length));
        beat += length;
    }

    const auto bytes = riffmill::writeChordMarkerMidi (chordmiditest::bedWithMeters ({{0, 4, 4}}), bedChords);
    juce::MidiFile file;
    juce::MemoryInputStream in (bytes, false);
    ASSERT_TRUE (file.readFrom (in));

    // The name given says nothing about chords and the file has notes, so it is the Count-In
    // marker that identifies it.
    const auto info = riffmill::readChordsFromMidi (file, "anything");
    EXPECT_TRUE (info.isChordFile);
    EXPECT_EQ (info.countInBeats, 8.0);
    EXPECT_EQ (info.tempoMap.leadInQuarters, 8.0);
    EXPECT_TRUE (info.parts.isEmpty());
    ASSERT_EQ (info.chords.size(), chords.size());

    for (int i = 0; i < chords.size(); ++i)
    {
        SCOPED_TRACE (bedChords[i].label);
        const auto& event = info.chords[i];
        EXPECT_EQ (event.name, riffmill::biabChordName (bedChords[i].label));
        // Both sides are measured from the first chord, since the file puts it straight after the
        // count-in whatever its beat in the bed.
        EXPECT_DOUBLE_EQ (event.beat - info.countInBeats, bedChords[i].startBeat - bedChords[0].startBeat);
        // A marker carries no length, so a chord lasts until the next one. The last chord, at
        // index 18, was given 2 beats but reads back as 4.
        EXPECT_DOUBLE_EQ (event.length, i + 1 < chords.size() ? bedChords[i].lengthBeats : 4.0);

        riffmill::Chord read;
        ASSERT_TRUE (riffmill::parseChordName (event.name, read));
        EXPECT_EQ (riffmill::chordLabel (read), riffmill::chordLabel (chords[i]));
    }
}

TEST (ChordMidi, WhatMakesAFileAChordFile)
{
    const auto markersAtBars = [] (std::initializer_list<const char*> texts, bool withNotes)
    {
        std::vector<Event> events;
        int bar = 0;
        for (const auto* text : texts)
            events.push_back ({0, (double)barTicks * bar++, marker (text)});

        // A silent controller event at bar 12 puts the end of the file at beat 48, where the last
        // chord ends.
        events.push_back ({1, (double)barTicks * 12, juce::MidiMessage::controllerEvent (1, 7, 100)});

        if (withNotes)
            events.push_back ({1, 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8)80)});

        return midiFileOf (events);
    };

    const auto names = [] (const riffmill::MidiChordInfo& info)
    {
        juce::StringArray list;
        for (const auto& c : info.chords)
            list.add (c.name + "@" + chordmiditest::number (c.beat) + "+" + chordmiditest::number (c.length));
        return list.joinIntoString (" ");
    };

    // Without a count-in marker or a telling name, a file counts only if it has no notes and at
    // least 90 % of its markers are chords. Here it is 4 of 5, or 80 %; the next file has 9 of 10.
    EXPECT_TRUE (riffmill::readChordsFromMidi (markersAtBars ({"C", "G", "Am", "F", "Intro"}, false), "x").isEmpty());

    const auto nineOfTen = riffmill::readChordsFromMidi (
        markersAtBars ({"C", "G", "Am", "F", "C", "G", "Am", "F", "Dm", "Intro"}, false), "x");
    EXPECT_TRUE (nineOfTen.isChordFile);
    EXPECT_EQ (nineOfTen.countInBeats, 0.0);
    // Intro, at beat 36, is no chord and does not end the Dm either, which runs from 32 to 48.
    EXPECT_EQ (names (nineOfTen), "C@0+4 G@4+4 Am@8+4 F@12+4 C@16+4 G@20+4 Am@24+4 F@28+4 Dm@32+16");

    EXPECT_TRUE (riffmill::readChordsFromMidi (
                     markersAtBars ({"C", "G", "Am", "F", "C", "G", "Am", "F", "Dm", "Intro"}, true), "x")
                     .isEmpty());

    // The name alone makes a chord-marker file.
    const auto named = riffmill::readChordsFromMidi (markersAtBars ({"Intro", "C", "D"}, true), "Song-chordmarkers");
    EXPECT_TRUE (named.isChordFile);
    EXPECT_EQ (named.countInBeats, 8.0);
    // Two of three markers are chords, too few to keep any, yet the file still counts as a chord
    // file and reports a count-in of 8 beats without having a marker for it.
    EXPECT_EQ (names (named), "");

    const auto normalised = riffmill::readChordsFromMidi (
        markersAtBars ({"Count-In", "G2", "C.", "Cmaj7 (#11)", "D", "E", "F", "G2/B", "A", "Bb..", "C", "Dm"}, true),
        "x");
    // The count-in is not among the markers judged: 10 of the other 11 read as chords, about 91 %.
    // "Cmaj7 (#11)" at beat 12 is the one that does not, so the C before it lasts 8 beats.
    EXPECT_EQ (names (normalised), "Gadd9@4+4 C@8+8 D@16+4 E@20+4 F@24+4 Gadd9/B@28+4 A@32+4 Bb@36+4 C@40+4 Dm@44+4");

    // Fewer than 90 % of the markers read as chords: none are kept.
    const auto tooFew =
        riffmill::readChordsFromMidi (markersAtBars ({"count-in", "C", "G", "Intro", "Verse"}, true), "x");
    EXPECT_TRUE (tooFew.isChordFile);
    EXPECT_TRUE (tooFew.chords.isEmpty());

    // SMPTE time runs in frames, not in beats, so there is no beat to place a chord on, and
    // neither the count-in nor the name helps.
    auto smpte = markersAtBars ({"Count-In", "C"}, false);
    smpte.setSmpteTimeFormat (25, 40);
    EXPECT_TRUE (riffmill::readChordsFromMidi (smpte, "x-ChordMarkers").isEmpty());
}

TEST (ChordMidi, PartCodesMarkTheBarsOfTheSong)
{
    struct Case
    {
        const char* name;
        juce::MidiFile file;
        const char* parts; // "name@beat/seconds"
        double endSeconds, lastBarSeconds;
    };

    // From bar 4 on a bar lasts 4 s instead of 2, and from bar 6 on it has three beats, 3 s. So
    // bar 5 starts at 4 * 2 + 4 = 12 s, bar 6 at 16 s, and the end is 16 + 2 * 3 = 22 s. The two
    // events sit on a track of their own and still count for the whole file.
    auto withTempoChange = biabFile ({0, 1, 1, 2, 2, 1, 1, 0}, 8);
    juce::MidiMessageSequence extra;
    auto slower = tempo (60);
    slower.setTimeStamp (4.0 * barTicks);
    extra.addEvent (slower);
    auto threeFour = juce::MidiMessage::timeSignatureMetaEvent (3, 4);
    threeFour.setTimeStamp (6.0 * barTicks);
    extra.addEvent (threeFour);
    withTempoChange.addTrack (extra);

    // The codes continue from one track to the next, giving the same eight as above. Without a
    // tempo event the MIDI default of 120 BPM applies, and without notes no part is dropped as
    // silent.
    auto split = midiFileOf ({{0, 0, partCodes ({0, 1, 1})}, {1, 0, partCodes ({2, 2, 1, 1, 0})}});

    // Bars count from 0. Code 0 marks nothing, 1 gives Part a and 2 Part b, and the last marked
    // bar of the eight becomes Ending: bar 6, beat 24, 12 s. When the notes stop in bar 2 only the
    // part at bar 1 is left, yet the length still follows from the eight codes, 8 * 2 = 16 s.
    const Case cases[] = {
        {"all bars sound", biabFile ({0, 1, 1, 2, 2, 1, 1, 0}, 8),
         "Part a@4/2 Part a@8/4 Part b@12/6 Part b@16/8 Part a@20/10 Ending@24/12", 16.0, 2.0},
        {"notes end early", biabFile ({0, 1, 1, 2, 2, 1, 1, 0}, 3), "Part a@4/2", 16.0, 2.0},
        {"tempo and meter change", std::move (withTempoChange),
         "Part a@4/2 Part a@8/4 Part b@12/6 Part b@16/8 Part a@20/12 Ending@24/16", 22.0, 3.0},
        {"codes over two tracks, no notes", std::move (split),
         "Part a@4/2 Part a@8/4 Part b@12/6 Part b@16/8 Part a@20/10 Ending@24/12", 16.0, 2.0},
        {"four codes have no ending", biabFile ({1, 2, 2, 1}, 5), "Part a@0/0 Part b@4/2 Part b@8/4 Part a@12/6", 8.0,
         2.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto info = riffmill::readChordsFromMidi (c.file, "x");
        juce::StringArray parts;
        for (const auto& p : info.parts)
            parts.add (p.name + "@" + chordmiditest::number (p.beat) + "/" + chordmiditest::number (p.seconds));

        EXPECT_FALSE (info.isChordFile);
        EXPECT_EQ (parts.joinIntoString (" "), c.parts);
        EXPECT_DOUBLE_EQ (info.endSeconds, c.endSeconds);
        EXPECT_DOUBLE_EQ (info.lastBarSeconds, c.lastBarSeconds);
    }

    const auto info = riffmill::readChordsFromMidi (biabFile ({0, 1, 2, 0}, 4), "x");
    EXPECT_EQ (info.partCodes, juce::Array<juce::uint8> ({0, 1, 2, 0}));
    EXPECT_DOUBLE_EQ (info.bpm, 120.0);
    EXPECT_EQ (info.countInBeats, 8.0);
    ASSERT_EQ (info.tempoMap.tempos.size(), 1);

    // A single code 3 makes the whole list unusable, not just its bar.
    EXPECT_TRUE (riffmill::readChordsFromMidi (biabFile ({0, 1, 3, 1, 2}, 5), "x").isEmpty());
}

TEST_F (ChordMidiFiles, ScanFindsTheFileThatBelongsToARecording)
{
    const auto recording = folder.getChildFile ("take.wav");
    ASSERT_TRUE (recording.replaceWithText ("not audio"));

    // Eight bars of 2 s: the recording may last from 14 s to 28 s.
    save ("take.mid", biabFile ({0, 1, 1, 2, 2, 1, 1, 0}, 8));
    // As long as take.mid but with other codes and another name; the file named like the recording
    // has to win.
    save ("other.mid", biabFile ({1, 1, 1, 1, 1, 1, 1, 1}, 8));

    // Both limits are inclusive. The lower one is the song without its last bar, 16 - 2 = 14 s.
    for (const auto& [seconds, found] :
         {std::pair{15.0, true}, {14.0, true}, {13.9, false}, {28.0, true}, {28.1, false}})
    {
        SCOPED_TRACE (seconds);
        EXPECT_EQ (riffmill::scanMidiFilesForChords (recording, seconds).parts.size(), found ? 6 : 0);
    }
}

TEST_F (ChordMidiFiles, ScanOfAFolderWantsOneSongOnly)
{
    // Only a path here: no recording is written, and no MIDI file shares its name, so the choice
    // falls to the other files in the folder.
    const auto recording = folder.getChildFile ("take.wav");
    // These three hold equal codes and count as one song. They differ in how many bars have notes,
    // 3, 8 and 5, and the one with 8 keeps its six parts.
    save ("a.mid", biabFile ({0, 1, 1, 2, 2, 1, 1, 0}, 3));
    save ("b.mid", biabFile ({0, 1, 1, 2, 2, 1, 1, 0}, 8));
    save ("c.mid", biabFile ({0, 1, 1, 2, 2, 1, 1, 0}, 5));
    save ("plain.mid", midiFileOf ({{0, 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8)80)}}));
    ASSERT_TRUE (folder.getChildFile ("broken.mid").replaceWithText ("MThd?"));

    const auto found = riffmill::scanMidiFilesForChords (recording, 16.0);
    EXPECT_EQ (found.parts.size(), 6); // the file whose parts all sound
    EXPECT_EQ (riffmill::scanMidiFilesForChords (recording, 40.0), riffmill::MidiChordInfo());

    // Other codes of the same length make a second song, and with two to choose from the scan
    // returns nothing.
    save ("d.mid", biabFile ({0, 1, 1, 1, 2, 2, 2, 0}, 8));
    EXPECT_TRUE (riffmill::scanMidiFilesForChords (recording, 16.0).isEmpty());

    folder.getChildFile ("d.mid").deleteFile();
    for (int i = 0; i < 60; ++i)
        save ("many" + juce::String (i) + ".mid", midiFileOf ({}));
    EXPECT_TRUE (riffmill::scanMidiFilesForChords (recording, 16.0).isEmpty()); // 65 MIDI files

    // One file fewer makes 64, and the scan works again. Files without chords count towards this
    // limit too.
    folder.getChildFile ("many0.mid").deleteFile();
    EXPECT_EQ (riffmill::scanMidiFilesForChords (recording, 16.0).parts.size(), 6);
}

TEST_F (ChordMidiFiles, SavingReplacesTheFileWholeOrNotAtAll)
{
    const auto bed = chordmiditest::bedWithMeters ({{0, 4, 4}});
    const auto target = folder.getChildFile ("song-ChordMarkers.mid");
    ASSERT_TRUE (target.replaceWithText ("old"));

    // Without chords the save fails and leaves the target as it was.
    EXPECT_TRUE (riffmill::saveChordMarkerMidi (target, bed, {}).failed());
    EXPECT_EQ (target.loadFileAsString(), "old");

    ASSERT_TRUE (riffmill::saveChordMarkerMidi (target, bed, fourChords).wasOk());
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_EQ (written, riffmill::writeChordMarkerMidi (bed, fourChords));
    EXPECT_EQ (riffmill::readChordsFromMidiFile (target).chords.size(), 4);
    // A single file in the folder shows that no temporary file is left beside the target.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);

    // A missing folder is not created on the way; the save fails and names the path in its
    // message.
    const auto result = riffmill::saveChordMarkerMidi (folder.getChildFile ("missing/x.mid"), bed, fourChords);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("missing/x.mid"));
    EXPECT_TRUE (riffmill::readChordsFromMidiFile (folder.getChildFile ("none.mid")).isEmpty());
}

TEST (ChordMidi, MarkerTextsThatReadAsChords)
{
    // A 2 right after the root, at the end or before a slash, becomes add9. A longer number such
    // as 22 is left alone, and so is a 2 without a root. Dots at the end are dropped even when
    // nothing remains.
    const std::pair<const char*, const char*> normalised[] = {
        {" G2 ", "Gadd9"},     {"G2/B", "Gadd9/B"}, {"C.", "C"}, {"Am7...", "Am7"}, {"F#2", "F#add9"},
        {"Bb2/D", "Bbadd9/D"}, {"G22", "G22"},      {"C", "C"},  {"...", ""},       {"2", "2"},
    };

    for (const auto& [text, expected] : normalised)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (riffmill::normaliseChordName (text), expected);
    }

    // Only the shape is judged. After a slash a capital note with at most one accidental must
    // follow, so C/Bbb and C/e fail, while 6/9 passes as a suffix. A bracket has to follow without
    // a blank, and a comma at the end is allowed. Chorus fails although it begins with a root
    // letter.
    const std::pair<const char*, bool> shapes[] = {
        {"C", true},         {"F#m7b5", true},       {"Bbmaj9", true}, {"C6/9", true},    {"Am/G", true},
        {"D/F#", true},      {"Gsus4", true},        {"E7(#9)", true}, {"C^7", true},     {"Co7", true},
        {"Dm(add9),", true}, {"C+", true},           {"Cmin-", true},  {"Intro", false},  {"c", false},
        {"H7", false},       {"Cmaj7 (#11)", false}, {"C/", false},    {"C/Bbb", false},  {"C/e", false},
        {"Verse", false},    {"Cx", false},          {"", false},      {"Cadd9/E", true}, {"Chorus", false},
    };

    for (const auto& [text, expected] : shapes)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (riffmill::looksLikeChordMarkerName (text), expected);
    }
}
