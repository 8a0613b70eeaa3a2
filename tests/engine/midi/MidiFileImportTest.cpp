/*
 * Checks that MIDI files turn into one part per track and channel, with a tempo and meter map
 * measured in beats. A Python script writes the input files with mido into a temporary folder, the
 * importer reads each one, and a table gives the expected parts, length and tempo map. Files that
 * cannot be placed in beats, or cannot be read, must give an empty result. The last test calls the
 * meta event readers directly with raw bytes, to pin down the exact limits of what they accept.
 */
#include "engine/EngineTestSupport.h"

#include "engine/midi/MidiFileImport.h"
#include "engine/midi/MidiMetaEvents.h"

namespace engine::test
{
namespace
{
// Writes the fixtures with mido, the malformed meta events as raw meta messages of mido's own.
constexpr const char* writeFixtures = R"(
import sys, mido
from mido.midifiles.meta import UnknownMetaMessage
folder = sys.argv[1]

def notes(track, channel, pitch, count=2, step=480):
    for i in range(count):
        track.append(mido.Message('note_on', channel=channel, note=pitch, velocity=90, time=0 if i == 0 else step // 2))
        track.append(mido.Message('note_off', channel=channel, note=pitch, velocity=0, time=step // 2))

f = mido.MidiFile(type=0, ticks_per_beat=480)
t = mido.MidiTrack(); f.tracks.append(t)
for channel, pitch in ((0, 60), (1, 64), (9, 36)):
    notes(t, channel, pitch)
t.append(mido.Message('control_change', channel=1, control=7, value=100, time=0))
f.save(folder + '/type0.mid')

f = mido.MidiFile(type=1, ticks_per_beat=480)
meta = mido.MidiTrack(); meta.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(90))); f.tracks.append(meta)
piano = mido.MidiTrack(); notes(piano, 0, 60, 4); f.tracks.append(piano)
drums = mido.MidiTrack(); notes(drums, 9, 38, 8, 240); f.tracks.append(drums)
f.save(folder + '/type1.mid')

f = mido.MidiFile(type=0, ticks_per_beat=96)
t = mido.MidiTrack(); f.tracks.append(t)
t.append(mido.MetaMessage('time_signature', numerator=6, denominator=8))
t.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(120)))
notes(t, 0, 60, 1, 96 * 3)
f.save(folder + '/six-eight.mid')

f = mido.MidiFile(type=0, ticks_per_beat=480)
t = mido.MidiTrack(); f.tracks.append(t)
t.append(mido.MetaMessage('time_signature', numerator=3, denominator=4))
notes(t, 0, 60, 1, 480 * 3)
t.append(mido.MetaMessage('time_signature', numerator=2, denominator=4, time=720))
notes(t, 0, 62, 1, 480 * 2)
f.save(folder + '/meter-only.mid')

f = mido.MidiFile(type=0, ticks_per_beat=480)
t = mido.MidiTrack(); f.tracks.append(t); notes(t, 0, 60)
f.save(folder + '/neither.mid')

f = mido.MidiFile(type=0, ticks_per_beat=480)
t = mido.MidiTrack(); f.tracks.append(t)
t.append(UnknownMetaMessage(0x58, (4,)))              # one byte short
t.append(UnknownMetaMessage(0x58, (4, 31, 24, 8)))    # 2 ** 31
t.append(UnknownMetaMessage(0x58, (0, 2, 24, 8)))     # no beats in a bar
t.append(UnknownMetaMessage(0x51, (7, 161)))          # a tempo needs three bytes
t.append(UnknownMetaMessage(0x51, (7, 161, 32, 0)))
notes(t, 0, 60, 1)
t.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(100), time=240))
f.save(folder + '/malformed.mid')

header = b'MThd' + (6).to_bytes(4, 'big') + (0).to_bytes(2, 'big') + (1).to_bytes(2, 'big') + bytes([0xE7, 0x28])
body = bytes([0x00, 0x90, 60, 90, 0x28, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00])
open(folder + '/smpte.mid', 'wb').write(header + b'MTrk' + len(body).to_bytes(4, 'big') + body)
)";

// Runs the script anew for each test. The constructor uses EXPECT because GoogleTest's ASSERT
// macros return from the function, which a constructor does not allow; a failed script is still
// reported with its output.
struct MidiImportFixture : public EngineFixture
{
    MidiImportFixture()
    {
        juce::String output;
        EXPECT_EQ (runPython (writeFixtures, {folder.getFullPathName()}, output), 0) << output;
    }

    ~MidiImportFixture() override { folder.deleteRecursively(); }

    // Initialised before the constructor's body runs, so the script can be given its path.
    juce::File folder = getTempFolder ("midi-import");
};

TEST_F (MidiImportFixture, FilesBecomePartsPerTrackAndChannelWithTheirTempoMap)
{
    // Channels here count from 1 while mido counts from 0, so the script's 0, 1 and 9 are expected
    // as 1, 2 and 10.
    struct Case
    {
        const char* file;
        std::vector<int> channels;
        std::vector<int> notesPerPart;
        double lengthBeats;
        std::vector<double> beats, bpms;
        std::vector<int> numerators, denominators;
    };

    // Lengths are ticks divided by ticks per beat. In type0.mid each channel's two notes take 240
    // + 240 + 240 = 720 ticks, or 1.5 beats, and the three channels follow one another: 4.5. In
    // type1.mid the tracks run side by side and the longer one counts: the drums end at 7 * 240 +
    // 120 = 1800 ticks, or 3.75. In malformed.mid the note ends at 0.5, but the valid tempo event
    // at tick 480 stretches the length to 1.0.
    const Case cases[] = {
        {"type0.mid", {1, 2, 10}, {2, 2, 2}, 4.5, {}, {}, {}, {}},
        {"type1.mid", {1, 10}, {4, 8}, 3.75, {0.0}, {90.0}, {4}, {4}},
        {"six-eight.mid", {1}, {1}, 1.5, {0.0}, {120.0}, {6}, {8}},
        {"meter-only.mid", {1}, {2}, 4.0, {0.0, 3.0}, {120.0, 120.0}, {3, 2}, {4, 4}},
        {"neither.mid", {1}, {2}, 1.5, {}, {}, {}, {}},
        {"malformed.mid", {1}, {1}, 1.0, {1.0}, {100.0}, {4}, {4}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto result = MidiFileImport::readSeparateTracks (folder.getChildFile (c.file));
        ASSERT_TRUE (result.has_value());
        EXPECT_EQ (result->channels, c.channels);
        // The loop below indexes the expected values by part, so a different count has to stop the
        // test here.
        ASSERT_EQ (result->parts.size(), c.channels.size());

        for (size_t i = 0; i < result->parts.size(); ++i)
        {
            EXPECT_EQ (result->parts[i]->getMidiChannel(), c.channels[i]);
            EXPECT_EQ (result->parts[i]->getNotes().size(), c.notesPerPart[i]);
        }

        EXPECT_DOUBLE_EQ (result->lengthBeats, c.lengthBeats);
        // A file without tempo or meter events leaves these lists empty. If it has only one kind,
        // the other takes its default: meter-only.mid gets 120 bpm at both meter changes, and
        // malformed.mid gets 4/4.
        EXPECT_EQ (std::vector<double> (result->tempoChangeBeats.begin(), result->tempoChangeBeats.end()), c.beats);
        ASSERT_EQ (result->bpms.size(), (int)c.bpms.size());

        // MIDI stores tempo as whole microseconds per beat, so 90 bpm becomes 666667 and reads
        // back as about 89.99996.
        for (int i = 0; i < result->bpms.size(); ++i)
            EXPECT_NEAR (result->bpms[i], c.bpms[(size_t)i], 1.0e-3);

        EXPECT_EQ (std::vector<int> (result->numerators.begin(), result->numerators.end()), c.numerators);
        EXPECT_EQ (std::vector<int> (result->denominators.begin(), result->denominators.end()), c.denominators);
    }

    // Notes keep their beats and lengths, and controllers come along on their channel.
    const auto type0 = MidiFileImport::readSeparateTracks (folder.getChildFile ("type0.mid"));
    ASSERT_TRUE (type0.has_value());
    const auto& drums = *type0->parts[2];
    EXPECT_EQ (drums.getNotes()[0]->getNoteNumber(), 36);
    // The two channels before the drums take 1.5 beats each, so the drums start at beat 3 and
    // their second note one beat later.
    EXPECT_DOUBLE_EQ (drums.getNotes()[1]->getStartBeat(), 4.0);
    EXPECT_DOUBLE_EQ (drums.getNotes()[1]->getLengthBeats(), 0.5);
    EXPECT_EQ (type0->parts[1]->getControllerEvents().size(), 1);
}

TEST_F (MidiImportFixture, SmpteTimedAndUnreadableFilesGiveNothing)
{
    // The division field in this header has its top bit set, which in a MIDI file means time code
    // frames instead of ticks per beat, so the events have no beat positions.
    EXPECT_FALSE (MidiFileImport::readSeparateTracks (folder.getChildFile ("smpte.mid")).has_value());
    EXPECT_FALSE (MidiFileImport::readSeparateTracks (folder.getChildFile ("missing.mid")).has_value());

    // Begins with the right four letters, so checking the header tag alone would not be enough to
    // refuse it.
    const auto junk = folder.getChildFile ("junk.mid");
    junk.replaceWithText ("MThd but not really");
    EXPECT_FALSE (MidiFileImport::readSeparateTracks (junk).has_value());
}

TEST (MidiMetaEvents, TempoAndMeterAreReadOnlyFromWellFormedEvents)
{
    // Builds a message from raw bytes: 0xff, the event type, the stated data length, then the
    // data. The stated length is passed on as given, so a case can make it disagree with the bytes
    // that follow.
    const auto meta = [] (std::initializer_list<int> bytes)
    {
        std::vector<juce::uint8> data;

        for (const auto b : bytes)
            data.push_back ((juce::uint8)b);

        return juce::MidiMessage (data.data(), (int)data.size());
    };

    // 0x07a120 is 500000 microseconds per beat, and 60000000 / 500000 = 120 bpm.
    EXPECT_NEAR (*MidiMetaEvents::readTempo (meta ({0xff, 0x51, 3, 0x07, 0xa1, 0x20})), 120.0, 1.0e-9);
    EXPECT_FALSE (MidiMetaEvents::readTempo (meta ({0xff, 0x51, 2, 0x07, 0xa1})).has_value());
    // Zero microseconds per beat has no finite tempo.
    EXPECT_FALSE (MidiMetaEvents::readTempo (meta ({0xff, 0x51, 3, 0, 0, 0})).has_value());
    EXPECT_FALSE (MidiMetaEvents::readTempo (meta ({0xff, 0x51, 5, 0x07, 0xa1})).has_value()) << "claims more";
    EXPECT_FALSE (MidiMetaEvents::readTempo (meta ({0xff, 0x58, 3, 0x07, 0xa1, 0x20})).has_value());

    // The second data byte is a power of two: 3 means 2 ** 3 = 8, so this is 7/8.
    const auto meter = MidiMetaEvents::readMeter (meta ({0xff, 0x58, 4, 7, 3, 24, 8}));
    ASSERT_TRUE (meter.has_value());
    EXPECT_EQ (meter->numerator, 7);
    EXPECT_EQ (meter->denominator, 8);
    // Two data bytes are enough for a meter. This case is the largest accepted on both counts, 32
    // beats and 2 ** 6 = 64; the next two go one step past each limit.
    EXPECT_EQ (MidiMetaEvents::readMeter (meta ({0xff, 0x58, 2, 32, 6}))->denominator, 64);
    EXPECT_FALSE (MidiMetaEvents::readMeter (meta ({0xff, 0x58, 2, 33, 2})).has_value());
    EXPECT_FALSE (MidiMetaEvents::readMeter (meta ({0xff, 0x58, 2, 4, 7})).has_value());
    EXPECT_FALSE (MidiMetaEvents::readMeter (meta ({0xff, 0x58, 1, 4})).has_value());
}

} // namespace
} // namespace engine::test
