/*
 * Checks the import of a drum file's first bar: which step each kick, snare and hat lands on, how
 * many notes are left out, and how long the bar is. One test has Python write ordinary files and
 * reads them through both forms of readDrumBarFromMidi; the other writes raw time signature bytes
 * to see which are believed. With 480 ticks per quarter a step is 120 ticks, so 4/4 has 16 steps,
 * 3/4 has 12 and 12/8 has 24.
 */
#include "engine/EngineTestSupport.h"
#include "riffmill/patterns/DrumBarReader.h"

#include "DrumTestFiles.h"

#include <gtest/gtest.h>

// Drum files written by an outside writer (python3-mido) and files whose time signature is damaged, read as the
// drum editor and the section rows import them.

namespace
{
/** Writes the fixtures into the folder given: name, ticks per quarter, time signature ("" for none), then
    (tick, note) pairs; text=N adds a text event of N bytes. */
const char* const writeFixtures = R"(
import sys, os, mido
folder = sys.argv[1]
def write(name, tpq, notes, sig=None, text=0):
    f = mido.MidiFile(ticks_per_beat=tpq)
    t = mido.MidiTrack()
    f.tracks.append(t)
    if sig:
        t.append(mido.MetaMessage('time_signature', numerator=sig[0], denominator=sig[1], time=0))
    if text:
        t.append(mido.MetaMessage('text', text='x' * text, time=0))
    events = []
    for tick, note in notes:
        events += [(tick, 'note_on', note, 100), (tick + 30, 'note_off', note, 0)]
    now = 0
    for tick, kind, note, vel in sorted(events):
        t.append(mido.Message(kind, channel=9, note=note, velocity=vel, time=tick - now))
        now = tick
    f.save(os.path.join(folder, name))
write('snare-and-late-kick.mid', 480, [(0, 38), (7800, 36)])
write('toms-and-crash.mid', 480, [(0, 36), (240, 45), (480, 49), (960, 38)])
write('bar-two-only.mid', 480, [(1920, 36), (2400, 38)])
write('waltz.mid', 480, [(0, 36), (960, 38), (1440, 36), (1920, 38)], (3, 4))
write('twelve-eight.mid', 480, [(0, 36), (5 * 480 + 240, 36), (1440, 42)], (12, 8))
write('big.mid', 480, [(0, 38)], text=5 * 1024 * 1024)
write('large-but-allowed.mid', 480, [(0, 38)], text=3 * 1024 * 1024)
)";

} // namespace

TEST (DrumBarFixtures, ImportsTheFirstBarOfFilesAnOutsideWriterMade)
{
    // TemporaryFile only picks an unused name and creates nothing, so a directory can be made
    // under it.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    juce::String output;
    ASSERT_EQ (engine::test::runPython (writeFixtures, {folder.getFile().getFullPathName()}, output), 0) << output;
    const auto fixture = [&] (const char* name) { return folder.getFile().getChildFile (name); };

    struct Case
    {
        const char* file;
        bool taken;
        int hits, outside, steps;
        std::vector<int> kick, snare, hat;
    };

    // "outside" counts notes past the first bar and also notes without a lane: the tom and the
    // crash lie inside the bar and still make 2. In the waltz a bar is 1440 ticks, so the snare at
    // 960 is step 8 and the notes at 1440 and 1920 fall outside. In 12/8 the bar is 2880 ticks,
    // and the kick at 2640 is step 22.
    const Case cases[] = {
        {"snare-and-late-kick.mid", true, 1, 1, 16, {}, {0}, {}},
        {"toms-and-crash.mid", true, 2, 2, 16, {0}, {8}, {}},
        {"bar-two-only.mid", false, 0, 2, 16, {}, {}, {}},
        {"waltz.mid", true, 2, 2, 12, {0}, {8}, {}},
        {"twelve-eight.mid", true, 3, 0, 24, {0, 22}, {}, {12}},
        {"large-but-allowed.mid", true, 1, 0, 16, {}, {0}, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        std::vector<int> kick, snare, hat, openHat, ride, sideStick, rideBell;
        std::map<int, std::vector<int>> percussion;
        // Starting at -1 shows that both counts are set even when the file is not taken:
        // "bar-two-only.mid" must report 0 and 2.
        int hits = -1, outside = -1;
        EXPECT_EQ (riffmill::readDrumBarFromMidi (fixture (c.file), kick, snare, hat, openHat, ride, sideStick,
                                                  rideBell, hits, outside, &percussion),
                   c.taken);
        EXPECT_EQ (hits, c.hits);
        EXPECT_EQ (outside, c.outside);
        EXPECT_EQ (kick, c.kick);
        EXPECT_EQ (snare, c.snare);
        EXPECT_EQ (hat, c.hat);

        // The form with separate lists does not report the bar's length, so the file is read again
        // into a DrumBar. The result is not checked here because the length is filled in even for
        // a bar without hits.
        riffmill::DrumBar bar;
        riffmill::readDrumBarFromMidi (fixture (c.file), bar);
        EXPECT_EQ (bar.steps, c.steps);
    }

    // Over 4 MiB the file is refused before it is read, with a reason.
    ASSERT_GT (fixture ("big.mid").getSize(), 5 * 1024 * 1024);
    riffmill::DrumBar bar;
    juce::String unreadable;
    EXPECT_FALSE (riffmill::readDrumBarFromMidi (fixture ("big.mid"), bar, &unreadable));
    EXPECT_TRUE (unreadable.contains ("more than")) << unreadable;
    EXPECT_FALSE (riffmill::readMidiNoteSteps (fixture ("big.mid")).has_value()) << "the fills' reader is the same";
}

TEST (DrumBarFixtures, ADamagedTimeSignatureCountsAsNone)
{
    struct Case
    {
        const char* what;
        // The whole meta event: ff 58, the data length, then numerator, denominator as a power of
        // two, and two clock bytes. 3, 2 therefore means 3/4, and an exponent of 7 would mean a
        // denominator of 128.
        std::initializer_list<juce::uint8> meta;
        int steps;
    };

    const Case cases[] = {
        {"a sound 3/4", {0xff, 0x58, 0x04, 3, 2, 24, 8}, 12},  {"one data byte", {0xff, 0x58, 0x01, 3}, 16},
        {"exponent 40", {0xff, 0x58, 0x04, 3, 40, 24, 8}, 16}, {"exponent 7", {0xff, 0x58, 0x04, 3, 7, 24, 8}, 16},
        {"numerator 0", {0xff, 0x58, 0x04, 0, 2, 24, 8}, 16},  {"numerator 65", {0xff, 0x58, 0x04, 65, 2, 24, 8}, 16},
    };

    const juce::TemporaryFile temp (".mid");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        drumtest::writeWithTimeSignature (temp.getFile(), c.meta);
        riffmill::DrumBar bar;
        // The file's kick lies on step 13, inside a bar of 16 steps but past the end of one of 12.
        // A believed 3/4 therefore leaves the bar empty and the file is not taken, while a
        // signature that is ignored gives 4/4 and keeps the kick.
        ASSERT_EQ (riffmill::readDrumBarFromMidi (temp.getFile(), bar), c.steps == 16);
        EXPECT_EQ (bar.steps, c.steps);
        EXPECT_EQ (bar.kick, c.steps == 16 ? std::vector<int> ({13}) : std::vector<int>());
    }
}
