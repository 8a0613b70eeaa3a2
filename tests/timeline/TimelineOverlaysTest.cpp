#include <gtest/gtest.h>

#include "timeline/TimelineOverlays.h"

// The rules of the recording and analysis overlays, without a window.
namespace
{
using Messages = juce::Array<engine::TimedMidiMessage>;

engine::TimedMidiMessage on (int note, double t, int velocity = 100)
{
    return {juce::MidiMessage::noteOn (1, note, (juce::uint8)velocity), t};
}

engine::TimedMidiMessage off (int note, double t)
{
    return {juce::MidiMessage::noteOff (1, note), t};
}

void PrintTo (const zell::LiveNote& n, std::ostream* os)
{
    *os << n.note << " " << n.start << ".." << n.end << (n.held ? " held" : "");
}
} // namespace

// What the notes of one track become tick by tick: each tick brings the messages since the last one and the
// playhead then.
TEST (LiveNotes, TicksOfMessagesBecomeNotes)
{
    struct Tick
    {
        Messages messages;
        double now;
    };

    struct Case
    {
        const char* name;
        std::vector<Tick> ticks;
        std::vector<zell::LiveNote> expected;
    };

    const Case cases[]{
        {"a note played and let go", {{{on (60, 1.0), off (60, 1.5)}, 1.6}}, {{1.0, 1.5, 60, false}}},
        {"a held note grows with the playhead, then ends",
         {{{on (64, 1.0)}, 1.25}, {{}, 2.0}, {{off (64, 2.1)}, 2.2}},
         {{1.0, 2.1, 64, false}}},
        {"a note heard after the tick's playhead does not shrink", {{{on (62, 3.0)}, 2.99}}, {{3.0, 3.0, 62, true}}},
        {"a note-off with no note is ignored", {{{off (50, 0.5), on (50, 1.0)}, 1.2}}, {{1.0, 1.2, 50, true}}},
        {"velocity 0 ends a note", {{{on (55, 1.0), on (55, 1.4, 0)}, 2.0}}, {{1.0, 1.4, 55, false}}},
        {"a second note-on leaves the first held, no longer growing; the next note-off ends the second",
         {{{on (60, 1.0)}, 1.2}, {{on (60, 1.5)}, 1.8}, {{off (60, 2.0)}, 2.5}, {{}, 3.0}},
         {{1.0, 1.2, 60, true}, {1.5, 2.0, 60, false}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        zell::LiveNoteStore store;

        for (const auto& tick : c.ticks)
            store.take ("7", tick.messages, tick.now);

        ASSERT_NE (store.notesOf ("7"), nullptr);
        EXPECT_EQ (*store.notesOf ("7"), c.expected);
        EXPECT_EQ (store.notesOf ("8"), nullptr) << "another track has no notes of its own";
    }
}

// A part within an octave is drawn against 12 notes around its middle, so its bars keep their height and place;
// a wider part spans the row.
TEST (LiveNotes, NarrowPartsAreDrawnOnATwelveNoteRange)
{
    const auto notes = [] (std::initializer_list<int> numbers)
    {
        std::vector<zell::LiveNote> list;

        for (auto n : numbers)
            list.push_back ({0.0, 1.0, n, false});

        return list;
    };

    struct Case
    {
        std::initializer_list<int> played;
        int bottom, top;
    };

    for (const auto& c : {Case{{60, 64}, 56, 68}, Case{{60}, 54, 66}, Case{{40, 70}, 40, 70}, Case{{50, 60}, 49, 61}})
    {
        const auto range = zell::liveNoteRange (notes (c.played));
        EXPECT_EQ (range.bottom, c.bottom);
        EXPECT_EQ (range.top, c.top);
    }

    // On a 100-pixel row at 132: a 13-note range gives bars 7 pixels high, and 64 sits well below the top.
    const auto range = zell::liveNoteRange (notes ({60, 64}));
    const auto low = zell::liveNoteBar ({1.0, 1.5, 60, false}, range, 132, 100, 185, 0.0, 100.0);
    const auto high = zell::liveNoteBar ({2.0, 2.004, 64, true}, range, 132, 100, 185, 0.0, 100.0);
    EXPECT_EQ (low, juce::Rectangle<int> (285, 230 - 36, 50, 7));
    EXPECT_EQ (high, juce::Rectangle<int> (385, 230 - 66, 2, 7)) << "a bar under 3 pixels is drawn 2 wide";
    EXPECT_GT (high.getY(), 132 + 30) << "not stretched to the row's top";
}

// Passes of a loop recording: one loop long each, the last cut where the take ends, at least one.
TEST (RecordingOverlay, PassesOfALoopRecording)
{
    using P = zell::RecordingPass;
    EXPECT_EQ (zell::recordingPasses (0.0, 11.0, 4.0), (std::vector<P>{{0.0, 4.0}, {4.0, 8.0}, {8.0, 11.0}}));
    EXPECT_EQ (zell::recordingPasses (1.0, 3.0, 4.0), (std::vector<P>{{1.0, 3.0}}));
    EXPECT_EQ (zell::recordingPasses (0.0, 8.0, 4.0), (std::vector<P>{{0.0, 4.0}, {4.0, 8.0}}));
    EXPECT_EQ (zell::recordingPasses (2.0, 2.0, 4.0), (std::vector<P>{})) << "nothing recorded yet shows nothing";

    EXPECT_EQ (zell::recordingWaveArea ({100, 50, 400, 100}), juce::Rectangle<int> (102, 52, 396, 96));
    EXPECT_EQ (zell::recordingWaveArea ({100, 50, 4, 100}), juce::Rectangle<int> (102, 52, 0, 96));
}

// The analysis box counts the clips whose waveform is ready, shows only once work has been pending 300 ms, and
// starts its wait afresh once all are complete.
TEST (AnalysisBox, CountsAndWaitsOnItsClock)
{
    zell::AnalysisProgress progress;

    for (const auto& [fraction, complete] : std::initializer_list<std::pair<double, bool>>{
             {1.0, true}, {0.2, false}, {1.0, true}, {1.4, true}, {0.3, false}})
        progress.add (fraction, complete);

    EXPECT_EQ (zell::analysisBoxText (progress), "Analysing waveforms... (3 of 5 ready)");
    EXPECT_DOUBLE_EQ (progress.meanFraction(), (1.0 + 0.2 + 1.0 + 1.0 + 0.3) / 5);

    zell::AnalysisBoxTimer timer;
    EXPECT_FALSE (timer.shouldShow (progress, 10000));
    EXPECT_FALSE (timer.shouldShow (progress, 10299));
    EXPECT_TRUE (timer.shouldShow (progress, 10300));

    zell::AnalysisProgress done;
    done.add (1.0, true);
    EXPECT_FALSE (timer.shouldShow (done, 10400));
    EXPECT_EQ (timer.getFirstSeen(), 0u);

    // Pending again later waits its own 300 ms; a short analysis never shows the box.
    EXPECT_FALSE (timer.shouldShow (progress, 20000));
    EXPECT_FALSE (timer.shouldShow (done, 20250));
    EXPECT_FALSE (timer.shouldShow (progress, 20300));
    EXPECT_FALSE (timer.shouldShow (zell::AnalysisProgress{}, 20700)) << "no thumbnails, no box";

    EXPECT_EQ (zell::analysisBoxArea (185, 1200), juce::Rectangle<int> (430, 46, 340, 50));
    EXPECT_EQ (zell::analysisBoxArea (185, 500), juce::Rectangle<int> (197, 46, 340, 50));
    EXPECT_EQ (zell::handleStrip (100, 80), juce::Rectangle<int> (93, 0, 15, 80));
}
