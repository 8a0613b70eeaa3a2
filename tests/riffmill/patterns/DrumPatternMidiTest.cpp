/*
 * Turns drum step lists into a MIDI loop, has Python's mido print its events as text and compares
 * those lines. readWithMido carries the bytes through a temporary file into a Loop, which the
 * tests search by whole line or by fragment. At 960 ticks a quarter a step is 240 ticks, so a 4/4
 * bar is 3840 ticks and the two-bar loop ends at 7680.
 */
#include "engine/EngineTestSupport.h"
#include "riffmill/patterns/DrumPatternMidi.h"

#include <gtest/gtest.h>

// The drum editor's loop as python3-mido reads it.

namespace
{
/** The file's type, ticks per quarter and track count, then one line per event: "tick kind ..." with the absolute
    tick; note-ons as "tick on CHANNEL NOTE VELOCITY", note-offs (either kind) as "tick off NOTE", the tempo as
    "tick tempo US", controllers as "tick cc CHANNEL CONTROL VALUE". */
const char* const readLoop = R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
print(f.type, f.ticks_per_beat, len(f.tracks))
now = 0
for m in f.tracks[0]:
    now += m.time
    if m.type == 'note_on' and m.velocity > 0:
        print(now, 'on', m.channel + 1, m.note, m.velocity)
    elif m.type in ('note_on', 'note_off'):
        print(now, 'off', m.note)
    elif m.type == 'set_tempo':
        print(now, 'tempo', m.tempo)
    elif m.type == 'control_change':
        print(now, 'cc', m.channel + 1, m.control, m.value)
)";

struct Loop
{
    juce::StringArray lines;

    bool has (const juce::String& line) const { return lines.contains (line); }
    // Counts the lines that contain the part, so a fragment such as "7680 on" finds a note of any
    // pitch at that tick.
    int count (const juce::String& part) const
    {
        int n = 0;

        for (const auto& line : lines)
            n += line.contains (part) ? 1 : 0;

        return n;
    }
};

Loop readWithMido (const juce::MemoryBlock& midi)
{
    const juce::TemporaryFile temp (".mid");
    temp.getFile().replaceWithData (midi.getData(), midi.getSize());
    juce::String output;
    // EXPECT, as ASSERT needs a function that returns void; a failed run goes on, so callers check
    // that lines isn't empty before they index it.
    EXPECT_EQ (engine::test::runPython (readLoop, {temp.getFile().getFullPathName()}, output), 0) << output;
    // Trimming drops the last newline, so the last entry is the final event.
    return {juce::StringArray::fromLines (output.trim())};
}

using Steps = std::vector<int>;
} // namespace

TEST (DrumPatternMidi, TwoBarsOnChannelTenWithTheirVelocitiesAndTheHatChoke)
{
    // Open hats on 4 (a hat follows on 8: closed at 6) and 15 (no room left in the bar).
    const auto loop =
        readWithMido (riffmill::drumPatternToMidi ({0}, {4}, {8}, {4, 15}, {2}, {12}, {14}, {{63, {10}}}, 120.0, 4));
    ASSERT_FALSE (loop.lines.isEmpty());
    EXPECT_EQ (loop.lines[0], "1 960 1");
    EXPECT_TRUE (loop.has ("0 tempo 500000"));

    // Step times 240 gives the tick: the open hat on 4 is at 960, its closing hat two steps on at
    // 1440, and in bar 2 at 3840 + 1440 = 5280.
    for (const auto& line :
         {"0 on 10 36 100", "3840 on 10 36 100", "960 on 10 38 96", "2880 on 10 37 78", "1920 on 10 42 74",
          "960 on 10 46 78", "3600 on 10 46 78", "1440 on 10 42 58", "5280 on 10 42 58", "480 on 10 51 78",
          "3360 on 10 53 82", "2400 on 10 63 80", "30 off 36"})
        EXPECT_TRUE (loop.has (line)) << line << "\n" << loop.lines.joinIntoString ("\n");

    EXPECT_EQ (loop.count (" 42 58"), 2) << "only the open hat on 4 is closed, once a bar";
    EXPECT_EQ (loop.lines[loop.lines.size() - 1], "7680 cc 10 123 0");
}

TEST (DrumPatternMidi, MeterTempoAndStepsOutsideTheBar)
{
    struct Case
    {
        const char* what;
        Steps kick;
        double bpm;
        int beats;
        juce::StringArray present, absent;
        const char* last;
    };

    // A 3/4 bar is 12 * 240 = 2880 ticks, so step 11 falls at 2640 and again at 5520. 20 BPM is
    // 60,000,000 / 20 = 3,000,000 microseconds a quarter.
    const Case cases[] = {
        {"3/4: two bars of 12 steps",
         {0, 11},
         120.0,
         3,
         {"2640 on 10 36 100", "5520 on 10 36 100"},
         {},
         "5760 cc 10 123 0"},
        {"10 BPM plays at 20", {0}, 10.0, 4, {"0 tempo 3000000"}, {}, "7680 cc 10 123 0"},
        {"steps -1 and 16 in 4/4 are left out",
         {-1, 0, 16},
         120.0,
         4,
         {"0 on 10 36 100", "3840 on 10 36 100"},
         {"-240", "3600 on", "7680 on"},
         "7680 cc 10 123 0"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto loop =
            readWithMido (riffmill::drumPatternToMidi (c.kick, {}, {}, {}, {}, {}, {}, {}, c.bpm, c.beats));
        ASSERT_FALSE (loop.lines.isEmpty());

        for (const auto& line : c.present)
            EXPECT_TRUE (loop.has (line)) << line << "\n" << loop.lines.joinIntoString ("\n");

        for (const auto& part : c.absent)
            EXPECT_EQ (loop.count (part), 0) << part << "\n" << loop.lines.joinIntoString ("\n");

        // Two note-ons for each step inside the bar. Step 16 of bar 1 would land on tick 3840,
        // where bar 2's kick is expected anyway, so the lines looked for above wouldn't show it.
        EXPECT_EQ (loop.count (" on "), 2 * (int)std::count_if (c.kick.begin(), c.kick.end(),
                                                                [&] (int s) { return s >= 0 && s < c.beats * 4; }));
        EXPECT_EQ (loop.lines[loop.lines.size() - 1], c.last);
    }
}
