/*
 * Checks that changes to an edit can be undone and redone exactly, and how changes are grouped
 * into undo steps. States are compared as XML text of the whole tree, so a single property left
 * behind by an undo makes a test fail. A table of operations runs on a freshly built edit each
 * time, with history cleared before the snapshot. The remaining tests cover named transactions,
 * the depth of the history and the idle timer that separates changes made without a transaction of
 * their own.
 */
#include "EngineTestSupport.h"

#include "engine/model/EditOperations.h"
#include "engine/model/UndoBoundaryTimer.h"

using namespace engine;

namespace
{
AudioTrack& firstTrack (Edit& e)
{
    return *e.getAudioTracks()[0];
}

// Throws rather than returning a null pointer, so a change to the rich edit that removes the clip
// fails the test with a clear message instead of crashing inside an operation.
MidiClip& firstMidiClip (Edit& e)
{
    for (auto* c : firstTrack (e).getClips())
        if (auto* m = dynamic_cast<MidiClip*> (c))
            return *m;

    throw std::runtime_error ("no MIDI clip");
}

WaveAudioClip& firstWaveClip (Edit& e)
{
    for (auto* c : firstTrack (e).getClips())
        if (auto* w = dynamic_cast<WaveAudioClip*> (c))
            return *w;

    throw std::runtime_error ("no wave clip");
}

struct MutationCase
{
    const char* name;
    // An ASSERT inside an operation returns only from that lambda. The loop that called it carries
    // on and compares the trees regardless.
    std::function<void (Edit&)> op;
    // False for an operation that must be refused, which then has to leave the tree and the undo
    // history untouched.
    bool changesTheEdit = true;
};
} // namespace

using EngineUndo = test::EngineFixture;

TEST_F (EngineUndo, EveryMutationUndoesToTheSameBytesAndRedoesToTheResult)
{
    const MutationCase cases[] = {
        {"split a MIDI clip", [] (Edit& e) { ASSERT_NE (split (firstMidiClip (e), 1.5), nullptr); }},
        {"split a wave clip", [] (Edit& e) { ASSERT_NE (split (firstWaveClip (e), 5.0), nullptr); }},
        {"delete region, gap left",
         [] (Edit& e) {
             deleteRegionOfTracks (e, {1.0, 5.0}, false, false);
         }},
        {"delete region, gap closed",
         [] (Edit& e) {
             deleteRegionOfTracks (e, {1.0, 5.0}, false, true);
         }},
        {"delete region of one clip",
         [] (Edit& e) {
             deleteRegionOfClip (firstWaveClip (e), {4.5, 5.0});
         }},
        {"move track into the folder",
         [] (Edit& e) {
             // The second audio track lives in a folder, so its parent is the destination. The
             // insert point names the parent first and the preceding track second.
             e.moveTrack (&firstTrack (e), {e.getAudioTracks()[1]->getParentTrack(), nullptr});
         }},
        {"move track after the folder",
         [] (Edit& e) {
             // No parent means the top level, with the folder itself as the preceding track.
             e.moveTrack (&firstTrack (e), {nullptr, e.getAudioTracks()[1]->getParentTrack()});
         }},
        {"delete track", [] (Edit& e) { e.deleteTrack (&firstTrack (e)); }},
        {"insert track first", [] (Edit& e) { e.insertNewAudioTrack ({}); }},
        {"insert plugin at an index", [] (Edit& e)
         { firstTrack (e).pluginList.insertPlugin (e.getPluginCache().createNewPlugin ("delay", {}), 0); }},
        {"insert plugin at the limit",
         [] (Edit& e)
         {
             auto& list = firstTrack (e).pluginList;

             // Fills the list until it refuses more. The insert after that must return null and
             // add nothing, and all the successful inserts together still have to undo as one
             // step.
             while (list.canInsertPlugin())
                 list.insertPlugin (e.getPluginCache().createNewPlugin ("chorus", {}), -1);

             EXPECT_EQ (list.size(), 16);
             EXPECT_EQ (list.insertPlugin (e.getPluginCache().createNewPlugin ("phaser", {}), 3), nullptr);
         }},
        {"move plugin to another track",
         [] (Edit& e) { e.getAudioTracks()[1]->pluginList.insertPlugin (firstTrack (e).pluginList[1], 0); }},
        {"tempo set with remap", [] (Edit& e) { e.tempoSequence.getTempo (0)->set (0.0, 100.0, 0.0f, true); }},
        {"add a note",
         [] (Edit& e) { firstMidiClip (e).getSequence().addNote (72, 3.0, 0.25, 64, 0, &e.getUndoManager()); }},
        {"edit notes",
         [] (Edit& e)
         {
             auto* um = &e.getUndoManager();
             // Holds the note pointers before the edits begin, so each index keeps meaning the
             // same note while the starts change. Removal comes last. Five kinds of note change
             // thus share one transaction.
             auto notes = firstMidiClip (e).getSequence().getNotes();
             notes[0]->setStartAndLength (0.25, 2.0, um);
             notes[1]->setNoteNumber (99, um);
             notes[2]->setVelocity (1, um);
             notes[3]->setMute (true, um);
             firstMidiClip (e).getSequence().removeNote (*notes[4], um);
         }},
        {"move clip keeping its content", [] (Edit& e) { firstWaveClip (e).setStart (4.5, true, false); }},
        {"merge MIDI clips",
         [] (Edit& e)
         {
             juce::Array<MidiClip*> clips{&firstMidiClip (e)};
             // Takes the second clip from another track, so the undo has to restore content on
             // both tracks.
             clips.add (dynamic_cast<MidiClip*> (e.getAudioTracks()[1]->getClips()[0]));
             ASSERT_NE (mergeMidiClips (clips), nullptr);
         }},
        {"automation point", [] (Edit& e)
         { firstTrack (e).getVolumePlugin()->volParam->getCurve().addPoint (3.0, 0.1f, 0.0f, &e.getUndoManager()); }},
        {"marker", [] (Edit& e) { e.getMarkerManager().createMarker (3, 12.0); }},
        {"chord",
         [] (Edit& e)
         {
             dynamic_cast<ChordClip*> (e.getChordTrack()->getClips()[0])
                 ->getPatternGenerator()
                 ->insertItem (0, "G7", &e.getUndoManager());
         }},
        {"output routing", [] (Edit& e) { e.getAudioTracks()[1]->getOutput().setOutputToDefaultDevice(); }},
        {"mixer mute and colour",
         [] (Edit& e)
         {
             firstTrack (e).setMute (true);
             firstTrack (e).setColour ({});
         }},
        {"refused output cycle",
         [] (Edit& e) { EXPECT_FALSE (firstTrack (e).getOutput().setOutputToTrack (e.getAudioTracks()[1])); }, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        edits.clear();
        auto& edit = createEdit();
        test::buildRichEdit (edit);
        // Fetches the pattern generator before the history is cleared and the snapshot taken, so
        // anything the first access might add to the tree is not counted as part of the chord
        // case.
        dynamic_cast<ChordClip*> (edit.getChordTrack()->getClips()[0])->getPatternGenerator();
        // Building the edit is itself undoable. Without clearing, the later check that nothing is
        // left to undo could not show that the command was one step.
        edit.getUndoManager().clearUndoHistory();

        const auto before = toXml (edit.state);
        // The name opens the transaction that the operation's changes join, and it is compared
        // with the undo description below.
        edit.getUndoManager().beginNewTransaction (c.name);
        c.op (edit);
        const auto after = toXml (edit.state);

        if (!c.changesTheEdit)
        {
            EXPECT_EQ (after, before);
            // The transaction was opened but nothing was recorded in it, so it must not show up as
            // an undo step that does nothing.
            EXPECT_FALSE (edit.getUndoManager().canUndo());
            continue;
        }

        ASSERT_NE (after, before);
        EXPECT_EQ (edit.getUndoManager().getUndoDescription(), c.name);
        ASSERT_TRUE (edit.getUndoManager().undo());
        EXPECT_EQ (toXml (edit.state), before);
        EXPECT_FALSE (edit.getUndoManager().canUndo()) << "one command is one step";
        ASSERT_TRUE (edit.getUndoManager().redo());
        EXPECT_EQ (toXml (edit.state), after);

        // The objects follow the tree back and forth.
        edit.getUndoManager().undo();
        // Counts the live track objects instead of the tree. Operations that add, delete or move
        // tracks must have their objects put back too, not just their XML.
        EXPECT_EQ (edit.getAllTracks().size(), 5);
    }
}

TEST_F (EngineUndo, ANamedTransactionOfSeveralChangesIsOneStep)
{
    auto& edit = createEdit();
    auto& um = edit.getUndoManager();
    const auto empty = toXml (edit.state);

    // The history is not cleared here, so the later check that undo is exhausted also requires a
    // newly created edit to start without undo steps.
    um.beginNewTransaction ("Send to Zellbox");
    auto track = edit.insertNewAudioTrack ({});
    track->setName ("Lead");
    auto clip = track->insertMIDIClip ({0.0, 2.0});

    for (int i = 0; i < 16; ++i)
        clip->getSequence().addNote (60 + i, i * 0.25, 0.25, 100, 0, &um);

    edit.getMarkerManager().createMarker (1, 0.0);
    const auto full = toXml (edit.state);

    // Makes sure that several separate actions were recorded, since a single action would undo in
    // one step without any grouping.
    EXPECT_EQ (um.getNumActionsInCurrentTransaction() > 1, true);
    ASSERT_TRUE (um.undo());
    EXPECT_EQ (toXml (edit.state), empty);
    EXPECT_TRUE (edit.getAudioTracks().isEmpty());
    EXPECT_FALSE (um.canUndo());

    ASSERT_TRUE (um.redo());
    EXPECT_EQ (toXml (edit.state), full);
    ASSERT_EQ (edit.getAudioTracks().size(), 1);
    EXPECT_EQ (dynamic_cast<MidiClip*> (edit.getAudioTracks()[0]->getClips()[0])->getSequence().getNotes().size(), 16);
}

TEST_F (EngineUndo, KeepsThirtyLevels)
{
    auto& edit = createEdit();
    auto& um = edit.getUndoManager();
    auto track = edit.insertNewAudioTrack ({});
    um.clearUndoHistory();

    juce::StringArray states;

    for (int i = 0; i < 35; ++i)
    {
        // Recorded before the rename, so entry i is the state that undoing rename i must bring
        // back.
        states.add (toXml (edit.state));
        um.beginNewTransaction ("Rename " + juce::String (i));
        track->setName ("Name " + juce::String (i));
    }

    int numUndone = 0;

    while (um.undo())
        ++numUndone;

    EXPECT_EQ (numUndone, 30);
    // Of renames 0 to 34 the oldest five have been dropped. Undoing 34 down to 5 ends at the state
    // before rename 5, where the track is called "Name 4".
    EXPECT_EQ (toXml (edit.state), states[5]);
}

namespace
{
struct MouseUI : public UIBehaviour
{
    bool isMouseButtonDown() const override { return *down; }
    // Shared because the engine takes over the UI object. The test keeps its own copy of the
    // pointer and can switch the button state afterwards.
    std::shared_ptr<bool> down = std::make_shared<bool> (false);
};
} // namespace

TEST_F (EngineUndo, IdleBoundaryPolicy)
{
    struct Case
    {
        const char* name;
        juce::uint32 gap; // ms between the two changes
        bool hold, mouseDown;
        int expectedSteps;
    };

    // The idle time needed for a boundary lies above 100 ms and no higher than 400 ms. A held
    // transaction or a pressed mouse button suppresses the boundary even after a full second.
    const Case cases[] = {
        {"two changes 400 ms apart", 400, false, false, 2},
        {"two changes 100 ms apart", 100, false, false, 1},
        {"inside a held transaction", 1000, true, false, 1},
        {"while the mouse is held", 1000, false, true, 1},
    };

    auto ui = std::make_unique<MouseUI>();
    // Must be copied before the UI object is moved into the engine, as the unique pointer is empty
    // after that.
    auto mouseDown = ui->down;
    Engine mouseEngine (nullptr, std::move (ui), std::make_unique<test::HeadlessBehaviour>());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Edit::Options options{mouseEngine, Edit::createEmptyEditState ("0.1.0"), {}};
        auto edit = Edit::createEdit (options);
        auto track = edit->insertNewAudioTrack ({});
        auto& um = edit->getUndoManager();
        um.clearUndoHistory();
        auto& boundary = edit->getUndoBoundaryTimer();
        *mouseDown = c.mouseDown;

        {
            // Optional so that only one case holds the transaction. The enclosing block releases
            // the hold before the undo steps are counted.
            std::optional<Edit::ScopedTransactionHold> hold;

            if (c.hold)
                hold.emplace (*edit);

            // Times are passed in as numbers, so the gaps are simulated and the outcome does not
            // depend on the speed of the machine.
            const juce::uint32 t0 = 1000000;
            track->setMute (true);
            boundary.changeHappened (t0);
            // Decides the case: if a boundary is made here, the solo change starts a new step. At
            // 400 ms that gives two steps, at 100 ms one. The check after the solo change comes
            // too late to separate the two.
            boundary.checkForBoundary (t0 + c.gap);
            track->setSolo (true);
            boundary.changeHappened (t0 + c.gap);
            boundary.checkForBoundary (t0 + c.gap + 1000);
        }

        int steps = 0;

        while (um.undo())
            ++steps;

        EXPECT_EQ (steps, c.expectedSteps);
    }
}

TEST_F (EngineUndo, TheTimerEndsATransactionAfterTheEditIsIdle)
{
    auto& edit = createEdit();
    auto track = edit.insertNewAudioTrack ({});
    auto& um = edit.getUndoManager();
    um.clearUndoHistory();

    track->setMute (true); // a mixer change: no transaction of its own
    // Timer callbacks arrive through the message loop, so it has to run; merely sleeping would
    // never end the transaction.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

    // A slow machine may fire the timer late; wait for it rather than fail.
    for (int i = 0; i < 40 && edit.getUndoBoundaryTimer().isWaitingForBoundary(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    track->setSolo (true);

    // The first undo may take back only the solo change. If the timer had not ended the
    // transaction, mute would vanish with it and the second undo would have nothing left.
    ASSERT_TRUE (um.undo());
    EXPECT_TRUE (track->isMuted (false));
    EXPECT_FALSE (track->isSolo (false));
    ASSERT_TRUE (um.undo());
    EXPECT_FALSE (track->isMuted (false));
}
