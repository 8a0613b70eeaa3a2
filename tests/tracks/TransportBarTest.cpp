/*
 * Drives a real TransportBar against an engine and its edits, and checks both what the bar shows
 * and what it does to the transport, tempo and meter. The fixture records the bar's callbacks as
 * words in a list, so a test can compare which ones ran and in what order. Playback advances by
 * device blocks that a test runs itself, while timers, button clicks and dialogs advance when the
 * message loop is run. Tests choose between these two clocks on purpose: running messages gives
 * the bar's refresh timer a chance to fire, running blocks does not.
 */
#include "../engine/playback/LivePlaybackFixture.h"

#include "engine/model/AudioTrack.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/FourOscPlugin.h"
#include "tracks/TransportBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** Comes first, so that the framework's GUI side outlives the engine. */
struct GuiFirst
{
    // As a member of the first base class, it is set up before the engine fixture and torn down
    // after it.
    juce::ScopedJuceInitialiser_GUI gui;
};

// Dispatches messages for the given time, which is what lets posted clicks, change messages,
// dialog results and timers take effect.
void runMessages (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** A click as the mouse gives it: toggles flip, then onClick runs. */
void click (juce::Button& button)
{
    // triggerClick only posts the click, so nothing has happened to the button until messages run.
    button.triggerClick();
    runMessages();
}

// Base classes are built in the order listed and destroyed in reverse, so the inheritance order
// here matters. The bar is a member and is therefore built after the engine it refers to and
// destroyed before it.
struct TransportBarFixture : protected GuiFirst, public engine::test::LivePlaybackFixture
{
    TransportBarFixture()
    {
        bar.onLoopChanged = [this] (bool on) { reports.add ("loop " + juce::String (on ? "on" : "off")); };
        bar.onPunchChanged = [this] (bool on) { reports.add ("punch " + juce::String (on ? "on" : "off")); };
        bar.onRewound = [this] { reports.add ("rewound"); };
        bar.onStop = [this] { reports.add ("stop"); };
    }

    ~TransportBarFixture() override
    {
        // A test may leave an alert or dialog open. Cancelling it and running messages lets its
        // closing finish while the bar is still whole; then the bar lets go of its edit before
        // members and base classes are destroyed.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        runMessages (10);
        bar.setEdit (nullptr);
    }

    /** The alert or dialog on screen with that title, or null. */
    static juce::AlertWindow* findAlert (const juce::String& title)
    {
        // An AlertWindow carries its title as its component name, so the name identifies it among
        // the open windows.
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (alert->getName() == title)
                    return alert;

        return nullptr;
    }

    /** An edit on the bar, played by the Null device, which moves only by the blocks a test runs. */
    engine::Edit& liveEdit()
    {
        auto& edit = createEdit();
        startLive (edit);
        bar.setEdit (&edit);
        return edit;
    }

    TransportBar bar{engine};
    // What the callbacks set in the constructor reported, oldest first.
    juce::StringArray reports;
};
} // namespace

// Switching one of the two on must first switch the other off, and the list of reports fixes that
// order: "punch off" comes before "loop on". Switching one off leaves the other alone, which the
// case starting with both on shows.
TEST_F (TransportBarFixture, LoopAndPunchAreNeverBothOn)
{
    struct Case
    {
        const char* name;
        bool loop, punch;
        // toggleLoop flips the button itself, whereas a click flips it before onClick runs. Both
        // paths must end in the same state and the same reports.
        std::function<void (TransportBar&)> act;
        juce::StringArray reports;
        bool loopAfter, punchAfter;
    };

    const Case cases[] = {
        {"L key with Punch on",
         false,
         true,
         [] (TransportBar& b) { b.toggleLoop(); },
         {"punch off", "loop on"},
         true,
         false},
        {"L key", false, false, [] (TransportBar& b) { b.toggleLoop(); }, {"loop on"}, true, false},
        {"L key turning Loop off", true, true, [] (TransportBar& b) { b.toggleLoop(); }, {"loop off"}, false, true},
        {"Loop clicked with Punch on",
         false,
         true,
         [] (TransportBar& b) { click (b.loopButton); },
         {"punch off", "loop on"},
         true,
         false},
        {"Punch clicked with Loop on",
         true,
         false,
         [] (TransportBar& b) { click (b.punchButton); },
         {"loop off", "punch on"},
         false,
         true},
        {"Punch clicked off",
         false,
         true,
         [] (TransportBar& b) { click (b.punchButton); },
         {"punch off"},
         false,
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The starting state is set without notification, so the reports hold only what the action
        // caused.
        bar.loopButton.setToggleState (c.loop, juce::dontSendNotification);
        bar.punchButton.setToggleState (c.punch, juce::dontSendNotification);
        reports.clear();

        c.act (bar);
        EXPECT_EQ (reports, c.reports);
        EXPECT_EQ (bar.loopButton.getToggleState(), c.loopAfter);
        EXPECT_EQ (bar.punchButton.getToggleState(), c.punchAfter);
    }
}

TEST_F (TransportBarFixture, RewindMovesThePlayheadAndChasesControllers)
{
    auto& edit = createEdit();
    auto track = edit.insertNewAudioTrack ({});
    // The track gets an instrument so that there is something for the rewind's controller messages
    // to reach.
    track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin (engine::FourOscPlugin::xmlTypeName, {}), 0);
    bar.setEdit (&edit);
    edit.getTransport().setPosition (12.0);

    bar.rewindToStart();
    EXPECT_EQ (edit.getTransport().getPosition(), 0.0);
    EXPECT_EQ (reports, juce::StringArray ("rewound"));
    // The count is read straight from the track's queue of live MIDI; moving the playhead alone
    // would leave it empty.
    EXPECT_GT (track->getLiveMidiFifo().getNumQueued(), 0) << "no All Notes Off reached the instrument";
}

TEST_F (TransportBarFixture, PlaybackWithoutAnOutputDeviceWarnsAndDoesNotStart)
{
    // The edit comes from createEdit without startLive, so no device has been started for it. The
    // refusal must show as an alert and must not reach any of the recorded callbacks.
    auto& edit = createEdit();
    bar.setEdit (&edit);
    bar.togglePlayback();
    runMessages();

    EXPECT_FALSE (edit.getTransport().isPlaying());
    EXPECT_TRUE (reports.isEmpty());
    EXPECT_NE (findAlert ("No audio output device"), nullptr);
}

TEST_F (TransportBarFixture, PlayStopAndReturnToStart)
{
    auto& edit = liveEdit();
    auto& transport = edit.getTransport();
    // With this setting on, the Stop button takes the playhead back to where playback began, but
    // Space leaves it where it is. The start has to be known even when playback was begun outside
    // the bar and stopped before its timer noticed.
    bar.setReturnToStart (true);
    bar.onStop = nullptr; // the bar stops the transport itself

    struct Case
    {
        const char* name;
        double start;
        bool startHere;  // the play button, else a start made elsewhere (piano roll, menu)
        int blocks;      // device blocks before the stop
        bool timerRuns;  // the bar's 33 ms refresh runs in between, else the stop comes inside one tick
        bool stopButton; // else Space
        double expected; // -1: where the playhead had got to
    };

    // In the fourth case the transport starts at 7.5 s without the bar being told, and Stop comes
    // before any refresh. The bar must still find 7.5 as the start, not the position reached after
    // 20 blocks.
    const Case cases[] = {
        {"Stop after playing from 12 s", 12.0, true, 40, true, true, 12.0},
        {"Space does not go back", 12.0, true, 40, true, false, -1.0},
        {"play and stop inside one tick", 3.0, true, 20, false, true, 3.0},
        {"a start elsewhere, stopped inside one tick", 7.5, false, 20, false, true, 7.5},
        {"a start elsewhere seen by the timer", 5.0, false, 20, true, true, 5.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        transport.setPosition (c.start);

        if (c.startHere)
            bar.togglePlayback();
        else
            transport.play();

        ASSERT_TRUE (transport.isPlaying());
        runBlocks (c.blocks);

        // Three intervals of 33 ms leave room for at least one refresh. The song does not move
        // meanwhile, as no blocks are run.
        if (c.timerRuns)
            runMessages (3 * TransportBar::timerIntervalMs);

        // Read before stopping, since the stop itself may move the playhead.
        const auto reached = transport.getPosition();
        EXPECT_GE (reached, c.start);

        // onClick is called directly instead of through click(), which would run messages for 30
        // ms and could let the timer tick in the cases that must stop inside one tick.
        if (c.stopButton)
            bar.stopButton.onClick();
        else
            bar.togglePlayback();

        EXPECT_FALSE (transport.isPlaying());
        // A return to the start must be exact; a playhead left in place may differ by up to 0.02 s
        // from the position read just before the stop.
        EXPECT_NEAR (transport.getPosition(), c.expected < 0 ? reached : c.expected, c.expected < 0 ? 0.02 : 1.0e-9);
        EXPECT_EQ (bar.getPlayStartTime(), c.start);
    }

    // With the setting off, Stop leaves the playhead where it got to.
    bar.setReturnToStart (false);
    transport.setPosition (2.0);
    bar.togglePlayback();
    runBlocks (40);
    bar.stopButton.onClick();
    // The 40 blocks must have carried the song more than 0.1 s past 2.0 for this to tell staying
    // from returning.
    EXPECT_GT (transport.getPosition(), 2.1);
}

TEST_F (TransportBarFixture, StopEndsPlaybackWhenOnlyARecordingAsksForOnStop)
{
    // The main window's onStop ends a take and does nothing while the song only plays.
    auto& edit = liveEdit();
    auto& transport = edit.getTransport();
    // The fixture's onStop stays set here and would add "stop" to the reports. An empty list
    // together with a stopped transport shows that the bar ended playback itself.
    bar.togglePlayback();
    ASSERT_TRUE (transport.isPlaying());
    runBlocks (20);

    bar.stopButton.onClick();
    EXPECT_FALSE (transport.isPlaying()) << "a click on Stop while playing was lost";
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString (", ");
}

TEST_F (TransportBarFixture, AnAlmostEmptyLoopIsSwitchedOffAtPlay)
{
    auto& edit = liveEdit();
    auto& transport = edit.getTransport();
    // A loop of 0.04 s is too short to play. Starting must switch it off in the transport and on
    // the button and report that once, yet still start playback.
    transport.setLoopRange ({1.0, 1.04});
    transport.setLooping (true);
    // Set silently to match the transport, so that "loop off" is the only report to expect.
    bar.loopButton.setToggleState (true, juce::dontSendNotification);

    bar.togglePlayback();
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_FALSE (transport.isLooping());
    EXPECT_FALSE (bar.loopButton.getToggleState());
    EXPECT_EQ (reports, juce::StringArray ("loop off"));

    // Play again stops; a loop of 0.2 s is long enough to stay.
    bar.togglePlayback();
    transport.setLoopRange ({1.0, 1.2});
    transport.setLooping (true);
    bar.togglePlayback();
    EXPECT_TRUE (transport.isLooping()) << "a loop of 0.2 s is kept";
}

TEST_F (TransportBarFixture, TheTimerShowsTheTransport)
{
    auto& edit = liveEdit();
    auto& transport = edit.getTransport();
    // At 120 BPM in 4/4, 2.125 s is 4.25 beats: the first beat of bar 2 plus a quarter of 960
    // ticks, hence "2.1.240" once the units are switched.
    transport.setPosition (2.125);
    // Called directly in place of waiting for the timer, which keeps the result independent of the
    // machine's speed.
    bar.updateCounter();
    EXPECT_EQ (bar.counter.getText(), "0:02.125");

    bar.switchUnits();
    EXPECT_EQ (bar.unitsButton.getButtonText(), "Bars");
    EXPECT_EQ (bar.counter.getText(), "2.1.240");
    bar.switchUnits();
    EXPECT_EQ (bar.unitsButton.getButtonText(), "Time");

    // The transport is started and stopped behind the bar's back; the icon follows at the next
    // counter update.
    transport.play();
    bar.updateCounter();
    EXPECT_EQ (bar.playButton.icon, IconButton::pause);
    transport.stop();
    bar.updateCounter();
    EXPECT_EQ (bar.playButton.icon, IconButton::play);

    // Without an edit there is no tempo to read, and the field must show a placeholder instead of
    // the last song's value.
    bar.setEdit (nullptr);
    bar.refreshTempoLabel();
    EXPECT_EQ (bar.tempoField.getText(), "--");
}

// The arrows move by 1 BPM and stop at 20 and 300. Typed text follows a different rule: 350 is
// taken and limited to 300, but 401, 19 and text without a number are refused. After a refusal the
// field must show the song's tempo again, not what was typed.
TEST_F (TransportBarFixture, TempoArrowsAndTypedTempo)
{
    auto& edit = createEdit();
    bar.setEdit (&edit);
    auto& tempo = *edit.tempoSequence.getTempo (0);

    struct Case
    {
        const char* name;
        double before;
        std::function<void (TransportBar&)> act;
        double after;
        const char* shown;
    };

    // Builds an action that enters the text as a user would. The synchronous notification makes
    // the bar's handler finish before setText returns, so the checks need no message loop.
    const auto type = [] (const char* text)
    { return [text] (TransportBar& b) { b.tempoField.setText (text, juce::sendNotificationSync); }; };

    const Case cases[] = {
        {"down at 20", 20.0, [] (TransportBar& b) { click (b.tempoDownButton); }, 20.0, "20.0"},
        {"up at 300", 300.0, [] (TransportBar& b) { click (b.tempoUpButton); }, 300.0, "300.0"},
        {"up at 120", 120.0, [] (TransportBar& b) { click (b.tempoUpButton); }, 121.0, "121.0"},
        {"typed 350", 120.0, type ("350"), 300.0, "300.0"},
        {"typed 96.5", 120.0, type ("96.5"), 96.5, "96.5"},
        {"typed abc", 120.0, type ("abc"), 120.0, "120.0"},
        {"typed 401", 120.0, type ("401"), 120.0, "120.0"},
        {"typed 19", 120.0, type ("19"), 120.0, "120.0"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The tempo is written to the song directly, so the field has to be refreshed before the
        // action starts from it.
        tempo.setBpm (c.before);
        bar.refreshTempoLabel();
        c.act (bar);
        EXPECT_DOUBLE_EQ (tempo.getBpm(), c.after);
        EXPECT_EQ (bar.tempoField.getText(), c.shown);
    }
}

TEST_F (TransportBarFixture, ANudgeKeepsAClipOnItsBeat)
{
    auto& edit = createEdit();
    bar.setEdit (&edit);
    auto track = edit.insertNewAudioTrack ({});
    auto clip = track->insertMIDIClip ({4.0, 6.0}); // beat 8 at 120 BPM

    // The clip is tied to beat 8, not to 4.0 s. At 119 BPM that beat falls at 8 * 60 / 119, about
    // 4.034 s, so the clip has to move in time to stay on it.
    bar.nudgeTempo (-1);
    EXPECT_DOUBLE_EQ (edit.tempoSequence.getTempo (0)->getBpm(), 119.0);
    EXPECT_NEAR (clip->getPosition().getStart(), 8.0 * 60.0 / 119.0, 1.0e-9);
    EXPECT_NEAR (edit.tempoSequence.toBeats (clip->getPosition().getStart()), 8.0, 1.0e-9);
}

TEST_F (TransportBarFixture, MetersOfTheBoxAndTheSong)
{
    auto& edit = createEdit();
    auto& first = *edit.tempoSequence.getTimeSig (0);
    // 11/8 is not among the box's own 11 meters, so the song's meter is appended as a twelfth
    // entry.
    ASSERT_TRUE (first.setStringTimeSig ("11/8"));
    bar.setEdit (&edit);
    bar.refreshTimeSigCombo();

    ASSERT_EQ (bar.getMeters().size(), 12u);
    // Item indexes start at 0 and ids at 1, because a ComboBox uses id 0 for no selection; entry
    // 11 therefore has id 12. "Custom..." follows the meters and keeps a fixed id of its own, so a
    // growing list cannot collide with it here.
    EXPECT_EQ (bar.timeSigBox.getItemText (11), "11/8");
    EXPECT_EQ (bar.timeSigBox.getItemId (11), 12);
    EXPECT_EQ (bar.timeSigBox.getSelectedId(), 12);
    EXPECT_EQ (bar.timeSigBox.getItemId (12), TransportBar::customMeterId);
    EXPECT_EQ (bar.timeSigBox.getItemText (12), "Custom...");

    // Picking 6/8 (item 4) writes it.
    bar.timeSigBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (first.getStringTimeSig(), "6/8");

    // A refused meter leaves the song and the box as they were.
    bar.setTimeSignature (7, 6);
    EXPECT_EQ (first.getStringTimeSig(), "6/8");
    EXPECT_EQ (bar.timeSigBox.getSelectedId(), 4);
}

TEST_F (TransportBarFixture, APickFromTheListSurvivesTheRefreshBeforeItsChangeArrives)
{
    // The list answers by an asynchronous change message; the bar's refresh timer may run before it.
    auto& edit = createEdit();
    auto& first = *edit.tempoSequence.getTimeSig (0);
    bar.setEdit (&edit);

    // The box takes the new id at once, but its change message is still queued while the song has
    // 4/4. If the refresh put the box back to the song's meter now, the message would arrive to
    // find 4/4 selected and the pick would be lost.
    bar.timeSigBox.setSelectedId (4, juce::sendNotificationAsync);
    bar.refreshFromSong();
    runMessages();
    EXPECT_EQ (first.getStringTimeSig(), "6/8");
    EXPECT_EQ (bar.timeSigBox.getSelectedId(), 4);

    // A meter changed in the song (an undo, say) still reaches the box on the next tick.
    ASSERT_TRUE (first.setStringTimeSig ("3/4"));
    // With no pick pending, the song's meter wins: 3/4 has id 2.
    bar.refreshFromSong();
    EXPECT_EQ (bar.timeSigBox.getSelectedId(), 2);
}

TEST_F (TransportBarFixture, TheCustomMeterDialog)
{
    auto& edit = createEdit();
    auto& first = *edit.tempoSequence.getTimeSig (0);
    bar.setEdit (&edit);
    bar.refreshTimeSigCombo();

    struct Case
    {
        const char* numerator;
        const char* denominator;
        // Handed to exitModalState: 1 accepts the dialog, 0 cancels it.
        int result;
        const char* meter;
    };

    // The cases run on one song and build on each other: a refused or cancelled entry must leave
    // the meter of the case before it. "12 beats" over "16th" is read by its leading numbers as
    // 12/16.
    const Case cases[] = {
        {"7", "8", 1, "7/8"},
        {"7", "6", 1, "7/8"},
        {"5", "4", 0, "7/8"}, // Cancel
        {"12 beats", "16th", 1, "12/16"},
        {"33", "4", 1, "12/16"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numerator) + " over " + c.denominator + ", result " + juce::String (c.result));
        // The synchronous notification opens the dialog within this call, so it can be looked up
        // straight away.
        bar.timeSigBox.setSelectedId (TransportBar::customMeterId, juce::sendNotificationSync);
        auto* dialog = findAlert ("Custom time signature");
        ASSERT_NE (dialog, nullptr);
        // The dialog must open with the song's present meter filled in, which from the second case
        // on is what an earlier case left.
        EXPECT_EQ (dialog->getTextEditorContents ("num"), juce::String (first.getNumerator()));
        EXPECT_EQ (dialog->getTextEditorContents ("den"), juce::String (first.getDenominator()));

        dialog->getTextEditor ("num")->setText (c.numerator);
        dialog->getTextEditor ("den")->setText (c.denominator);
        // Ends the dialog as its buttons would. The result is delivered through the message loop,
        // so the song and the box are checked after messages have run.
        dialog->exitModalState (c.result);
        runMessages();

        EXPECT_EQ (findAlert ("Custom time signature"), nullptr) << "the dialog is deleted";
        EXPECT_EQ (first.getStringTimeSig(), c.meter);
        const auto& meters = bar.getMeters();
        // Ids are one more than the index into the meters. This lookup relies on the box having
        // left "Custom...", whose id is not a position in that list.
        const auto shown = meters[(size_t)bar.timeSigBox.getSelectedId() - 1];
        EXPECT_EQ (juce::String (shown.numerator) + "/" + juce::String (shown.denominator), c.meter)
            << "the box is back on the song's meter";
    }
}
