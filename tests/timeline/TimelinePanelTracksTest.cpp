#include "../tracks/ClipComponentTestSupport.h"

#include "app/Toast.h"
#include "engine/model/Edit.h"
#include "engine/model/UndoBoundaryTimer.h"
#include "engine/model/WaveAudioClip.h"
#include "mixer/MixerIdentifiers.h"
#include "timeline/TimelinePanel.h"
#include "timeline/TrackNaming.h"
#include "tracks/AudioRecorder.h"
#include "tracks/TakeTracks.h"

namespace
{
struct AddTracksFixture : public cliptest::ClipFixture
{
    AddTracksFixture()
    {
        edit.deleteTrack (track.get());
        track = nullptr;
        panel.setSize (1000, 600);
        panel.setEdit (&edit);
        panel.onTracksChanged = [this] { ++tracksChanged; };
        zell::Toast::host() = &panel;
    }

    ~AddTracksFixture() override
    {
        zell::Toast::deleteAllLiveToasts();
        panel.setEdit (nullptr);
    }

    engine::AudioTrack& addTrack (const juce::String& name, const juce::Identifier& kind = {})
    {
        auto added = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});
        added->setName (name);

        if (kind.isValid())
            added->state.setProperty (kind, true, nullptr);

        return *added;
    }

    juce::StringArray trackNames() const
    {
        juce::StringArray names;

        for (auto* t : edit.getAudioTracks())
            names.add (t->getName());

        return names;
    }

    juce::StringArray toastTexts() const
    {
        juce::StringArray texts;

        for (auto* toast : zell::Toast::liveToasts())
            texts.add (toast->getText());

        return texts;
    }

    static void settle (int ms = 40) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
    int tracksChanged = 0;
};
} // namespace

// Which names count towards a base name's numbers, and the names new tracks then get.
TEST (TrackNaming, NamesCountAndNumberOnFromTheHighest)
{
    struct NumberCase
    {
        const char* name;
        int number;
    };

    for (const auto& c : {NumberCase{"Vocal 3", 3}, NumberCase{"vocal 12", 12}, NumberCase{"VOCAL", 1},
                          NumberCase{"Vocal ", 0}, NumberCase{"Vocals", -1}, NumberCase{"Vocal 2b", -1},
                          NumberCase{"Vocal-2", -1}, NumberCase{"Bass 2", -1}})
        EXPECT_EQ (zell::trackNameNumber (c.name, "Vocal"), c.number) << c.name;

    struct NamesCase
    {
        juce::StringArray existing;
        int count;
        juce::StringArray expected;
    };

    for (const auto& c : {NamesCase{{}, 1, {"Vocal"}}, NamesCase{{"Vocal"}, 1, {"Vocal 2"}},
                          NamesCase{{"vocal", "Vocal 7", "Vocals 40"}, 3, {"Vocal 8", "Vocal 9", "Vocal 10"}},
                          NamesCase{{"Bass"}, 3, {"Vocal 1", "Vocal 2", "Vocal 3"}}})
        EXPECT_EQ (zell::numberedTrackNames (c.existing, "Vocal", c.count), c.expected)
            << c.existing.joinIntoString (",");

    EXPECT_EQ (zell::numberedTrackNames ({"Vocal"}, {}, 2), juce::StringArray ("", ""));

    for (const auto& [text, count] : {std::pair{"", 0}, std::pair{"0", 0}, std::pair{"17", 17},
                                      std::pair{"16", 16}, std::pair{"99", 99}})
        EXPECT_EQ (zell::typedTrackCount (text), count) << text;
}

// Added tracks are numbered, trimmed, placed after the last ordinary track (FX channels and buses stay last) and
// undone as one step named for their count.
TEST_F (AddTracksFixture, AddedTracksAreNamedPlacedAndOneStep)
{
    struct Case
    {
        juce::StringArray before;
        bool fxAndBusAfter;
        int count;
        const char* name;
        juce::StringArray after;
        const char* step;
    };

    const Case cases[] = {
        {{"Lead"}, false, 1, "Vocal", {"Lead", "Vocal"}, "Add track"},
        {{"vocal", "Vocal 7"}, true, 3, "Vocal", {"vocal", "Vocal 7", "Vocal 8", "Vocal 9", "Vocal 10", "FX", "Bus"},
         "Add tracks"},
        {{"Lead"}, true, 2, "  Vocal  ", {"Lead", "Vocal 1", "Vocal 2", "FX", "Bus"}, "Add tracks"},
        {{}, true, 1, " Keys ", {"Keys", "FX", "Bus"}, "Add track"},
        {{"Lead"}, false, 16, "", {}, "Add tracks"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + juce::String (" x") + juce::String (c.count));

        while (!edit.getAudioTracks().isEmpty())
            edit.deleteTrack (edit.getAudioTracks().getFirst());

        for (const auto& name : c.before)
            addTrack (name);

        if (c.fxAndBusAfter)
        {
            addTrack ("FX", zell::IDs::zellFxChannel);
            addTrack ("Bus", zell::IDs::zellGroupBus);
        }

        const auto before = trackNames();
        edit.getUndoManager().clearUndoHistory();
        tracksChanged = 0;

        panel.addTracks (c.count, c.name);

        if (c.after.isEmpty())
            EXPECT_EQ (trackNames().size(), c.before.size() + c.count); // the engine's default names
        else
            EXPECT_EQ (trackNames(), c.after);

        EXPECT_EQ (tracksChanged, 1);
        EXPECT_EQ (edit.getUndoManager().getUndoDescription(), c.step);
        ASSERT_TRUE (edit.getUndoManager().undo());
        EXPECT_EQ (trackNames(), before);
        EXPECT_FALSE (edit.getUndoManager().canUndo());
    }

    // Nothing below one track.
    panel.addTracks (0, "Vocal");
    panel.addTracks (-3, {});
    EXPECT_EQ (tracksChanged, 1);
}

// The "Add tracks" window refuses a count outside 1..16 with a toast and adds what it was asked otherwise; the
// new rows show after the asynchronous update.
TEST_F (AddTracksFixture, TheDialogRefusesCountsOutOfRange)
{
    addTrack ("Lead");
    panel.rebuildComponents();

    struct Case
    {
        const char* count;
        const char* name;
        int button;
        juce::StringArray names;
        bool toast;
    };

    const Case cases[] = {
        {"0", "Vocal", 1, {"Lead"}, true},
        {"17", "Vocal", 1, {"Lead"}, true},
        {"", "Vocal", 1, {"Lead"}, true},
        {"3", "Vocal", 0, {"Lead"}, false},
        {"3", " Vocal ", 1, {"Lead", "Vocal 1", "Vocal 2", "Vocal 3"}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.count) + "/" + juce::String (c.button));
        zell::Toast::deleteAllLiveToasts();
        panel.showAddTracksDialog();
        auto* window =
            dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Add tracks");
        ASSERT_NE (window->getTextEditor ("count"), nullptr);
        EXPECT_EQ (window->getTextEditor ("count")->getText(), "4");
        ASSERT_NE (window->getTextEditor ("name"), nullptr);
        EXPECT_EQ (window->getTextEditor ("name")->getTextToShowWhenEmpty(), "e.g. Vocal - makes Vocal 1, Vocal 2...");
        window->getTextEditor ("count")->setText (c.count);
        window->getTextEditor ("name")->setText (c.name);
        window->exitModalState (c.button);
        settle (60);

        EXPECT_EQ (trackNames(), c.names);
        EXPECT_EQ (toastTexts(), c.toast ? juce::StringArray ("Choose from 1 to 16 tracks.") : juce::StringArray());
    }

    EXPECT_EQ (panel.getTrackHeaders().size(), 4);
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Add tracks");

    // The header column's menu below the headers offers both ways in.
    const auto menu = TimelinePanel::addTrackMenu();
    ASSERT_EQ (menu.size(), 2u);
    EXPECT_EQ (menu[0].text, "Add track");
    EXPECT_EQ (menu[1].text, "Add tracks...");
    panel.chooseFromAddTrackMenu (menu[0].id);
    EXPECT_EQ (trackNames().size(), 5);
}

// Selecting [null, B] selects B, makes it current and leaves the scroll alone; rows are counted among the tracks
// that have rows, so a track nested in a folder above does not shift the scroll.
TEST_F (AddTracksFixture, SelectTracksScrollsByRowsOnly)
{
    for (int i = 0; i < 11; ++i)
        addTrack ("Row " + juce::String (i + 1));

    auto folder = edit.insertNewFolderTrack ({}, false); // first, above the rows
    ASSERT_NE (edit.insertNewAudioTrack ({folder.get(), nullptr}), nullptr);
    ASSERT_EQ (zell::getTimelineTracks (edit).size(), 12);

    panel.rebuildComponents();
    const auto rows = panel.rowTracks();
    ASSERT_EQ (rows.size(), 11);

    panel.setView (panel.getPixelsPerSecond(), panel.getScrollX(), panel.getDefaultTrackHeight(), 30.0);
    panel.selectTracks ({nullptr, rows[2]});
    EXPECT_EQ (panel.getSelectedTracks(), (juce::Array<engine::AudioTrack*>{rows[2]}));
    EXPECT_EQ (panel.getCurrentTrack(), rows[2]);
    EXPECT_EQ (panel.getScrollY(), 30.0);

    panel.selectTracks ({rows[2]});
    EXPECT_EQ (panel.getScrollY(), panel.heightOfTracks (2));
}

namespace
{
/** Tracks A to D with rows, A with two takes (the first shown), and the edit stopped with its context freed. */
struct HeaderCommandsFixture : public AddTracksFixture
{
    HeaderCommandsFixture()
    {
        for (const auto* name : {"A", "B", "C", "D"})
            tracks.add (&addTrack (name));

        for (int i = 1; i <= 2; ++i)
        {
            auto& take = addTrack ("A (take " + juce::String (i) + ")");
            take.setHidden (i == 2);
        }

        panel.rebuildComponents();
        edit.getUndoManager().clearUndoHistory();
    }

    TrackHeaderComponent& header (const juce::String& name)
    {
        for (auto* h : panel.getTrackHeaders())
            if (h->getTrack().getName() == name)
                return *h;

        ADD_FAILURE() << "no header " << name;
        return *panel.getTrackHeaders().getFirst();
    }

    juce::Array<bool> takesHidden()
    {
        juce::Array<bool> hidden;

        for (auto* take : zell::getTakeTracks (edit, *tracks[0]))
            hidden.add (take->isHidden());

        return hidden;
    }

    juce::Array<engine::AudioTrack*> tracks;
};
} // namespace

// The header's commands as the rows wire them: monitoring, take lanes, colours, mute and solo, deletion of a
// selection, and the freeze that finds nothing to render.
TEST_F (HeaderCommandsFixture, HeaderCommandsFollowTheirRules)
{
    // Mon on a second track switches the first one's button off and monitors only the second.
    header ("A").monitorButton.triggerClick();
    settle();
    header ("B").monitorButton.triggerClick();
    settle();
    EXPECT_FALSE (header ("A").monitorButton.getToggleState());
    EXPECT_TRUE (header ("B").monitorButton.getToggleState());
    EXPECT_FALSE (recorder.isTrackMonitored (*tracks[0]));
    EXPECT_TRUE (recorder.isTrackMonitored (*tracks[1]));

    // Partly shown take lanes: one click hides all, the next shows all.
    ASSERT_TRUE (header ("A").takesButton.isEnabled());
    EXPECT_EQ (takesHidden(), (juce::Array<bool>{false, true}));
    header ("A").takesButton.triggerClick();
    settle();
    EXPECT_EQ (takesHidden(), (juce::Array<bool>{true, true}));
    header ("A").takesButton.triggerClick();
    settle();
    EXPECT_EQ (takesHidden(), (juce::Array<bool>{false, false}));

    // Mute and solo reach the takes.
    header ("A").muteButton.triggerClick();
    settle();
    for (auto* take : zell::getTakeTracks (edit, *tracks[0]))
        EXPECT_TRUE (take->isMuted (false));

    header ("A").soloButton.triggerClick();
    settle();
    for (auto* take : zell::getTakeTracks (edit, *tracks[0]))
        EXPECT_TRUE (take->isSolo (false));

    // Colouring B with A, B and C selected colours the three in one step; an unselected D alone.
    panel.selectTrack (tracks[0], {});
    panel.selectTrack (tracks[1], juce::ModifierKeys::ctrlModifier);
    panel.selectTrack (tracks[2], juce::ModifierKeys::ctrlModifier);
    const juce::Colour red (0xffe74c3c);
    edit.getUndoManager().clearUndoHistory();
    header ("B").onColourChosen (red);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (tracks[i]->getColour() == red, i < 3) << i;

    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Track colour");
    header ("D").onColourChosen (red);
    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_NE (tracks[3]->getColour(), red);
    EXPECT_EQ (tracks[0]->getColour(), red);
    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_NE (tracks[0]->getColour(), red);
    EXPECT_NE (tracks[2]->getColour(), red);

    // Freezing an instrument track without notes says so, naming the track.
    auto& keys = addTrack ("Keys");
    keys.pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("soundFont", {}), 0);
    panel.toggleFreeze (&keys);
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Freeze");
    EXPECT_EQ (TimelinePanel::nothingToFreezeMessage ("Keys"),
               "Nothing to freeze on \"Keys\". A track needs audio or an instrument with notes on it to freeze.");
    EXPECT_FALSE (keys.isFrozen (engine::FreezeType::individual));
    alert->exitModalState (0);
    settle();

    // Delete from one of three selected headers takes the three (and A's takes); from D alone only D.
    header ("C").onDeleteTrack (tracks[2]);
    settle();
    EXPECT_EQ (trackNames(), juce::StringArray ("D", "Keys"));
    ASSERT_TRUE (edit.getUndoManager().undo());
    settle();
    ASSERT_EQ (trackNames(), juce::StringArray ("A", "B", "C", "D", "A (take 1)", "A (take 2)", "Keys"));
    panel.selectTrack (&header ("A").getTrack(), {});
    panel.selectTrack (&header ("B").getTrack(), juce::ModifierKeys::ctrlModifier);
    header ("D").onDeleteTrack (&header ("D").getTrack());
    settle();
    EXPECT_FALSE (trackNames().contains ("D"));
    EXPECT_TRUE (trackNames().contains ("A"));
    EXPECT_TRUE (trackNames().contains ("B"));
}

// A header drag shows the drop line at the nearest row boundary and moves the track on release: above the first
// row it goes first, on its own row it stays, past the last row it goes last.
TEST_F (HeaderCommandsFixture, AHeaderDragMovesTheTrackToTheDroppedRow)
{
    const auto top = panel.getTopAreaHeight();
    const auto rowHeight = panel.getTrackHeight (0);
    const auto rowNames = [this]
    {
        juce::StringArray names;

        for (auto* t : panel.rowTracks())
            names.add (t->getName());

        return names;
    };
    ASSERT_EQ (rowNames(), juce::StringArray ("A", "B", "C", "D", "A (take 1)"));

    header ("C").onReorderDrag (top + rowHeight + 10);
    EXPECT_TRUE (panel.isTrackDropIndicatorVisible());
    EXPECT_EQ (panel.getTrackDropIndicatorY(), top + rowHeight);

    struct Case
    {
        const char* dragged;
        int y;
        juce::StringArray rows;
    };

    const Case cases[] = {
        {"C", top - 5, {"C", "A", "B", "D", "A (take 1)"}},
        {"B", top + 2 * rowHeight + rowHeight / 2, {"C", "A", "B", "D", "A (take 1)"}},
        {"A", top + 40 * rowHeight, {"C", "B", "D", "A (take 1)", "A"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dragged);
        tracksChanged = 0;
        header (c.dragged).onReorderDrag (c.y);
        header (c.dragged).onReorderDrop (c.y);
        EXPECT_FALSE (panel.isTrackDropIndicatorVisible());
        settle();
        EXPECT_EQ (rowNames(), c.rows);
        EXPECT_GE (tracksChanged, 1);
    }
}

// "Follow project tempo (all clips)" opens no transaction of its own: the idle undo boundary makes it one step for
// every clip. "Automate pan" selects the track and shows its pan automation, telling the window.
TEST_F (HeaderCommandsFixture, FollowTempoIsOneStepAndAutomationShowsTheTrack)
{
    const auto file = audioFile ("tone.wav");
    ASSERT_TRUE (
        waveformtest::writeWav (file, 1, 2.0, [] (int, double t) { return (float)(0.5 * std::sin (6.0 * t)); }));
    auto& b = *tracks[1];
    b.insertWaveClip ("one", file.getFullPathName(), {{0.0, 1.0}, 0.0});
    b.insertWaveClip ("two", file.getFullPathName(), {{1.5, 2.5}, 0.0});
    panel.rebuildComponents();
    settle ((int)engine::UndoBoundaryTimer::idleMilliseconds * 3);
    edit.getUndoManager().clearUndoHistory();

    const auto following = [&b]
    {
        juce::Array<bool> follows;

        for (auto* clip : b.getClips())
            follows.add (dynamic_cast<engine::AudioClipBase&> (*clip).getAutoTempo());

        return follows;
    };

    header ("B").onFollowTempoAll (&b, true);
    EXPECT_EQ (following(), (juce::Array<bool>{true, true}));
    settle ((int)engine::UndoBoundaryTimer::idleMilliseconds * 3);
    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_EQ (following(), (juce::Array<bool>{false, false}));
    EXPECT_FALSE (edit.getUndoManager().canUndo());

    juce::StringArray told;
    panel.onAutomationModeChanged = [&told] (bool on, bool pan)
    { told.add (juce::String ((int)on) + juce::String ((int)pan)); };
    header ("C").onAutomate (tracks[2], true);
    EXPECT_TRUE (panel.isAutomationMode());
    EXPECT_TRUE (panel.isAutomationShowingPan());
    EXPECT_EQ (panel.getSelectedTracks(), (juce::Array<engine::AudioTrack*>{tracks[2]}));
    EXPECT_EQ (told, juce::StringArray ("11"));
}
