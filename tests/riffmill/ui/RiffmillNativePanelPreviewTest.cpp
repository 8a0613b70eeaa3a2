/*
 * Runs the panel's preview against a clock that only the test moves, from a click on Play or an
 * edit to the band handed to the hooks. An edit asks for a delayed render, which waits in a queue
 * until advance reaches its due time; advance also ticks the playhead on the way. The hooks write
 * down play, loop, queue, swap and stop, so a test sees what the band was told and what it was
 * spared. Lit chords, button colours and the status text are read from the panel itself. Clock
 * starts near the 32-bit limit repeat the timing checks across a wrap.
 */
#include "app/Palette.h"
#include "app/Toast.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

#include "../model/ModelTestHost.h"

#include <gtest/gtest.h>

namespace
{
// Sets only the roots; the meter, tempo and chord qualities keep their defaults, so the section
// follows the song's tempo.
riffmill::Section sectionOf (const juce::String& name, std::initializer_list<const char*> roots)
{
    riffmill::Section section;
    section.id = name;

    for (const auto* root : roots)
    {
        riffmill::Chord chord;
        chord.note = root;
        section.chords.add (chord);
    }

    return section;
}

/** A windowless panel whose clock and delayed calls the test moves, with hooks that write down what they get. */
class PanelPreviewTest : public ::testing::Test
{
protected:
    // The set-up lives in makePanel, so a test can start over with another clock value without a
    // new fixture.
    PanelPreviewTest() { makePanel (0); }

    ~PanelPreviewTest() override
    {
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
    }

    void makePanel (juce::uint32 clockStart)
    {
        // The old panel goes before the clock, the queue and the lists are cleared, because its
        // hooks point into all of them.
        panel.reset();
        now = clockStart;
        bandPlays = true;
        pending.clear();
        calls.clear();
        performRefreshes = 0;

        panel = std::make_unique<RiffmillNativePanel>();
        panel->previewClock = [this] { return now; };
        // The due time is the clock plus the delay in unsigned arithmetic, so it may lie past the
        // counter's limit and come out as a small number.
        panel->previewCallAfter = [this] (int delayMs, std::function<void()> call) {
            pending.push_back ({now + (juce::uint32)delayMs, std::move (call)});
        };

        panel->onPlayBandMidi = [this] (const juce::MemoryBlock&) { calls.add ("play"); };
        panel->onSetBandLooping = [this] (bool on) { calls.add (on ? "loop on" : "loop off"); };
        // Queue and swap both keep their notes in sent, so it holds the last band handed over
        // while something was already playing.
        panel->onQueueBandMidi = [this] (const juce::MemoryBlock& midi)
        {
            calls.add ("queue");
            sent = midi;
        };
        panel->onSwapSongMidi = [this] (const juce::MemoryBlock& midi, const std::vector<double>& times)
        {
            calls.add ("swap");
            sent = midi;
            swapTimes = times;
        };
        panel->onStopAllPlayback = [this] { calls.add ("stop"); };
        panel->isBandPlaying = [this] { return bandPlays; };
        // Counted apart from the call list, so that refreshes don't get in the way of exact
        // comparisons of that list.
        panel->onRefreshPerform = [this] { ++performRefreshes; };
    }

    /** Two sections of two one-bar chords at 120: four chords of 2 s. */
    void showTwoSections()
    {
        // A bar of four beats at 120 takes 2 s: the verse runs from 0 to 4 s and the chorus from 4
        // to 8 s.
        riffmill::Song song;
        song.bpm = 120;
        song.sections.add (sectionOf ("Verse", {"C", "G"}));
        song.sections.add (sectionOf ("Chorus", {"F", "A"}));
        show (song);
    }

    void show (const riffmill::Song& song)
    {
        panel->getState().song = song;
        panel->rebuildFromSong();
    }

    // Clears the list after the click, so that what a test reads later was caused by its own edits
    // and not by starting the preview.
    void play()
    {
        panel->getPlayButton().onClick();
        calls.clear();
    }

    /** Moves the clock on, running the delayed calls that fall due and the playhead ticks on its way. */
    void advance (int ms)
    {
        // The clock moves one millisecond at a time, so a call runs at exactly its due time and
        // tests can check both sides of a limit, such as 249 and 250 ms.
        for (int step = 0; step < ms; ++step)
        {
            ++now;

            // The signed difference tells due from not yet due across a wrap. With the clock at
            // 0xfffffff0 and a due time of 0x10 it is -32, so the call waits, though its due time
            // is the smaller number. The index stays put after an erase, because the next entry
            // has moved into its place.
            for (size_t i = 0; i < pending.size();)
                if ((juce::int32) (now - pending[i].first) >= 0)
                {
                    // The call leaves the queue before it runs. It may add a new entry, and the
                    // vector could then move its contents while a function stored in it is still
                    // running.
                    auto call = std::move (pending[i].second);
                    pending.erase (pending.begin() + (long)i);
                    call();
                }
                else
                    ++i;

            // Ticks are counted from the start of this advance, not from the start of the preview.
            if (step % RiffmillNativePanel::playheadIntervalMs == 0 && panel->isPlayheadRunning())
                panel->playheadTick();
        }

        // One more tick at the final time, so the lit chord matches the clock exactly even when
        // the interval doesn't divide the time moved, as after advance (1).
        if (panel->isPlayheadRunning())
            panel->playheadTick();
    }

    /** An edit of a row, as every editing control makes it. */
    void editChord (int row, int chord, const char* quality)
    {
        // The edit goes into the row's own section, not into the song in the state, since
        // rendering has to pick up what the rows hold.
        panel->getSectionRows()[row]->section.chords.getReference (chord).quality = quality;
        panel->rePreviewIfPlaying();
    }

    juce::Colour faceOf (juce::Button& button) const { return button.findColour (juce::TextButton::buttonColourId); }

    juce::Colour chordFace (int row, int chord) const
    {
        return panel->getSectionRows()[row]->chordButtons[chord]->findColour (juce::TextButton::buttonColourId);
    }

    // Both values are -1 when no chord is lit.
    std::pair<int, int> lit() const { return {panel->getPreviewState().litRow, panel->getPreviewState().litChord}; }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
    juce::uint32 now = 0;
    // Due time and call, in the order in which they were asked for.
    std::vector<std::pair<juce::uint32, std::function<void()>>> pending;
    juce::StringArray calls;
    juce::MemoryBlock sent;
    std::vector<double> swapTimes;
    // What the panel hears when it asks whether the band sounds. A test sets it to false to act
    // out a band that has stopped or did not start.
    bool bandPlays = true;
    int performRefreshes = 0;
};

// The colours of a lit and an unlit Play or Stop button. An unlit chord button has a different
// grey, written out where it is checked.
const juce::Colour accent{0xff1abc9cu}, face{0xff3b414du};
} // namespace

TEST_F (PanelPreviewTest, PlayNeedsChordsThenSavesHandsTheBandOverAndLightsPlay)
{
    riffmill::Song empty;
    // A section without chords gives nothing to render: Play shows the hint and reaches no hook.
    empty.sections.add (riffmill::Section());
    show (empty);
    panel->getPlayButton().onClick();
    EXPECT_EQ (panel->getStatusLabel().getText(), "Add some chords first.");
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");
    EXPECT_FALSE (panel->getPreviewState().playing);

    showTwoSections();
    // The name is changed in the row alone, so finding it in the scratch file shows that Play
    // collects the rows before it saves.
    panel->getSectionRows()[1]->section.id = "Chorus saved by Play";
    panel->getLoopButton().setToggleState (true, juce::dontSendNotification);
    panel->getPlayButton().onClick();

    // The loop setting goes out before the band, so it is already known when playing starts.
    EXPECT_EQ (calls, juce::StringArray ({"loop on", "play"})) << calls.joinIntoString (", ");
    EXPECT_TRUE (panel->getPreviewState().playing);
    EXPECT_TRUE (panel->isPlayheadRunning());
    EXPECT_TRUE (panel->getStatusLabel().getText().startsWith ("Generated "));
    EXPECT_TRUE (riffmill::scratchSketchFile().loadFileAsString().contains ("Chorus saved by Play"));
    EXPECT_EQ (faceOf (panel->getPlayButton()), accent);
    EXPECT_EQ (faceOf (panel->getStopButton()), face);

    calls.clear();
    panel->getStopButton().onClick();
    EXPECT_EQ (calls, juce::StringArray ({"stop"})) << calls.joinIntoString (", ");
    EXPECT_FALSE (panel->getPreviewState().playing);
    EXPECT_FALSE (panel->isPlayheadRunning());
}

TEST_F (PanelPreviewTest, EditsInQuickSuccessionRenderOnceAndSwapWhenTheTimingHolds)
{
    showTwoSections();
    play();
    const auto timesAtPlay = panel->getPreviewState().barTimes;

    editChord (0, 0, "min");
    advance (100);
    editChord (0, 1, "7");
    advance (100);
    editChord (1, 0, "maj7");
    // The edits come at 0, 100 and 200 ms. The delay is 250 ms, so the first two requests fall due
    // at 250 and 350, where newer ones have made them stale. The third is due at 450, one
    // millisecond after this point.
    advance (249);
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");

    advance (1);
    EXPECT_EQ (calls, juce::StringArray ({"swap"})) << calls.joinIntoString (", ");
    // New chord qualities leave the bar lengths alone. The bar times are those of Play, which is
    // what lets the new band replace the old one in mid-song.
    EXPECT_EQ (swapTimes, timesAtPlay);
    EXPECT_EQ (sent, panel->getPreviewState().midi);
    EXPECT_TRUE (panel->getStatusLabel().getText().startsWith ("Generated "));

    // Nothing changed since: a render that gives the same band sends nothing.
    calls.clear();
    // The swap has stored the new band in the state, so the same render now compares as equal.
    panel->rePreviewIfPlaying();
    advance (300);
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");
}

TEST_F (PanelPreviewTest, ATimingChangeWaitsForTheNextPlayOrTheNextLoopPass)
{
    showTwoSections();
    play();
    const auto midiAtPlay = panel->getPreviewState().midi;

    // Half the tempo makes the verse's bars 4 s long, so a position in the old band no longer
    // matches the same place in the new one.
    panel->getSectionRows()[0]->section.bpm = 60;
    panel->rePreviewIfPlaying();
    advance (250);
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");
    EXPECT_EQ (panel->getStatusLabel().getText(),
               "That changes the song's timing - you'll hear it from the next Play.");
    // The state keeps the old band, and for that reason the same change still counts as new when
    // it is asked for again with Loop on.
    EXPECT_EQ (panel->getPreviewState().midi, midiAtPlay);

    // With Loop on the new band is queued, and the playhead takes its timing when the pass ends at 8 s.
    panel->getLoopButton().setToggleState (true, juce::dontSendNotification);
    panel->rePreviewIfPlaying();
    advance (250);
    EXPECT_EQ (calls, juce::StringArray ({"queue"})) << calls.joinIntoString (", ");
    EXPECT_TRUE (panel->getPreviewState().timelinePending);
    EXPECT_DOUBLE_EQ (panel->getPreviewState().timelineLength, 8.0);

    advance (2500); // 3 s into the pass: the old timing lights the verse's second chord
    EXPECT_EQ (lit(), std::make_pair (0, 1));

    // The two waits of 250 ms and these two moves make 8100 ms. The first pass still ends at 8 s,
    // because the queued timing holds only from the wrap on.
    advance (5100); // 0.1 s into the next pass
    EXPECT_FALSE (panel->getPreviewState().timelinePending);
    // Two verse bars of 4 s and two chorus bars of 2 s.
    EXPECT_DOUBLE_EQ (panel->getPreviewState().timelineLength, 12.0);
    advance (3000); // 3.1 s: the verse's first chord lasts 4 s at 60
    // Under the old timing 3.1 s would light the second chord, so the first chord shows that the
    // new timeline is in use.
    EXPECT_EQ (lit(), std::make_pair (0, 0));
    EXPECT_FALSE (calls.contains ("play"));
}

TEST_F (PanelPreviewTest, InSongModeAnEditSwapsInTheWholeSongWithItsEnding)
{
    showTwoSections();
    auto songMode = false;
    panel->isSongModePlaying = [&songMode] { return songMode; };

    // Neither the preview nor Song Mode plays: an edit renders nothing.
    editChord (0, 0, "min");
    advance (300);
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");
    EXPECT_TRUE (pending.empty());

    // The main window plays the whole song from Perform and keeps that band and its bar times in the panel.
    songMode = true;
    auto& preview = panel->getPreviewState();
    // An edit is compared with the band and bar times in the state. They have to describe the song
    // with its ending, or the first edit would look like a change of timing and would not be
    // swapped in.
    preview.midi = panel->renderSongWithEnding().midiData;
    preview.barTimes = panel->barTimes (true);

    editChord (0, 1, "min");
    advance (250);
    EXPECT_EQ (calls, juce::StringArray ({"swap"})) << calls.joinIntoString (", ");
    EXPECT_EQ (sent, panel->renderSongWithEnding().midiData);
    EXPECT_NE (sent, riffmill::renderSong (panel->currentSong()).midiData) << "the song ends with its ending";
    EXPECT_EQ (swapTimes, panel->barTimes (true));
    // Swapping into Song Mode's band does not start a preview of its own.
    EXPECT_FALSE (panel->getPreviewState().playing);

    // A change of timing in Song Mode is never queued as a loop pass, even with Loop on.
    calls.clear();
    panel->getLoopButton().setToggleState (true, juce::dontSendNotification);
    // Song Mode plays the song through once, so there is no next pass for a queued band to wait
    // for, and the user gets the hint instead.
    panel->getSectionRows()[1]->section.bpm = 60;
    panel->rePreviewIfPlaying();
    advance (250);
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");
    EXPECT_EQ (panel->getStatusLabel().getText(),
               "That changes the song's timing - you'll hear it from the next Play.");
}

TEST_F (PanelPreviewTest, ThePlayheadLightsChordsInOrderAndLoopsOrEnds)
{
    showTwoSections();
    panel->getLoopButton().setToggleState (true, juce::dontSendNotification);
    play();

    std::vector<std::pair<int, int>> seen;

    // A sample each second for 9 s, keeping only changes: four chords of 2 s fill the first 8 s,
    // and the last sample lies in the second pass.
    for (int i = 0; i < 9; ++i)
    {
        advance (1000);

        if (seen.empty() || seen.back() != lit())
            seen.push_back (lit());
    }

    // Two passes of 8 s run through the four chords, and on into the second pass, without a second Play.
    const std::vector<std::pair<int, int>> order{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}};
    EXPECT_EQ (seen, order);
    EXPECT_EQ (chordFace (0, 0), accent);
    EXPECT_EQ (chordFace (0, 1), juce::Colour (0xff474e5cu));
    EXPECT_EQ (chordFace (1, 1), juce::Colour (0xff474e5cu));
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");
    // The rows lit are the verse, the chorus and the verse again. A new chord within the same row
    // asks for no refresh.
    EXPECT_EQ (performRefreshes, 3); // the Perform screen follows each new row

    // Without Loop the end stops the preview and lights Stop.
    panel->getLoopButton().setToggleState (false, juce::dontSendNotification);
    // From 9 to 16 s, which is the end of the second pass. Loop was turned off in the middle of
    // it, so the setting has to be read at the wrap and not only when Play is clicked.
    advance (7000);
    EXPECT_FALSE (panel->getPreviewState().playing);
    EXPECT_FALSE (panel->isPlayheadRunning());
    EXPECT_EQ (lit(), std::make_pair (-1, -1));
    EXPECT_EQ (chordFace (0, 0), juce::Colour (0xff474e5cu));
    bandPlays = false;
    // The poll runs by hand with the band reported silent, the way things stand after the last
    // note.
    panel->bandPollTick();
    EXPECT_EQ (faceOf (panel->getPlayButton()), face);
    EXPECT_EQ (faceOf (panel->getStopButton()), accent);
}

TEST_F (PanelPreviewTest, TheLitRowIsScrolledIntoView)
{
    riffmill::Song song;
    song.bpm = 120;

    for (int i = 0; i < 8; ++i)
        song.sections.add (sectionOf ("Part " + juce::String (i + 1), {"C"}));

    show (song);
    play();
    auto& viewport = panel->getSectionsViewport();
    // The scroll check means something only if the view has a height and the last row starts out
    // below it, so both are required first.
    ASSERT_GT (viewport.getViewHeight(), 0);
    auto* last = panel->getSectionRows().getLast();
    ASSERT_GT (last->getBottom(), viewport.getViewHeight());

    // Eight rows of one 2 s chord: at 14.1 s the eighth row, index 7, has just begun.
    advance (7 * 2000 + 100);
    EXPECT_EQ (lit(), std::make_pair (7, 0));
    // The view moves just far enough to show the row's bottom edge with 8 pixels below it.
    EXPECT_EQ (viewport.getViewPositionY(), last->getBottom() - viewport.getViewHeight() + 8);
}

TEST_F (PanelPreviewTest, TheBandPollGivesASilentBandItsFirstSecondAcrossAClockWrap)
{
    struct Case
    {
        juce::uint32 clockStart;
    };
    // The second clock starts 100 ms before the counter returns to zero, so nearly all of the run
    // reads numbers smaller than the start.
    const Case cases[] = {{0}, {0xffffffffu - 99u}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.clockStart);
        makePanel (c.clockStart);
        showTwoSections();
        play();
        bandPlays = false;

        // At exactly 1000 ms a silent band still has its chance, and the first chord is lit
        // meanwhile. The poll one millisecond later ends the preview.
        advance (1000);
        panel->bandPollTick();
        EXPECT_TRUE (panel->getPreviewState().playing);
        EXPECT_EQ (lit(), std::make_pair (0, 0));

        advance (1);
        panel->bandPollTick();
        EXPECT_FALSE (panel->getPreviewState().playing);
        EXPECT_FALSE (panel->isPlayheadRunning());
        EXPECT_EQ (faceOf (panel->getStopButton()), accent);
    }

    // The playhead across the wrap: the same chords at the same times as from 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.clockStart);
        makePanel (c.clockStart);
        showTwoSections();
        play();
        std::vector<std::pair<int, int>> seen;

        for (int i = 0; i < 9; ++i)
        {
            // A sample on a border belongs to the later chord: 2 s shows the second chord and 4 s
            // the chorus. At 8 s the song is over, and without Loop nothing is lit from then on.
            advance (1000);
            seen.push_back (lit());
        }

        const std::vector<std::pair<int, int>> expected{{0, 0}, {0, 1}, {0, 1},   {1, 0},  {1, 0},
                                                        {1, 1}, {1, 1}, {-1, -1}, {-1, -1}};
        EXPECT_EQ (seen, expected);
        EXPECT_FALSE (panel->getPreviewState().playing);
    }
}
