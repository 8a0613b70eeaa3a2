/*
 * Checks how tempo and meter changes in MIDI files are read into a map placed in quarter notes.
 * The first tests build files in memory from events, the next has a Python script write them with
 * mido, and the last runs a command-line reader and is built only if its path is defined. MIDI
 * holds a tempo as whole microseconds a quarter note, so expected BPM values are either rounded
 * the same way or compared with a tolerance.
 */
#include "ChordMidiTestSupport.h"

#include "riffmill/model/MidiTempoMap.h"

#include <gtest/gtest.h>

namespace
{
using chordmiditest::Event;
using chordmiditest::midiFileOf;

// The rounding changes the tempo slightly: 140 BPM is stored as 428571 microseconds, which reads
// back as about 140.00014.
juce::MidiMessage tempo (double bpm)
{
    return juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / bpm));
}

juce::MidiMessage meter (int numerator, int denominator)
{
    return juce::MidiMessage::timeSignatureMetaEvent (numerator, denominator);
}

/** A time signature with a raw numerator byte, which timeSignatureMetaEvent would not write as 0. */
juce::MidiMessage rawMeter (juce::uint8 numerator, juce::uint8 exponent)
{
    // A time signature event carries four bytes: the numerator, the denominator as a power of two
    // (2 means 4, 3 means 8), the MIDI clocks per metronome click and the 32nd notes per quarter.
    const juce::uint8 data[] = {0xff, 0x58, 0x04, numerator, exponent, 24, 8};
    return juce::MidiMessage (data, (int)sizeof (data));
}
} // namespace

TEST (MidiTempoMap, ReadsTheFilesTempoAndMeterAsTheRulesSay)
{
    using T = MidiTempoMap::Tempo;
    using S = MidiTempoMap::TimeSig;

    struct Case
    {
        const char* name;
        // Each event is a track, a tick from the start of the file and a message. At the 480 ticks
        // a quarter used here, tick 3840 lies at quarter 8.
        std::vector<Event> events;
        std::vector<T> tempos;
        std::vector<S> timeSigs;
    };

    // A tempo is dropped if it lies too close to the last one kept, not to its neighbour. So
    // 120.006 goes, but 120.012 stays, being 0.012 away from the kept 120; a drift that only
    // reaches 120.008 leaves a single entry. In the late meter row, 6/8 at tick 240 lands on
    // quarter 0.5 behind an added 4/4, and the zero numerator is skipped.
    const Case cases[] = {
        {"nothing", {{0, 0, juce::MidiMessage::noteOn (1, 60, 0.5f)}}, {}, {}},
        {"later track wins at one tick",
         {{0, 0, tempo (100)}, {1, 0, juce::MidiMessage::noteOn (1, 60, 0.5f)}, {2, 0, tempo (140)}},
         {{0.0, 60.0 / (juce::roundToInt (60000000.0 / 140) / 1.0e6)}},
         {}},
        {"thinned against the last kept",
         {{0, 0, tempo (120)}, {0, 1920, tempo (120.006)}, {0, 3840, tempo (120.012)}},
         {{0.0, 120.0}, {8.0, 60.0 / (juce::roundToInt (60000000.0 / 120.012) / 1.0e6)}},
         {}},
        {"small drifts dropped",
         {{0, 0, tempo (120)}, {0, 1920, tempo (120.004)}, {0, 3840, tempo (120.008)}},
         {{0.0, 120.0}},
         {}},
        {"late first tempo", {{0, 16 * 480, tempo (90)}}, {{0.0, 120.0}, {16.0, 90.0}}, {}},
        {"repeated meter", {{0, 0, meter (3, 4)}, {0, 4800, meter (3, 4)}}, {}, {{0.0, 3, 4}}},
        {"late meter and zero numerator",
         {{0, 240, meter (6, 8)}, {0, 960, rawMeter (0, 2)}},
         {},
         {{0.0, 4, 4}, {0.5, 6, 8}}},
        {"fraction of a quarter", {{0, 0, meter (4, 4)}, {0, 240, meter (7, 8)}}, {}, {{0.0, 4, 4}, {0.5, 7, 8}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto map = zell::readMidiTempoMap (midiFileOf (c.events));

        // The size must match before the loop indexes both lists, so a mismatch ends the test
        // here.
        ASSERT_EQ ((size_t)map.tempos.size(), c.tempos.size());
        for (size_t i = 0; i < c.tempos.size(); ++i)
        {
            EXPECT_NEAR (map.tempos[(int)i].quarterNote, c.tempos[i].quarterNote, 1e-9);
            // The tolerance covers rows that expect the plain BPM: 90 is stored as 666667
            // microseconds and reads back about 0.00005 lower.
            EXPECT_NEAR (map.tempos[(int)i].bpm, c.tempos[i].bpm, 1e-4);
        }

        ASSERT_EQ ((size_t)map.timeSigs.size(), c.timeSigs.size());
        for (size_t i = 0; i < c.timeSigs.size(); ++i)
            EXPECT_EQ (map.timeSigs[(int)i], c.timeSigs[i]);

        // The lead-in stays 0 even in the rows whose first event comes late.
        EXPECT_EQ (map.leadInQuarters, 0.0);
    }
}

TEST (MidiTempoMap, TicksPerQuarterScalesPositionsAndSmpteGivesNothing)
{
    // At 960 ticks a quarter, tick 240 is quarter 0.25; at 480 it would be 0.5.
    const auto map = zell::readMidiTempoMap (midiFileOf ({{0, 0, tempo (100)}, {0, 240, tempo (80)}}, 960));
    ASSERT_EQ (map.tempos.size(), 2);
    EXPECT_DOUBLE_EQ (map.tempos[1].quarterNote, 0.25);

    // In SMPTE time a tick is a part of a second, here 25 frames of 40 ticks, and has no fixed
    // place in quarter notes. The result is therefore an empty map, although the file holds a
    // tempo and a meter.
    auto smpte = midiFileOf ({{0, 0, tempo (100)}, {0, 0, meter (3, 4)}});
    smpte.setSmpteTimeFormat (25, 40);
    EXPECT_EQ (zell::readMidiTempoMap (smpte), MidiTempoMap());
}

namespace
{
// Files as another program writes them: mido for the well-formed events, its raw meta messages for the rest.
constexpr const char* writeTempoFiles = R"(
import sys, mido
from mido.midifiles.meta import UnknownMetaMessage
folder = sys.argv[1]

def save(name, tracks, ticks=480):
    f = mido.MidiFile(type=1 if len(tracks) > 1 else 0, ticks_per_beat=ticks)
    for events in tracks:
        t = mido.MidiTrack()
        now = 0
        for tick, message in events:
            message.time = tick - now
            t.append(message)
            now = tick
        f.tracks.append(t)
    f.save(folder + '/' + name + '.mid')

tempo = lambda bpm: mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(bpm))
meter = lambda n, d: mido.MetaMessage('time_signature', numerator=n, denominator=d)
raw = lambda kind, *data: UnknownMetaMessage(kind, data)
note = lambda: mido.Message('note_on', note=60, velocity=90)

save('tracks-1-and-3', [[(0, tempo(120))], [(480, tempo(100))], [(0, note())], [(480, tempo(140))]])
save('drift-004', [[(0, tempo(120)), (1920, tempo(120.004)), (3840, tempo(120.008))]])
save('drift-006', [[(0, tempo(120)), (1920, tempo(120.006)), (3840, tempo(120.012))]])
save('late-90', [[(16 * 480, tempo(90))]])
save('late-120-and-4-4', [[(960, tempo(120)), (960, meter(4, 4)), (1920, tempo(100)), (1920, meter(3, 4))]])
save('repeated-3-4', [[(0, meter(3, 4)), (4 * 480, meter(3, 4)), (8 * 480, meter(6, 8))]])
save('numerator-0', [[(0, meter(3, 4)), (480, raw(0x58, 0, 2, 24, 8))]])
save('numerator-33', [[(0, meter(3, 4)), (480, raw(0x58, 33, 2, 24, 8)), (960, raw(0x58, 32, 6, 24, 8))]])
save('exponent-7', [[(0, meter(3, 4)), (480, raw(0x58, 4, 7, 24, 8)), (960, raw(0x58, 4, 31, 24, 8))]])
save('empty', [[(0, note())]])
save('quarter-of-960', [[(0, tempo(100)), (240, tempo(80))]], ticks=960)
save('short-and-long', [[(0, tempo(100)), (0, meter(3, 4)), (480, raw(0x58, 5)), (960, raw(0x51, 7, 161)),
                         (1440, raw(0x51, 7, 161, 32, 0)), (1920, raw(0x58, 6, 3))]])

header = b'MThd' + (6).to_bytes(4, 'big') + (0).to_bytes(2, 'big') + (1).to_bytes(2, 'big') + bytes([0xE7, 0x28])
body = bytes([0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8, 0x00, 0xFF, 0x2F, 0x00])
open(folder + '/smpte.mid', 'wb').write(header + b'MTrk' + len(body).to_bytes(4, 'big') + body)
)";

// A file that cannot be opened or parsed fails the test but still returns a MidiFile, so the
// caller goes on to its own checks. Passing false keeps JUCE from adding note-offs for the notes
// the script leaves open.
juce::MidiFile loadMidi (const juce::File& file)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    EXPECT_TRUE (stream.openedOk() && midi.readFrom (stream, false)) << file.getFullPathName();
    return midi;
}

/** mido writes whole microseconds a quarter: the BPM a file really holds. */
double heldBpm (double bpm)
{
    // A tempo that divides evenly is unchanged: 120 BPM is exactly 500000 microseconds.
    return 60000000.0 / std::round (60000000.0 / bpm);
}
} // namespace

// The rules of the reading, on files another program wrote: the later track wins at one tick, thinning compares
// with the last kept point, a late first point gets the (0, 120) and (0, 4/4) heads, and tempo and meter events
// outside the import's bounds are skipped rather than turned into a 2^30 denominator.
TEST (MidiTempoMap, ReadsFilesWrittenByMidoWithinTheImportsBounds)
{
    using T = MidiTempoMap::Tempo;
    using S = MidiTempoMap::TimeSig;

    // createTempFile only picks an unused path and creates nothing there, so the path can become a
    // folder.
    const auto folder = juce::File::createTempFile ("tempo-maps");
    ASSERT_TRUE (folder.createDirectory());
    juce::String output;
    // The folder reaches the script as sys.argv[1]. What the script prints is shown if it fails,
    // for instance when mido is not installed.
    ASSERT_EQ (chordmiditest::runForOutput ({ZELLBOX_TEST_PYTHON, "-c", writeTempoFiles, folder.getFullPathName()},
                                            output),
               0)
        << output;

    struct Case
    {
        const char* file;
        std::vector<T> tempos;
        std::vector<S> timeSigs;
    };

    // The meter rows mark the bounds: 32/64 is still taken, while a numerator of 33 or an exponent
    // of 7, a denominator of 128, is skipped. In short-and-long, a tempo with two or four data
    // bytes is skipped, but a meter needs only its first two, so 6 and 3 give 6/8 at quarter 4. In
    // late-120-and-4-4 the first events repeat the added heads and vanish into them.
    const Case cases[] = {
        {"tracks-1-and-3", {{0.0, 120.0}, {1.0, 140.0}}, {}},
        {"drift-004", {{0.0, 120.0}}, {}},
        {"drift-006", {{0.0, 120.0}, {8.0, 120.012}}, {}},
        {"late-90", {{0.0, 120.0}, {16.0, 90.0}}, {}},
        {"late-120-and-4-4", {{0.0, 120.0}, {4.0, 100.0}}, {{0.0, 4, 4}, {4.0, 3, 4}}},
        {"repeated-3-4", {}, {{0.0, 3, 4}, {8.0, 6, 8}}},
        {"numerator-0", {}, {{0.0, 3, 4}}},
        {"numerator-33", {}, {{0.0, 3, 4}, {2.0, 32, 64}}},
        {"exponent-7", {}, {{0.0, 3, 4}}},
        {"smpte", {}, {}},
        {"empty", {}, {}},
        {"quarter-of-960", {{0.0, 100.0}, {0.25, 80.0}}, {}},
        {"short-and-long", {{0.0, 100.0}}, {{0.0, 3, 4}, {4.0, 6, 8}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto map = zell::readMidiTempoMap (loadMidi (folder.getChildFile (juce::String (c.file) + ".mid")));

        ASSERT_EQ ((size_t)map.tempos.size(), c.tempos.size());
        for (size_t i = 0; i < c.tempos.size(); ++i)
        {
            EXPECT_NEAR (map.tempos[(int)i].quarterNote, c.tempos[i].quarterNote, 1e-9);
            // Comparing with the stored tempo instead of the plain one allows a tighter tolerance
            // than in the in-memory test.
            EXPECT_NEAR (map.tempos[(int)i].bpm, heldBpm (c.tempos[i].bpm), 1e-6);
        }

        ASSERT_EQ ((size_t)map.timeSigs.size(), c.timeSigs.size());
        for (size_t i = 0; i < c.timeSigs.size(); ++i)
            EXPECT_EQ (map.timeSigs[(int)i], c.timeSigs[i]);
    }

    folder.deleteRecursively();
}

#ifdef ZELLBOX_MIDI_TEMPO_MAP_PATH
// The command-line reading prints what mido finds in a well-formed file, line for line, and refuses a file that is
// not MIDI.
TEST (MidiTempoMap, CommandLineReadingAgreesWithMido)
{
    const auto folder = juce::File::createTempFile ("tempo-map-tool");
    ASSERT_TRUE (folder.createDirectory());
    const auto song = folder.getChildFile ("song.mid");

    juce::String expected;
    // The script writes the song, reads it back and prints its tempos and then its meters, each
    // sorted by position, in the format the tool uses. The song starts with both a tempo and a
    // meter, and its changes are far apart, so no added heads or thinning can make the tool differ
    // from mido's plain list.
    ASSERT_EQ (chordmiditest::runForOutput ({ZELLBOX_TEST_PYTHON, "-c", R"(
import sys, mido
f = mido.MidiFile(type=1, ticks_per_beat=960)
conductor = mido.MidiTrack()
conductor.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(96)))
conductor.append(mido.MetaMessage('time_signature', numerator=4, denominator=4))
conductor.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(132.5), time=960 * 16))
conductor.append(mido.MetaMessage('time_signature', numerator=7, denominator=8, time=240))
f.tracks.append(conductor)
melody = mido.MidiTrack()
melody.append(mido.Message('note_on', note=64, velocity=80, time=0))
melody.append(mido.Message('note_off', note=64, velocity=0, time=960))
melody.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(70), time=960 * 20))
f.tracks.append(melody)
f.save(sys.argv[1])

g = mido.MidiFile(sys.argv[1])
tempos, meters = [], []
for track in g.tracks:
    tick = 0
    for m in track:
        tick += m.time
        if m.type == 'set_tempo':
            tempos.append((tick / g.ticks_per_beat, mido.tempo2bpm(m.tempo)))
        elif m.type == 'time_signature':
            meters.append((tick / g.ticks_per_beat, m.numerator, m.denominator))
for q, bpm in sorted(tempos):
    print('tempo %.6f %.6f' % (q, bpm))
for q, n, d in sorted(meters):
    print('timesig %.6f %d/%d' % (q, n, d))
)",
                                             song.getFullPathName()},
                                            expected),
               0)
        << expected;

    juce::String printed;
    EXPECT_EQ (chordmiditest::runForOutput ({ZELLBOX_MIDI_TEMPO_MAP_PATH, song.getFullPathName()}, printed), 0);
    EXPECT_EQ (printed.trim(), expected.trim());
    // Tempos at quarters 0, 16 and 21 and meters at 0 and 16.25 make five lines. The count also
    // rules out two empty outputs that happen to agree.
    EXPECT_EQ (juce::StringArray::fromLines (printed.trim()).size(), 5);

    const auto junk = folder.getChildFile ("junk.mid");
    // The text starts with the MThd mark of a MIDI file but has no valid header behind it, so a
    // check of the first four bytes would not be enough to refuse it.
    junk.replaceWithText ("MThd, but only in name");
    EXPECT_EQ (chordmiditest::runForOutput ({ZELLBOX_MIDI_TEMPO_MAP_PATH, junk.getFullPathName()}, printed), 1);
    EXPECT_TRUE (printed.contains ("not a MIDI file")) << printed;

    folder.deleteRecursively();
}
#endif
