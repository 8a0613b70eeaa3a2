#include "project/ProjectManagerTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "project/ProjectFolders.h"
#include "project/UnusedRecordings.h"

using engine::Edit;
using projecttest::AnsweringDialogs;
using projecttest::ProjectManagerFixture;

namespace
{
/** The project manager as the program runs it: the recovery check made at once, with nothing to offer at first. */
struct RecoveryFixture : public ProjectManagerFixture
{
    RecoveryFixture()
    {
        ProjectManager::recoveryFile().deleteFile();
        manager->checkForRecoveryThenStartAutosave (nullptr);
    }

    /** A crash and the next start: a fresh project manager with an empty project, before its recovery check, and the
        recovery file as the crash left it. */
    void startAgain()
    {
        const auto file = ProjectManager::recoveryFile();
        juce::MemoryBlock leftByTheCrash;
        const bool existed = file.loadFileAsData (leftByTheCrash);

        // A crash runs no destructor; this one's deletion is undone.
        manager.reset();

        if (existed)
            ASSERT_TRUE (file.replaceWithData (leftByTheCrash.getData(), leftByTheCrash.getSize()));

        auto answering = std::make_unique<AnsweringDialogs>();
        dialogs = answering.get();
        manager = std::make_unique<ProjectManager> (engine, std::move (answering));
        manager->onUnsavedChanged = [this] { ++unsavedCalls; };
        manager->onEditLoaded = [this] (Edit*) { ++loads; };
        manager->newProject();
        settle();
        unsavedCalls = loads = 0;
    }

    /** The tree of the recovery file, invalid when it does not parse. */
    static juce::ValueTree readRecoveryFile()
    {
        juce::String error;
        return engine::EditFileOperations::loadEditState (ProjectManager::recoveryFile(), error);
    }

    /** A project in its song folder whose one clip plays "take.wav" in the song's Recordings, opened, with its track
        renamed after the open. Returns the take. */
    juce::File openSongWithRelativeTakeAndRenameItsTrack (const juce::String& trackName)
    {
        const auto take = root.getChildFile ("Song/Recordings/take.wav");
        makeWav (take, 440);
        addWaveClip ("take.wav");
        const auto song = root.getChildFile ("Song/Song.zellbox");
        EXPECT_TRUE (engine::EditFileOperations::saveEdit (edit(), song).wasOk());
        EXPECT_TRUE (manager->openProject (song).wasOk());
        settle();
        edit().getAudioTracks()[0]->setName (trackName);
        return take;
    }

    static juce::String firstTrackName (const juce::ValueTree& state)
    {
        return state.getChildWithName (engine::IDs::TRACK).getProperty (engine::IDs::name).toString();
    }

    int loads = 0;
};
} // namespace

TEST_F (RecoveryFixture, WithoutARecoveryFileToOfferNothingIsAskedAndTheAutosaveRuns)
{
    struct Case
    {
        const char* name;
        const char* text; // nullptr: no file
        bool setAside;    // what cannot be read is kept beside it, and the user is told where
    };

    const Case cases[] = {
        {"no file", nullptr, false},
        {"not XML", "this is no project\r\n", true},
        {"cut short", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<EDIT appVersion=\"0.1.0\">\r\n  <TRACK na", true},
        {"empty", "", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startAgain();
        const auto file = ProjectManager::recoveryFile();
        file.deleteFile();

        for (const auto& aside :
             file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "recovery (could not*"))
            aside.deleteFile();

        if (c.text != nullptr)
            ASSERT_TRUE (file.replaceWithText (c.text));

        manager->checkForRecoveryThenStartAutosave (nullptr);

        EXPECT_EQ (dialogs->recoveryQuestions, 0);
        EXPECT_TRUE (manager->isTimerRunning());
        EXPECT_EQ (manager->getTimerInterval(), ProjectManager::autosaveIntervalMs);
        EXPECT_EQ (loads, 0);

        const auto aside = file.getSiblingFile ("recovery (could not be opened).zellbox");

        if (c.setAside)
        {
            EXPECT_EQ (aside.loadFileAsString(), c.text);
            ASSERT_EQ (dialogs->problems.size(), 1);
            EXPECT_TRUE (dialogs->problems[0].startsWith ("The unsaved work could not be recovered: "));
            EXPECT_TRUE (dialogs->problems[0].contains (aside.getFullPathName())) << dialogs->problems[0];
        }
        else
        {
            EXPECT_FALSE (aside.exists());
            EXPECT_TRUE (dialogs->problems.isEmpty());
        }

        // The first tick replaces whatever lay there with the open project, and a clean end deletes it.
        edit().insertNewAudioTrack ({});
        edit().getAudioTracks()[0]->setName ("Ticked");
        manager->timerCallback();
        EXPECT_EQ (firstTrackName (readRecoveryFile()), "Ticked");

        manager.reset();
        EXPECT_FALSE (file.exists());
    }
}

TEST_F (RecoveryFixture, YesTakesBackAnUntitledUnsavedProjectThatFindsItsAudio)
{
    const auto take = openSongWithRelativeTakeAndRenameItsTrack ("Before the crash");
    manager->timerCallback();

    // The recovery file names the take by its full path; the open edit keeps its own string.
    const auto written = readRecoveryFile();
    ASSERT_TRUE (written.isValid());
    EXPECT_EQ (firstTrackName (written), "Before the crash");
    EXPECT_TRUE (ProjectManager::recoveryFile().loadFileAsString().contains ("source=\"" + take.getFullPathName()));
    EXPECT_EQ (sourcesOf (edit()), juce::StringArray ("take.wav"));

    // A crash, then the next start.
    startAgain();
    juce::Component window;
    manager->checkForRecoveryThenStartAutosave (&window);
    ASSERT_EQ (dialogs->recoveryQuestions, 1);
    EXPECT_EQ (dialogs->recoveryParent, &window);
    EXPECT_TRUE (manager->isTimerRunning());

    // Ticks while the question is open leave the file as the crash left it, so a second crash still finds it.
    const auto before = ProjectManager::recoveryFile().loadFileAsString();
    manager->timerCallback();
    manager->timerCallback();
    EXPECT_EQ (ProjectManager::recoveryFile().loadFileAsString(), before);

    dialogs->recoveryAnswer (true);

    EXPECT_EQ (loads, 1);
    EXPECT_EQ (manager->getProjectFile(), juce::File());
    EXPECT_TRUE (manager->isUnsaved());
    EXPECT_EQ (unsavedCalls, 0);
    EXPECT_EQ (firstTrackName (edit().state), "Before the crash");
    ASSERT_EQ (ProjectManager::getWaveClips (edit()).size(), 1);
    EXPECT_EQ (edit().resolveSource (ProjectManager::getWaveClips (edit())[0]->getSource()), take);

    settle();
    EXPECT_FALSE (edit().getUndoManager().canUndo());

    // Untitled: a save asks for a name.
    dialogs->fileToSave = juce::File();
    EXPECT_FALSE (save());
    EXPECT_EQ (dialogs->saveChoosers, 1);

    // From now on the autosave writes the recovered project, and a clean end deletes the file.
    edit().getAudioTracks()[0]->setName ("After the recovery");
    manager->timerCallback();
    EXPECT_EQ (firstTrackName (readRecoveryFile()), "After the recovery");
    EXPECT_TRUE (ProjectManager::recoveryFile().loadFileAsString().contains ("source=\"" + take.getFullPathName()));

    manager.reset();
    EXPECT_FALSE (ProjectManager::recoveryFile().exists());
}

TEST_F (RecoveryFixture, NoKeepsTheOpenProjectAndTheNextTickReplacesTheFile)
{
    openSongWithRelativeTakeAndRenameItsTrack ("Not wanted");
    manager->timerCallback();

    startAgain();
    auto* emptyEdit = manager->getEdit();
    manager->checkForRecoveryThenStartAutosave (nullptr);
    ASSERT_EQ (dialogs->recoveryQuestions, 1);
    const auto before = ProjectManager::recoveryFile().loadFileAsString();

    dialogs->recoveryAnswer (false);

    EXPECT_EQ (loads, 0);
    EXPECT_EQ (manager->getEdit(), emptyEdit);
    EXPECT_EQ (ProjectManager::recoveryFile().loadFileAsString(), before);

    manager->timerCallback();
    const auto rewritten = readRecoveryFile();
    ASSERT_TRUE (rewritten.isValid());
    EXPECT_NE (firstTrackName (rewritten), "Not wanted");
    EXPECT_FALSE (ProjectManager::recoveryFile().loadFileAsString().contains ("Not wanted"));
}

TEST_F (RecoveryFixture, WorkNotYetOfferedOrNotYetAnsweredOutlivesTheProjectManager)
{
    openSongWithRelativeTakeAndRenameItsTrack ("Still mine");
    manager->timerCallback();

    struct Case
    {
        const char* name;
        bool check;
    };

    const Case cases[] = {
        {"ended before the check ran", false},
        {"ended with the question open", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startAgain();

        if (c.check)
            manager->checkForRecoveryThenStartAutosave (nullptr);

        // Neither a tick nor the end replaces it.
        manager->timerCallback();
        auto lateAnswer = dialogs->recoveryAnswer;
        manager.reset();

        EXPECT_EQ (firstTrackName (readRecoveryFile()), "Still mine");

        // An answer that arrives after the end does nothing.
        if (lateAnswer)
            lateAnswer (true);
    }
}

// Takes recorded after the last autosave are on disk and in no project: the recovery question names them, and
// nothing deletes them whatever the answer.
TEST_F (RecoveryFixture, TheQuestionNamesTheRecordingsNoProjectPlays)
{
    const auto song = root.getChildFile ("Song");
    const auto recordings = song.getChildFile ("Recordings");
    const auto standalone = root.getChildFile ("Untitled recordings");

    for (const auto* name : {"in the project.wav", "in the recovery.wav", "after the autosave.wav"})
        makeWav (recordings.getChildFile (name), 440);

    for (const auto* name : {"long ago.wav", "after the autosave.wav"})
        makeWav (standalone.getChildFile (name), 440);

    addWaveClip ("in the project.wav");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit(), song.getChildFile ("Song.zellbox")).wasOk());

    struct Case
    {
        const char* name;
        juce::File folder;
        juce::String expected; // what the message adds
    };

    const Case cases[] = {
        {"a song folder: what its project files and the recovered work do not play", recordings,
         "\"after the autosave.wav\" in " + recordings.getFullPathName()},
        {"the folder of untitled projects: only what changed since the autosave", standalone,
         "\"after the autosave.wav\" in " + standalone.getFullPathName()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\" "
                          "zellRecordingsFolder=\"" +
                          c.folder.getFullPathName() +
                          "\">\n  <TRACK id=\"1001\" name=\"Vox\">\n    <AUDIOCLIP "
                          "id=\"1002\" name=\"Take\" source=\"" +
                          c.folder.getChildFile ("in the recovery.wav").getFullPathName() +
                          "\" start=\"0\" length=\"1\"/>\n  </TRACK>\n</EDIT>\n";
        startAgain();
        ASSERT_TRUE (ProjectManager::recoveryFile().replaceWithText (text));
        standalone.getChildFile ("long ago.wav")
            .setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
        manager->checkForRecoveryThenStartAutosave (nullptr);

        ASSERT_EQ (dialogs->recoveryQuestions, 1);
        EXPECT_EQ (dialogs->recoveryMessage,
                   juce::String ("Zellbox didn't shut down cleanly last time.\n\nRecover your unsaved work?\n\n"
                                 "Recordings that no project plays (they stay on disk whatever you answer, for you to "
                                 "add again): ") +
                       c.expected + ".");

        dialogs->recoveryAnswer (true);
        EXPECT_EQ (loads, 1);
        EXPECT_TRUE (c.folder.getChildFile ("after the autosave.wav").existsAsFile());
    }
}

TEST (UnusedRecordings, NamesUpToThreeFilesAndCountsTheRest)
{
    const juce::File folder ("/songs/Song/Recordings");
    juce::Array<juce::File> files;
    juce::StringArray said;

    for (const auto* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"})
    {
        files.add (folder.getChildFile (name));
        said.add (zell::describeRecordings (files));
    }

    EXPECT_EQ (zell::describeRecordings ({}), "");
    EXPECT_EQ (said, juce::StringArray ({"\"a.wav\" in /songs/Song/Recordings",
                                         "\"a.wav\" and \"b.wav\" in /songs/Song/Recordings",
                                         "\"a.wav\", \"b.wav\" and \"c.wav\" in /songs/Song/Recordings",
                                         "\"a.wav\", \"b.wav\", \"c.wav\" and 1 more in /songs/Song/Recordings",
                                         "\"a.wav\", \"b.wav\", \"c.wav\" and 2 more in /songs/Song/Recordings"}));
}
