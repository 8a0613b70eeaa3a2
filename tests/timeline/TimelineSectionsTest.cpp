/*
 * Runs the panel's section commands on a small song and checks the outcome in toasts, markers,
 * clips, playhead and undo state. The rules behind the dialogs are also called directly, so bounds
 * and wording can be tabled without a window. A dialog test keeps a fixed order: run the command,
 * fetch the open modal window, fill its fields, leave it with 1 to accept or 0 to cancel, then
 * pump the message loop, where the answer is delivered. Sections are passed as first and end with
 * the end bar excluded, while the typed fields and their check use an included last bar.
 */
#include "../tracks/ClipComponentTestSupport.h"

#include "app/Toast.h"
#include "engine/model/MarkerManager.h"
#include "engine/playback/TransportControl.h"
#include "timeline/SectionDialogRules.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"
#include "tracks/TakeTracks.h"

namespace
{
/** A panel on a 4/4 song at 120 BPM (a bar is 2 s) with markers at bars 1, 5 and 9 and clips to bar 13. */
struct SectionPanelFixture : public cliptest::ClipFixture
{
    // Declared before the panel, which is built with a reference to it, so it is constructed first
    // and destroyed last.
    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};

    // The clip ends at 24 s, which is 12 bars of 2 s, so the song's end is the line of bar 13. The
    // markers take the numbers 1 to 3, which is why a marker copied later is expected to get 4.
    SectionPanelFixture()
    {
        track->insertMIDIClip ({0.0, 24.0}, "song");
        auto& markers = edit.getMarkerManager();
        markers.createMarker (1, 0.0)->setName ("Intro");
        markers.createMarker (2, 8.0)->setName ("Verse");
        markers.createMarker (3, 16.0)->setName ("Chorus");
        panel.setSize (1000, 500);
        panel.setEdit (&edit);
    }

    // The panel lets go of the edit here, while the edit still exists; the base fixture is torn
    // down only after this body and the panel itself. Toasts outlive the command that raised them,
    // so they are deleted before the next test reads the last one.
    ~SectionPanelFixture() override
    {
        zell::Toast::deleteAllLiveToasts();
        panel.setEdit (nullptr);
    }

    // Start of a bar in seconds, counted from 1: bar 5 is (5 - 1) * 2 = 8 s. It holds only while
    // the song stays at 120 BPM in 4/4.
    static double bar (int n) { return (n - 1) * 2.0; }

    // Index 0 is the frontmost modal component. The result is null when nothing is modal or when
    // it isn't an alert window, so callers assert on it before use.
    juce::AlertWindow* dialog() const
    {
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    }

    juce::String lastToast() const
    {
        auto& toasts = zell::Toast::liveToasts();
        return toasts.isEmpty() ? juce::String() : toasts.getLast()->getText();
    }

    // Items come in combo box order, so a position in this array is also the index that
    // getSelectedItemIndex returns. The window must have a "where" box; the insert-bars dialog has
    // "scope" instead.
    juce::StringArray whereItems (juce::AlertWindow& window) const
    {
        juce::StringArray items;
        auto* box = window.getComboBoxComponent ("where");

        for (int i = 0; i < box->getNumItems(); ++i)
            items.add (box->getItemText (i));

        return items;
    }

    double playhead() const { return edit.getTransport().getPosition(); }

    /** The song without the playhead, which an undo leaves where it is. */
    static juce::String songXml (const engine::Edit& e)
    {
        // Works on a deep copy, so dropping the transport doesn't touch the live song, and the
        // null undo manager keeps the removal out of any undo history.
        auto copy = e.state.createCopy();
        copy.removeChild (copy.getChildWithName ("TRANSPORT"), nullptr);
        return toXml (copy);
    }
    // Pumps the message loop for a while, because text changes and modal results arrive as posted
    // messages, not inside the call that causes them.
    static void settle (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
};
} // namespace

// The "where" entries: the right-after entry for copies only, no bar the command refuses, each bar once.
TEST_F (SectionPanelFixture, TheDestinationChoicesOfferOnlyAllowedBarsOnce)
{
    auto& tempo = edit.tempoSequence;
    // Handed in directly instead of read from the panel: two markers share bar 5 to test that a
    // bar is offered once, and the one at bar 9 has no name to test the plain label.
    const std::vector<zell::section::MarkerPlace> markers{{bar (3), "Pre"}, {bar (5), "Verse"}, {bar (5), "Also"},
                                                          {bar (9), ""}};

    struct Case
    {
        const char* name;
        bool moving;
        int first, end;
        juce::StringArray labels;
    };

    // Moving bars 1-4 can't go to bars 1 to 5, which drops the song start, Pre and both bar 5
    // markers and leaves 9 and 13. Copying 5-8 may land on either border, but bar 9 is already
    // taken by the right-after entry, so its marker isn't listed again; of the two markers at bar
    // 5 the first, Verse, gives the label.
    const Case cases[] = {
        {"move bars 1-4",
         true,
         1,
         5,
         {"Before the marker (bar 9)", "At the end of the song (bar 13)"}},
        {"copy bars 1-4",
         false,
         1,
         5,
         {"Right after it (bar 5)", "At the start of the song (bar 1)", "Before the marker (bar 9)",
          "At the end of the song (bar 13)"}},
        {"copy bars 5-8",
         false,
         5,
         9,
         {"Right after it (bar 9)", "At the start of the song (bar 1)", "Before Pre (bar 3)", "Before Verse (bar 5)",
          "At the end of the song (bar 13)"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray labels;

        for (const auto& choice : zell::section::destinationChoices (c.moving, c.first, c.end, markers, tempo, 13))
            labels.add (choice.label);

        EXPECT_EQ (labels, c.labels);
    }
}

// The copy dialog for bars 5-8 opens on the right-after entry; typing a bar picks the entry that stands for it, or
// the typed-bar entry; picking an entry writes its bar.
TEST_F (SectionPanelFixture, TheCopyDialogTiesWhereAndDest)
{
    // The command gets -1 as its time, so the section is found from the playhead: bar 6 lies
    // between Verse at 5 and Chorus at 9.
    edit.getTransport().setPosition (bar (6));
    panel.runSectionCommand (TimelinePanel::SectionAction::copyToPlace, -1.0);
    auto* window = dialog();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Copy a section");
    // The message is built from the excluded end bar 9, yet names bar 8 as the last one.
    EXPECT_TRUE (zell::section::sectionDialogMessage (false, "Verse", 5, 9)
                     .startsWith ("bars 5-8 (Verse), 4 bars.\n\nEverything in those bars is copied: "));
    EXPECT_EQ (whereItems (*window),
               (juce::StringArray{"Right after it (bar 9)", "At the start of the song (bar 1)", "Before Verse (bar 5)",
                                  "At the end of the song (bar 13)", "At the bar typed below"}));

    auto* where = window->getComboBoxComponent ("where");
    auto* dest = window->getTextEditor ("dest");
    EXPECT_EQ (window->getTextEditorContents ("first"), "5");
    EXPECT_EQ (window->getTextEditorContents ("last"), "8");
    EXPECT_EQ (dest->getText(), "9");

    // The indexes follow the list checked above: 0 is bar 9, 1 is bar 1, 2 is bar 5 and 3 is bar
    // 13. Bar 11 matches none of them and falls to the last entry, 4. Each typed bar needs another
    // entry than the one before, so a selection that fails to follow shows up.
    for (const auto& [typed, index] : {std::pair{"1", 1}, std::pair{"11", 4}, std::pair{"9", 0}, std::pair{"13", 3}, std::pair{"5", 2}})
    {
        SCOPED_TRACE (typed);
        dest->setText (typed, true);
        settle (30);
        EXPECT_EQ (where->getSelectedItemIndex(), index);
    }

    where->setSelectedItemIndex (1, juce::sendNotificationSync);
    // No pumping is needed here, since the selection was changed with a synchronous notification.
    EXPECT_EQ (dest->getText(), "1");
    window->exitModalState (0);
    settle (60);
}

// What the dialog's answer is refused with, and what goes ahead, checked as the callback checks it.
TEST_F (SectionPanelFixture, TypedBarsAreRefusedWithTheirToast)
{
    struct Case
    {
        bool moving;
        int first, last, dest;
        const char* toast; // empty: accepted
    };

    // A move of 5-8 is refused at both borders, 5 and 9, because the bars would end up where they
    // are; a copy is refused only strictly inside, as at 6. The length limit is 999 bars: 5 to
    // 1003 is 1003 - 5 + 1 = 999 and passes, 5 to 1004 is 1000 and doesn't.
    const Case cases[] = {
        {true, 5, 8, 9, "Bar 9 is inside the section or right next to it, so it wouldn't move. Pick a bar before or "
                        "after it."},
        {true, 5, 8, 5, "Bar 5 is inside the section or right next to it, so it wouldn't move. Pick a bar before or "
                        "after it."},
        {true, 5, 8, 13, ""},
        {true, 5, 8, 2, ""},
        {false, 5, 8, 5, ""},
        {false, 5, 8, 9, ""},
        {false, 5, 8, 6, "Bar 6 is inside the section. Put the copy before it, after it, or anywhere else."},
        {false, 0, 8, 9, "Type bar numbers from 1 up, with the last bar at or after the first."},
        {false, 5, 4, 9, "Type bar numbers from 1 up, with the last bar at or after the first."},
        {false, 5, 8, 0, "Type bar numbers from 1 up, with the last bar at or after the first."},
        {false, 5, 1003, 1, ""},
        {false, 5, 1004, 1, "Type bar numbers from 1 up, with the last bar at or after the first."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.moving ? "move " : "copy ") + juce::String (c.first) + "-" + juce::String (c.last)
                      + " to " + juce::String (c.dest));
        // An accepted input returns no message, which value_or turns into the empty text of the
        // table.
        EXPECT_EQ (zell::section::checkSectionInput (c.moving, c.first, c.last, c.dest).value_or (""), c.toast);
    }

    // Inserting has the same limits: a bar from 1 up and a count from 1 to 999.
    for (const auto& [bar, count, refused] : {std::tuple{1, 999, false}, std::tuple{1, 1000, true},
                                              std::tuple{1, 0, true}, std::tuple{0, 4, true}})
        EXPECT_EQ (zell::section::checkInsertBarsInput (bar, count).has_value(), refused) << bar << " " << count;

    // Leading digits count and the rest is ignored; an empty field reads as 0, which the checks
    // above refuse as a bar or a count.
    EXPECT_EQ (zell::section::fieldNumber ("12x"), 12);
    EXPECT_EQ (zell::section::fieldNumber (""), 0);
}

// Moving bars 5-8 to bar 13 through the dialog: one undo step, reported as bar 9 with the playhead there; a dialog
// answered after another song was bound does nothing.
TEST_F (SectionPanelFixture, TheMoveDialogMovesTheSectionOnlyInTheSongItWasOpenedFor)
{
    const auto before = songXml (edit);
    edit.getTransport().setPosition (bar (6));
    panel.runSectionCommand (TimelinePanel::SectionAction::moveToPlace, -1.0);
    auto* window = dialog();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Move a section");
    window->getTextEditor ("dest")->setText ("13", true);
    settle (30);
    EXPECT_EQ (window->getTextEditorContents ("dest"), "13");
    // A move has no right-after entry, and the markers at 5 and 9 are refused, so the list is the
    // song start, the song end and the typed bar; 13 is the song end at index 1.
    EXPECT_EQ (window->getComboBoxComponent ("where")->getSelectedItemIndex(), 1);
    window->exitModalState (1);
    settle (60);

    // The target was typed as bar 13, but taking out four bars pulls what follows forward, so the
    // section lands at 13 - 4 = 9 and Chorus slides from 9 to 5.
    EXPECT_EQ (lastToast(), "Moved bars 5-8 (Verse) to bar 9. Ctrl+Z puts it back.");
    EXPECT_DOUBLE_EQ (playhead(), bar (9));
    const auto markers = edit.getMarkerManager().getMarkers();
    ASSERT_EQ (markers.size(), 3);
    EXPECT_DOUBLE_EQ (markers[1]->getStart(), bar (5));
    EXPECT_EQ (markers[1]->getName(), "Chorus");
    EXPECT_DOUBLE_EQ (markers[2]->getStart(), bar (9));
    EXPECT_EQ (markers[2]->getName(), "Verse");
    EXPECT_EQ (markers[2]->getMarkerID(), 4) << "the moved marker is a copy with a number of its own";
    // A single undo must restore everything, which shows that the removal, the insertion and the
    // markers went into one step.
    edit.getUndoManager().undo();
    EXPECT_EQ (songXml (edit), before);

    // The same dialog, but the panel shows another song by the time it is answered.
    panel.runSectionCommand (TimelinePanel::SectionAction::moveToPlace, bar (6));
    // The command was given bar 6 outright this time, because the undo leaves the playhead at bar
    // 9, where it would find Chorus.
    window = dialog();
    ASSERT_NE (window, nullptr);
    auto& other = createEdit();
    panel.setEdit (&other);
    const auto otherBefore = songXml (other);
    window->exitModalState (1);
    settle (60);
    EXPECT_EQ (songXml (other), otherBefore);
    EXPECT_EQ (songXml (edit), before);
}

// Duplicate and delete run at once; without a section the user is told to mark the bars first.
TEST_F (SectionPanelFixture, DuplicateDeleteAndNoSection)
{
    // Needs no dialog. The copy of Verse goes in at bar 9 and adds a fourth marker; the undo below
    // brings back three for the next step.
    panel.runSectionCommand (TimelinePanel::SectionAction::duplicateAfter, bar (6));
    EXPECT_EQ (lastToast(), "Copied bars 5-8 (Verse) to bar 9; everything after it moved 4 bars later. Ctrl+Z puts it "
                            "back.");
    EXPECT_EQ (edit.getMarkerManager().getMarkers().size(), 4);
    EXPECT_DOUBLE_EQ (playhead(), bar (9));
    edit.getUndoManager().undo();

    // The region overshoots bar 3's line by 0.3 s of a 2 s bar, and that is too little to take bar
    // 3 along: only bar 2 is deleted.
    panel.setTimeRegion (bar (2), bar (3) + 0.3);
    panel.runSectionCommand (TimelinePanel::SectionAction::deleteAndCloseGap, -1.0);
    EXPECT_EQ (lastToast(), "Deleted bar 2 and closed the gap. Ctrl+Z puts it back.");
    EXPECT_FALSE (panel.hasTimeRegion());
    edit.getUndoManager().undo();

    for (auto* marker : edit.getMarkerManager().getMarkers())
        marker->removeFromParent();

    // The region went with the deletion and the markers are now removed, so nothing is left to
    // define a section around bar 6.
    panel.runSectionCommand (TimelinePanel::SectionAction::deleteAndCloseGap, bar (6));
    EXPECT_EQ (lastToast(), zell::section::markBarsFirstMessage);
}

// Where a section is found: the marked bars first, else the markers around the time; and the song's end bar.
TEST_F (SectionPanelFixture, FindingTheSectionAndTheSongEnd)
{
    struct Case
    {
        const char* name;
        std::optional<std::pair<double, double>> region;
        double time;
        int first, end;
        const char* sectionName;
    };

    // The first two cases pass time 0, which lies in Intro, so only the region can give bar 5; a
    // region gives no name, and one inside a single bar widens to that bar. The 0.5 ms region is
    // ignored and the markers decide: bar 10 is in Chorus, which has no marker after it and so
    // runs to the song end at 13.
    const Case cases[] = {
        {"a region of bars 5-8", std::pair{bar (5), bar (9)}, 0.0, 5, 9, ""},
        {"a region inside bar 5", std::pair{bar (5) + 0.2, bar (5) + 0.6}, 0.0, 5, 6, ""},
        {"a region too short", std::pair{0.0, 0.0005}, bar (10), 9, 13, "Chorus"},
        {"between the markers", std::nullopt, bar (7), 5, 9, "Verse"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A region set by the case before would otherwise win over the markers.
        panel.clearTimeRegion();

        if (c.region.has_value())
            panel.setTimeRegion (c.region->first, c.region->second);

        int first = 0, end = 0;
        juce::String name;
        ASSERT_TRUE (panel.findSectionAt (c.time, first, end, name));
        EXPECT_EQ (first, c.first);
        EXPECT_EQ (end, c.end);
        EXPECT_EQ (name, c.sectionName);
    }

    // A clip ending less than half a beat into bar 14 ends the song at bar 14's line; half a beat makes it 15.
    auto& tempo = edit.tempoSequence;
    // A beat is 0.5 s at this tempo, so the two clips end 0.2 s and 0.25 s into bar 14, just below
    // and exactly at half a beat.
    EXPECT_EQ (zell::section::songEndBar (tempo, bar (14) + 0.4 * 0.5), 14);
    EXPECT_EQ (zell::section::songEndBar (tempo, bar (14) + 0.5 * 0.5), 15);
    EXPECT_EQ (panel.getSongEndBar(), 13);

    // Only a marker at bar 1 and a time before it: bars 1 to 1 are no section.
    EXPECT_FALSE (zell::section::findSection (tempo, std::nullopt, {{0.0, "Intro"}}, -1.0, 13).has_value());
}

// The insert-bars dialog: its defaults, its scope items, and the insertion for the selected track with its take.
TEST_F (SectionPanelFixture, TheInsertBarsDialog)
{
    auto& tempo = edit.tempoSequence;
    // The region wins over the time at bar 2 and the last count of 2: it starts at bar 5 and spans
    // 9 - 5 = 4 bars. A region of a quarter bar still gives a count of 1.
    const auto fromRegion =
        zell::section::insertBarsDefaults (tempo, engine::TimeRange{bar (5), bar (9)}, bar (2), 2);
    EXPECT_EQ (fromRegion.bar, 5);
    EXPECT_EQ (fromRegion.count, 4);
    EXPECT_EQ (zell::section::insertBarsDefaults (tempo, engine::TimeRange{bar (5), bar (5) + 0.5}, 0.0, 2).count, 1);
    EXPECT_EQ (zell::section::insertScopeItems (0),
               juce::StringArray{"All tracks, with the chords, markers, tempo and key"});
    EXPECT_EQ (zell::section::insertScopeItems (3)[1], "The 3 selected tracks only");

    // Two further tracks with a clip at bar 3: one is marked as a take of the song's track, the
    // other is unrelated. Only the song's track gets selected, so a shift of the take must come
    // from the mark.
    auto take = edit.insertNewAudioTrack ({nullptr, track.get()});
    take->setName ("Track 1 (take 1)");
    zell::markAsTakeOf (*take, *track);
    take->insertMIDIClip ({bar (3), bar (4)}, "take");
    auto other = edit.insertNewAudioTrack ({nullptr, take.get()});
    other->insertMIDIClip ({bar (3), bar (4)}, "other");
    panel.selectTrack (track.get(), {});

    panel.showInsertBarsDialog (bar (3));
    auto* window = dialog();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Insert bars");
    EXPECT_EQ (window->getTextEditorContents ("bar"), "3");
    EXPECT_EQ (window->getTextEditorContents ("count"), "4");
    auto* scope = window->getComboBoxComponent ("scope");
    ASSERT_EQ (scope->getNumItems(), 2);
    EXPECT_EQ (scope->getItemText (1), "The selected track only");
    window->getTextEditor ("count")->setText ("2");
    scope->setSelectedItemIndex (1);
    window->exitModalState (1);
    settle (60);

    // Two bars at bar 3 push the take's clip from 3 to 5, while the unrelated clip stays at 3 and
    // the Verse marker at bar 5.
    EXPECT_EQ (lastToast(),
               "Inserted 2 bars at bar 3 on the selected tracks only; the chords, markers and tempo didn't move.");
    EXPECT_DOUBLE_EQ (take->getClips()[0]->getStart(), bar (5)) << "the take moves with its track";
    EXPECT_DOUBLE_EQ (other->getClips()[0]->getStart(), bar (3));
    EXPECT_DOUBLE_EQ (edit.getMarkerManager().getMarkers()[1]->getStart(), bar (5));
    EXPECT_EQ (panel.getBarsLastInserted(), 2);

    // The dialog now opens with the 2 bars last inserted instead of the 4 it began with. A count
    // of 1000 is one over the limit, so accepting it only raises the refusal toast.
    panel.showInsertBarsDialog (bar (3));
    window = dialog();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getTextEditorContents ("count"), "2");
    window->getTextEditor ("count")->setText ("1000");
    window->exitModalState (1);
    settle (60);
    EXPECT_EQ (lastToast(), zell::section::badInsertBarsMessage);
}
