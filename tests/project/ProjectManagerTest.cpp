/*
 * Checks how the project manager opens and replaces songs, and when it calls the open one unsaved.
 * Changes made while a song loads, including those of the onEditLoaded hook, belong to the load;
 * part of that work is posted to the message loop, so settle() has to run before the finished
 * state can be seen. Songs on disk are written with saveEdit, without going through the manager's
 * own save. The last test destroys a manager while its choosers are still unanswered.
 */
#include "project/ProjectManagerTestSupport.h"

#include "app/Settings.h"
#include "engine/model/EditFileOperations.h"
#include "engine/playback/TransportControl.h"
#include "project/ProjectFolders.h"

using engine::Edit;
using projecttest::ProjectManagerFixture;
namespace IDs = engine::IDs;

// Applies each change to a freshly loaded project, so no case inherits an unsaved state from the
// one before.
TEST_F (ProjectManagerFixture, OnlyChangesTheDirtyRuleCountsMakeTheProjectUnsaved)
{
    // Each change runs twice: a counted one calls back once.
    struct Case
    {
        const char* name;
        bool counts;
        std::function<void (Edit&)> change;
    };

    const Case cases[] = {
        {"transport position", false, [] (Edit& e) { e.getTransport().setPosition (3.0); }},
        {"loop range", false,
         [] (Edit& e) {
             e.getTransport().setLoopRange ({1.0, 5.0});
         }},
        {"input assignment", false,
         [] (Edit& e)
         {
             // The instance joins the state before it gets its child and property, so each of
             // these steps is a change the manager can see.
             juce::ValueTree instance (IDs::INPUTDEVICEINSTANCE);
             e.state.getOrCreateChildWithName (IDs::INPUTDEVICES, nullptr).appendChild (instance, nullptr);
             instance.appendChild (juce::ValueTree (IDs::INPUTDEVICEDESTINATION), nullptr);
             instance.getChild (0).setProperty (IDs::targetID, "track 1", nullptr);
         }},
        {"bookkeeping properties", false,
         [] (Edit& e)
         {
             e.state.setProperty (IDs::lastSignificantChange, "abc", nullptr);
             e.state.setProperty (IDs::modifiedBy, "me", nullptr);
             e.state.setProperty (IDs::projectID, "1_2", nullptr);
         }},
        {"track rename", true, [] (Edit& e) { e.getAudioTracks()[0]->setName ("Vocals"); }},
        {"new clip", true,
         [] (Edit& e) {
             e.getAudioTracks()[0]->insertMIDIClip ({0.0, 2.0});
         }},
        {"track reorder", true,
         [] (Edit& e) {
             // Index 1 is looked up anew on each run, so the second run moves whichever track is
             // second by then; the hook below makes the two tracks this needs.
             e.moveTrack (e.getAudioTracks()[1], {nullptr, nullptr});
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Two tracks made while loading are part of the load.
        manager->onEditLoaded = [] (Edit* e)
        {
            e->insertNewAudioTrack ({});
            e->insertNewAudioTrack ({nullptr, e->getAudioTracks().getLast()});
        };
        manager->newProject();
        settle();
        // Reset after settle(), so that calls made while the project was built are not counted.
        unsavedCalls = 0;

        c.change (edit());
        c.change (edit());

        EXPECT_EQ (manager->isUnsaved(), c.counts);
        EXPECT_EQ (unsavedCalls, c.counts ? 1 : 0);
    }

    // Asks the rule directly: a property on the TRANSPORT child is ignored, while appVersion on
    // the root is not one of the ignored bookkeeping properties and counts.
    EXPECT_TRUE (ProjectManager::isIgnoredChange (edit().state.getChildWithName (IDs::TRANSPORT), IDs::looping));
    EXPECT_FALSE (ProjectManager::isIgnoredChange (edit().state, IDs::appVersion));
}

// The hook makes undoable changes while a song opens. They must neither mark it unsaved nor remain
// in the undo history once the posted steps have run.
TEST_F (ProjectManagerFixture, WhatTheLoadChangesStaysCleanAndCannotBeUndone)
{
    auto file = root.getChildFile ("Song/Song.zellbox");
    {
        addWaveClip ("take.wav");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit(), file).wasOk());
    }

    auto* oldEdit = manager->getEdit();
    bool oldEditAliveWhenClosing = false;
    // Closing is announced while the old edit is still the current one, so a listener can still
    // reach it through getEdit().
    manager->onEditClosing = [&] { oldEditAliveWhenClosing = manager->getEdit() == oldEdit; };
    manager->onEditLoaded = [] (Edit* e)
    {
        e->state.setProperty ("zellViewState", "bound", &e->getUndoManager());
        e->insertNewAudioTrack ({nullptr, e->getAudioTracks().getLast()});
    };
    unsavedCalls = 0;

    ASSERT_TRUE (manager->openProject (file).wasOk());

    EXPECT_TRUE (oldEditAliveWhenClosing);
    EXPECT_EQ (manager->getProjectFile(), file);
    EXPECT_FALSE (manager->isUnsaved());
    EXPECT_EQ (unsavedCalls, 0);
    EXPECT_EQ (edit().getAudioTracks().size(), 2);
    // The history is cleared in a posted step, not within openProject: undo is still possible here
    // and gone after settle().
    EXPECT_TRUE (edit().getUndoManager().canUndo());

    settle();
    EXPECT_FALSE (edit().getUndoManager().canUndo());
    EXPECT_FALSE (manager->isUnsaved());

    // Relative sources resolve from the song's Recordings folder, and the edit belongs to the engine project.
    EXPECT_EQ (edit().resolveSource ("take.wav"), root.getChildFile ("Song/Recordings/take.wav"));
    ASSERT_NE (manager->getEngineProject(), nullptr);
    EXPECT_EQ (edit().editProjectItemID.projectID, manager->getEngineProject()->getProjectID());
    EXPECT_EQ (zell::settings::getString (zell::lastProjectDirKey, {}), root.getFullPathName());

    // After the load, a change counts once.
    edit().getAudioTracks()[0]->setName ("Lead");
    EXPECT_TRUE (manager->isUnsaved());
    EXPECT_EQ (unsavedCalls, 1);

    // A new project is untitled again, clean, and records into the default folder.
    manager->newProject();
    EXPECT_EQ (manager->getProjectFile(), juce::File());
    EXPECT_FALSE (manager->isUnsaved());
    EXPECT_EQ (edit().getEditFile(), zell::defaultRecordingsFolder().getChildFile ("project.tracktionedit"));
}

// The song that has to survive is open and has an unsaved track, so a failed open that closed,
// reloaded or cleaned it would show.
TEST_F (ProjectManagerFixture, AFileThatDoesNotOpenChangesNothing)
{
    const auto song = root.getChildFile ("Kept/Kept.zellbox");
    song.getParentDirectory().createDirectory();
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit(), song).wasOk());
    ASSERT_TRUE (manager->openProject (song).wasOk());
    settle();
    edit().insertNewAudioTrack ({});
    ASSERT_TRUE (manager->isUnsaved());

    struct Case
    {
        const char* name;
        const char* text; // nullptr: no file at all
        bool asFolder;
    };

    // The last text is well-formed and has the right root, yet it must be refused because it
    // brings its own document type declaration.
    const Case cases[] = {
        {"missing", nullptr, false},
        {"a folder", nullptr, true},
        {"not an EDIT", "<?xml version=\"1.0\"?>\r\n<SONG name=\"x\"/>\r\n", false},
        {"truncated", "<?xml version=\"1.0\"?>\r\n<EDIT appVersion=\"0.1.0\">\r\n  <TRACK name=\"a", false},
        {"own DTD", "<?xml version=\"1.0\"?><!DOCTYPE EDIT [<!ENTITY a \"b\">]><EDIT/>", false},
    };

    auto* openEdit = manager->getEdit();
    int loads = 0, closings = 0;
    // Set after the good open above, so these count only what the failing ones trigger.
    manager->onEditLoaded = [&] (Edit*) { ++loads; };
    manager->onEditClosing = [&] { ++closings; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = root.getChildFile (juce::String (c.name) + ".zellbox");

        if (c.asFolder)
            file.createDirectory();
        else if (c.text != nullptr)
            file.replaceWithText (c.text);

        const auto result = manager->openProject (file);

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (file.getFullPathName())) << result.getErrorMessage();
        EXPECT_EQ (manager->getEdit(), openEdit);
        EXPECT_EQ (manager->getProjectFile(), song);
        EXPECT_TRUE (manager->isUnsaved());
    }

    EXPECT_EQ (loads, 0);
    EXPECT_EQ (closings, 0);
}

TEST_F (ProjectManagerFixture, TheOpenChooserOpensWhatIsPickedAndNothingWhenDismissed)
{
    const auto song = root.getChildFile ("Picked/Picked.zellbox");
    song.getParentDirectory().createDirectory();
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit(), song).wasOk());

    int answers = 0;
    auto* before = manager->getEdit();
    // fileToOpen is still empty, which dismisses the chooser: the completion is not called at all,
    // not even with a failure.
    manager->openProjectWithDialog ([&] (const juce::Result&) { ++answers; });
    EXPECT_EQ (manager->getEdit(), before);
    EXPECT_EQ (answers, 0);

    dialogs->fileToOpen = song;
    // Starts as a failure, so a completion that never runs fails the check below.
    juce::Result opened = juce::Result::fail ("not called");
    manager->openProjectWithDialog ([&] (const juce::Result& r) { opened = r; });
    EXPECT_TRUE (opened.wasOk()) << opened.getErrorMessage();
    EXPECT_EQ (manager->getProjectFile(), song);
}

TEST_F (ProjectManagerFixture, AnswersArrivingAfterTheManagerIsGoneDoNothing)
{
    // Dialogs that keep their callbacks, as real windows do, and answer after the owner has gone.
    struct LateDialogs : public ProjectManager::Dialogs
    {
        // Points at functions owned by the test, because the dialogs go away with their manager
        // and anything stored in them would go too.
        std::function<void (const juce::File&)>* open;
        std::function<void (const juce::File&)>* save;
        void chooseProjectToOpen (const juce::File&, std::function<void (const juce::File&)> f) override { *open = f; }
        void chooseProjectToSave (const juce::File&, std::function<void (const juce::File&)> f) override { *save = f; }
        void askToReplaceProject (const juce::File&, std::function<void (bool)>) override {}
        void askToRecoverUnsavedWork (juce::Component*, const juce::String&, std::function<void (bool)>) override {}
    };

    std::function<void (const juce::File&)> open, save;
    auto late = std::make_unique<LateDialogs>();
    late->open = &open;
    late->save = &save;

    bool done = false;
    {
        // The block ends the manager's life with both choosers unanswered and the posted step of
        // newProject() still waiting.
        ProjectManager other (engine, std::move (late));
        other.newProject();
        other.openProjectWithDialog();
        other.saveProjectAs ([&] (bool) { done = true; });
    }

    ASSERT_TRUE (open != nullptr && save != nullptr);
    open (root.getChildFile ("x.zellbox"));
    save (root.getChildFile ("x.zellbox"));
    settle(); // the gone manager's deferred build step too
    EXPECT_FALSE (done);
    // A save that still ran would have made the song folder x for the choice x.zellbox.
    EXPECT_FALSE (root.getChildFile ("x").exists());
}
