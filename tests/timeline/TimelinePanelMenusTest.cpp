/*
 * Tests menus mostly without opening them: builder functions return plain entry lists, which are
 * flattened to a string and compared, and the panel's "Answer" functions return callbacks that the
 * tests call with an id, as if that item had been picked. The results are read back from the edit,
 * the newest toast or the name of the front dialog. Menus, dialogs and some commands finish on the
 * message loop, so the tests run it for a while before they go on. The placement test is the one
 * that opens real menus, by handing made-up right clicks to the panel.
 */
#include "../tracks/ClipComponentTestSupport.h"

#include "app/Toast.h"
#include "engine/model/Edit.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/MidiClip.h"
#include "engine/model/PitchSequence.h"
#include "engine/model/TempoSequence.h"
#include "engine/model/UndoBoundaryTimer.h"
#include "engine/playback/TransportControl.h"
#include "timeline/TimelineMenus.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

// The panel's own right-click menus: their items as data, what each id does, where a right click opens which, and
// answers that come after the panel has gone.
namespace
{
/** One line per entry: "id text", "id (off) text", "--" for a separator, "[title: ...]" for a submenu. */
juce::String describe (const zell::HeaderMenu& menu)
{
    // Submenus recurse through the same function, so their lines are joined with the same " | "
    // inside the brackets. A test that cuts the text at a separator has to allow for that.
    juce::StringArray lines;

    for (const auto& entry : menu)
    {
        using Kind = zell::HeaderMenuEntry::Kind;

        if (entry.kind == Kind::separator)
            lines.add ("--");
        else if (entry.kind == Kind::submenu)
            lines.add ("[" + entry.text + ": " + describe (entry.entries) + "]");
        else
            lines.add (juce::String (entry.id) + (entry.enabled ? " " : " (off) ") + entry.text);
    }

    return lines.joinIntoString (" | ");
}

/** A 4/4 song at 120 BPM (a bar is 2 s) with markers at bars 1, 5 and 9, on a 1185 x 600 panel. */
struct TimelineMenuFixture : public cliptest::ClipFixture
{
    // The markers sit at 0, 8 and 16 s, which at 2 s a bar are bars 1, 5 and 9, so the "Verse"
    // section covers 8 to 16 s. Many numbers in the tests below rest on this layout.
    TimelineMenuFixture()
    {
        // Toasts go to a component of the fixture's own rather than to the panel, because one test
        // destroys the panel and still looks at the toasts afterwards.
        zell::Toast::host() = &toastHost;
        toastHost.setSize (800, 400);
        edit.tempoSequence.getTempo (0)->setBpm (120.0);
        auto& markers = edit.getMarkerManager();
        markers.createMarker (1, 0.0)->setName ("Intro");
        markers.createMarker (2, 8.0)->setName ("Verse");
        markers.createMarker (3, 16.0)->setName ("Chorus");
        panel->setSize (185 + 1000, 600);
        panel->setEdit (&edit);
    }

    // Menus and dialogs go first, while the panel they may answer to still exists. The toast host
    // is a shared pointer to a member, so it has to be cleared before that member is destroyed.
    // The panel may already be gone here, and otherwise lets go of the edit before either is
    // destroyed.
    ~TimelineMenuFixture() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        closeDialogs();
        zell::Toast::deleteAllLiveToasts();
        zell::Toast::host() = nullptr;

        if (panel != nullptr)
            panel->setEdit (nullptr);
    }

    static void settle (int ms = 60) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // Waits three idle periods of the undo boundary timer, so that what was done before and what
    // comes after land in separate undo steps.
    static void idle() { settle (3 * (int)engine::UndoBoundaryTimer::idleMilliseconds); }

    // Gives an empty string when nothing is modal, so a dialog that failed to open shows up as a
    // failed comparison rather than a crash.
    static juce::String dialogTitle()
    {
        auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        return modal != nullptr ? modal->getName() : juce::String();
    }

    static void closeDialogs()
    {
        // Index 0 is the front modal component. Ending it only asks it to close; the message loop
        // then has to run for its callback to be called, which is why each round settles before
        // looking for the next one.
        while (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
        {
            modal->exitModalState (0);
            settle (20);
        }
    }

    static juce::String lastToast()
    {
        auto& toasts = zell::Toast::liveToasts();
        return toasts.isEmpty() ? juce::String() : toasts.getLast()->getText();
    }

    // The press position equals the current one and the click count is 1, so this is a plain click
    // and not a drag. The coordinates are the panel's own, and the panel must still exist.
    juce::MouseEvent rightClick (int x, int y)
    {
        const auto at = juce::Point<float> ((float)x, (float)y);
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys::rightButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, panel.get(),
                                 panel.get(), now, at, now, 1, false);
    }

    // Time 0 is at x 195 and a second is 100 pixels wide, so 8 s is at x 995, still inside the
    // 1185 pixel panel. Rounding keeps a product just under a whole number from losing a pixel.
    static int xAt (double seconds) { return 185 + 10 + (int)std::lround (seconds * 100.0); }

    int clipCount() const
    {
        int count = 0;

        for (auto* t : zell::getTimelineTracks (edit))
            count += t->getClips().size();

        return count;
    }

    // The index must exist, and it counts the markers as they are now: deleting one shifts those
    // after it.
    engine::MarkerClip& marker (int index) { return *edit.getMarkerManager().getMarkers()[index]; }

    juce::Component toastHost;
    // Declared before the panel, which is built with it, so that it is destroyed after the panel.
    AudioRecorder recorder{engine};
    std::unique_ptr<TimelinePanel> panel = std::make_unique<TimelinePanel> (engine, recorder);
};
} // namespace

TEST (TimelineMenus, ItemsIdsTextsAndEnabling)
{
    // The end bar is exclusive: 5 and 9 read as "bars 5-8" in the menu text.
    const zell::SectionUnderClick verse{5, 9, "Verse"};
    const std::pair<zell::HeaderMenu, const char*> cases[] = {
        {zell::tempoPointMenu (true),
         "1 Change tempo... | 2 (off) Delete tempo change (the song's first tempo stays)"},
        {zell::tempoPointMenu (false), "1 Change tempo... | 2 Delete tempo change"},
        {zell::timeSigMenu (true),
         "1 Change time signature... | 2 (off) Delete time signature change (the song's first one stays)"},
        {zell::timeSigMenu (false), "1 Change time signature... | 2 Delete time signature change"},
        {zell::tempoLaneMenu(), "3 Add tempo change here... | 4 Add time signature change here..."},
        {zell::keyChangeMenu (true), "1 Change key... | 2 (off) Delete key change"},
        {zell::keyChangeMenu (false), "1 Change key... | 2 Delete key change"},
        {zell::markerMenu(),
         "1 Rename marker... | 2 Delete marker | -- | 3 Duplicate this section  (a copy right after it) | "
         "4 Copy this section to... | 5 Move this section to... | 6 Delete this section  (close the gap)"},
        {zell::trackAreaMenu (false, std::nullopt),
         "1 (off) Paste here | 2 (off) Paste at playhead | -- | 4 Insert bars here... | "
         "10 (off) Section: Alt-drag across some bars, or add markers, to copy or move them | -- | 3 Add track | "
         "5 Add tracks..."},
        {zell::trackAreaMenu (true, verse),
         "1 Paste here | 2 Paste at playhead | -- | 4 Insert bars here... | [Section: bars 5-8 (Verse): "
         "6 Duplicate it  (a copy right after it) | 7 Copy it to... | 8 Move it to... | "
         "9 Delete it  (close the gap)] | -- | 3 Add track | 5 Add tracks..."},
    };

    for (const auto& [menu, expected] : cases)
        EXPECT_EQ (describe (menu), expected);

    using A = zell::section::SectionAction;
    // The two menus number their section actions differently: 6 deletes the section in the marker
    // menu but duplicates it in the rows' menu, so an id only has a meaning together with its
    // menu.
    EXPECT_EQ (zell::markerMenuSectionAction (3), A::duplicateAfter);
    EXPECT_EQ (zell::markerMenuSectionAction (6), A::deleteAndCloseGap);
    EXPECT_EQ (zell::trackAreaSectionAction (7), A::copyToPlace);
    EXPECT_EQ (zell::trackAreaSectionAction (8), A::moveToPlace);
    EXPECT_FALSE (zell::markerMenuSectionAction (2).has_value());
    EXPECT_FALSE (zell::trackAreaSectionAction (10).has_value()) << "the hint does nothing";
}

// The rows' menu at a click: pasting as the clipboard allows, the section between the markers around it.
TEST_F (TimelineMenuFixture, TheRowsMenuFollowsTheClipboardAndTheSection)
{
    // Cutting at the first separator leaves just the two paste items.
    EXPECT_EQ (describe (panel->trackAreaMenuAt (9.0)).upToFirstOccurrenceOf (" | --", false, false),
               "1 (off) Paste here | 2 (off) Paste at playhead");
    // 9 s falls in bar 5, between the markers at 8 and 16 s.
    EXPECT_TRUE (describe (panel->trackAreaMenuAt (9.0)).contains ("[Section: bars 5-8 (Verse): 6 Duplicate it"));

    track->insertMIDIClip ({1.0, 2.0});
    // The clip was put straight into the track, so the panel has to rebuild before there is a
    // component to select and copy.
    panel->rebuildComponents();
    panel->selectClip (*panel->getClipComponents()[0], {});
    panel->copySelectedClips();
    EXPECT_TRUE (describe (panel->trackAreaMenuAt (9.0)).startsWith ("1 Paste here | 2 Paste at playhead"));

    // Without markers or a marked region there is no section: the hint shows.
    for (auto* m : edit.getMarkerManager().getMarkers())
        m->removeFromParent();

    EXPECT_TRUE (describe (panel->trackAreaMenuAt (3.0)).contains ("10 (off) Section: Alt-drag"));
}

// Each id reaches its command; the first tempo and time signature stay; an added point with its dialog's answer is
// one undo step.
TEST_F (TimelineMenuFixture, EachIdReachesItsCommand)
{
    auto& tempo = edit.tempoSequence;
    auto& undo = edit.getUndoManager();

    // The menu greys out these deletes, but the answer is called directly here, so the command
    // itself has to refuse as well.
    panel->tempoPointMenuAnswer (*tempo.getTempo (0)) (zell::deleteTempoPointId);
    panel->timeSigMenuAnswer (*tempo.getTimeSig (0)) (zell::deleteTempoPointId);
    EXPECT_EQ (tempo.getNumTempos(), 1);
    EXPECT_EQ (tempo.getNumTimeSigs(), 1);

    panel->tempoLaneMenuAnswer (4.0) (zell::addTempoPointHereId);
    ASSERT_EQ (tempo.getNumTempos(), 2);
    EXPECT_DOUBLE_EQ (tempo.getTempo (1)->getStartTime(), 4.0);
    EXPECT_EQ (lastToast(), "The Tempo dialog: not available yet.");
    // Closes the undo step of the addition, so the delete that follows becomes a step of its own
    // and the two undos below can be told apart.
    idle();
    EXPECT_EQ (undo.getUndoDescription(), "Add tempo change");
    panel->tempoPointMenuAnswer (*tempo.getTempo (1)) (zell::deleteTempoPointId);
    EXPECT_EQ (tempo.getNumTempos(), 1);
    undo.undo();
    EXPECT_EQ (tempo.getNumTempos(), 2) << "the delete is one step";
    undo.undo();
    EXPECT_EQ (tempo.getNumTempos(), 1) << "the addition is one step";

    // 8.5 s lies inside bar 5, which runs from 8 to 10 s, so the change lands at 8 s.
    panel->tempoLaneMenuAnswer (8.5) (zell::addTimeSigHereId);
    ASSERT_EQ (tempo.getNumTimeSigs(), 2);
    EXPECT_DOUBLE_EQ (tempo.getTimeSig (1)->getStartTime(), 8.0) << "at the start of its bar";
    EXPECT_EQ (lastToast(), "The Time signature dialog: not available yet.");
    panel->timeSigMenuAnswer (*tempo.getTimeSig (1)) (zell::changeTempoPointId);
    panel->timeSigMenuAnswer (*tempo.getTimeSig (1)) (zell::deleteTempoPointId);
    EXPECT_EQ (tempo.getNumTimeSigs(), 1);

    // The key menu's delete says it is not available yet rather than doing nothing.
    auto key = edit.pitchSequence.insertPitch (8.0);
    panel->keyMenuAnswer (*key, {10, 10}) (zell::deleteKeyId);
    EXPECT_EQ (lastToast(), "Delete key change: not available yet.");

    // Marker: its section duplicated right after it (bars 5-8 of the 24 s clip), then the marker deleted.
    track->insertMIDIClip ({0.0, 24.0});
    // The section is 8 to 16 s, so its copy fills 16 to 24 s and what stood there moves on to 24
    // s. That leaves three clips: the part before, the copy and the moved rest.
    panel->markerMenuAnswer (marker (1)) (zell::duplicateMarkerSectionId);
    settle();
    EXPECT_EQ (edit.getMarkerManager().getMarkers().size(), 4) << "the copy brings its marker";
    EXPECT_EQ (clipCount(), 3) << "the clip split around the copy";
    panel->markerMenuAnswer (marker (0)) (zell::deleteMarkerId);
    EXPECT_EQ (edit.getMarkerManager().getMarkers().size(), 3);
    panel->markerMenuAnswer (marker (0)) (zell::renameMarkerId);
    EXPECT_EQ (dialogTitle(), "Name marker");
    closeDialogs();

    // Rows: paste at the click and at the playhead, add a track, the two dialogs.
    for (auto* t : {track.get()})
        for (auto* clip : t->getClips())
            clip->removeFromParent();

    track->insertMIDIClip ({1.0, 2.0});
    panel->rebuildComponents();
    panel->selectClip (*panel->getClipComponents()[0], {});
    panel->copySelectedClips();
    // The playhead is kept well away from the click at 6 s, so the two pastes show which time each
    // one used.
    edit.getTransport().setPosition (20.0);
    panel->trackAreaMenuAnswer (6.0) (zell::pasteHereId);
    panel->trackAreaMenuAnswer (6.0) (zell::pasteAtPlayheadId);
    settle();
    juce::StringArray starts;

    for (auto* clip : track->getClips())
        starts.add (juce::String (clip->getStart()));

    EXPECT_EQ (starts.joinIntoString (","), "1,6,20");

    const auto tracksBefore = zell::getTimelineTracks (edit).size();
    panel->trackAreaMenuAnswer (6.0) (zell::trackAreaAddTrackId);
    EXPECT_EQ (zell::getTimelineTracks (edit).size(), tracksBefore + 1);

    panel->trackAreaMenuAnswer (6.0) (zell::insertBarsHereId);
    EXPECT_EQ (dialogTitle(), "Insert bars");
    closeDialogs();
    panel->trackAreaMenuAnswer (6.0) (zell::trackAreaAddTracksId);
    EXPECT_EQ (dialogTitle(), "Add tracks");
    closeDialogs();

    // The section under the click deleted, closing the gap: the clip at 20 s (bar 11) moves back by 4 bars.
    panel->trackAreaMenuAnswer (9.0) (zell::deleteSectionId);
    settle();
    EXPECT_EQ (track->getClips().getLast()->getStart(), 12.0);
}

// Where a right click opens a menu of its own, and where it is left to the other presses.
TEST_F (TimelineMenuFixture, ARightClickOpensTheMenuOfItsPlace)
{
    panel->setShowTempoTrack (true);
    panel->setShowKeyTrack (true);
    // The position is in beats: 8 beats at 120 BPM are 4 s, which is why the key change is clicked
    // at 4 s below.
    edit.pitchSequence.insertPitch (8.0);
    // Read after both lanes are switched on, as the rows start below them.
    const auto top = panel->getTopAreaHeight();
    const auto keyY = zell::TimelineGeometry::rulerHeight + zell::TimelineGeometry::tempoLaneHeight + 10;

    const struct
    {
        const char* place;
        int x, y;
        bool opens;
    } cases[] = {
        {"the rows", xAt (3.0), top + 20, true},
        {"the header column (its own add-track menu)", 50, top + 20, false},
        {"the ruler away from a marker (the loop's)", xAt (3.0), 20, false},
        {"a marker's flag", xAt (8.0) + 4, 20, true},
        {"a tempo change", xAt (0.0) + 5, 38, true},
        {"the first time signature", xAt (0.0) + 5, 56, true},
        {"the tempo lane elsewhere", xAt (5.0), 38, true},
        {"a key change", xAt (4.0) + 5, keyY, true},
        {"the key lane away from a key", xAt (6.0), keyY, false},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (panel->showPanelMenu (rightClick (c.x, c.y)), c.opens) << c.place;
        // The menu of one case has to be gone before the next click, whether or not that case
        // opened one.
        juce::PopupMenu::dismissAllActiveMenus();
        settle (20);
    }

    panel->setAutomationMode (true);
    EXPECT_FALSE (panel->showPanelMenu (rightClick (xAt (3.0), top + 20))) << "the automation lanes take it";
}

// A menu answered after its panel closed does nothing: tempo, time signature, key and marker.
TEST_F (TimelineMenuFixture, AnAnswerAfterThePanelClosedDoesNothing)
{
    auto& tempo = edit.tempoSequence;
    tempo.insertTempo (8.0, 100.0, 1.0f);
    tempo.insertTimeSig (8.0);
    auto key = edit.pitchSequence.insertPitch (8.0);

    // The callbacks are made while the panel is alive and called once it is destroyed. The edit
    // belongs to the fixture and lives on, so any change they made would show in it.
    const auto deleteTempo = panel->tempoPointMenuAnswer (*tempo.getTempo (1));
    const auto deleteTimeSig = panel->timeSigMenuAnswer (*tempo.getTimeSig (1));
    const auto deleteKey = panel->keyMenuAnswer (*key, {10, 10});
    const auto deleteMarker = panel->markerMenuAnswer (marker (1));
    const auto addTempo = panel->tempoLaneMenuAnswer (12.0);
    panel->setEdit (nullptr);
    panel.reset();

    deleteTempo (zell::deleteTempoPointId);
    deleteTimeSig (zell::deleteTempoPointId);
    deleteKey (zell::deleteKeyId);
    deleteMarker (zell::deleteMarkerId);
    addTempo (zell::addTempoPointHereId);

    EXPECT_EQ (tempo.getNumTempos(), 2);
    EXPECT_EQ (tempo.getNumTimeSigs(), 2);
    EXPECT_EQ (edit.getMarkerManager().getMarkers().size(), 3);
    // An answer that adds a tempo change or deletes a key shows a toast, as the test of the ids
    // shows. This catches what the counts can't: one tempo deleted and another added would still
    // leave 2.
    EXPECT_TRUE (zell::Toast::liveToasts().isEmpty());
}
