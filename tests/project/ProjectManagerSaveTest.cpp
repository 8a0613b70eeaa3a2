/*
 * Checks saving a song against real files: what lands on disk, what the open edit says afterwards,
 * and what survives a failed save. The fixture's dialogs answer at once, so a save has finished
 * when the save() helper returns and the folder can be inspected straight away. A chosen path such
 * as Songs/Night Drive.zellbox stands for the song file Songs/Night Drive/Night Drive.zellbox,
 * with copied audio in a Recordings folder beside it. Sources inside the song folder are written
 * relative to Recordings, which lets the whole folder move.
 */
#include "project/ProjectManagerTestSupport.h"

#include "app/ChildProcessSupport.h"
#include "app/Settings.h"
#include "project/ProjectFolders.h"

#include <sys/stat.h>

using engine::Edit;
using projecttest::ProjectManagerFixture;
namespace IDs = engine::IDs;

namespace
{
// Lists files and folders directly inside the folder, hidden ones included, so a leftover
// temporary file shows up too. A folder that does not exist gives an empty list.
juce::StringArray listFiles (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());

    // Case-sensitive order keeps the expected lists fixed: a space sorts before a dot, so "take
    // (2).wav" comes before "take.wav".
    names.sort (false);
    return names;
}

// A file replaced by a fresh one moved into its place gets another inode even when the bytes
// match, so inodes show what comparing contents cannot. A failed stat gives 0.
ino_t inodeOf (const juce::File& file)
{
    struct stat info
    {
    };
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
}
} // namespace

// Checks one save three ways: through an independent XML reader, through the open edit and through
// the bytes in Recordings. A second save then has to leave the copies alone.
TEST_F (ProjectManagerFixture, SaveAsCopiesOutsideAudioIntoTheSongFolderAndWritesRelativeSources)
{
    const auto out = root.getChildFile ("outside");
    const auto songs = root.getChildFile ("Songs");
    const auto songFolder = songs.getChildFile ("Night Drive");
    // Same name, different sound: the two takes collide in Recordings, so one must get a numbered
    // name instead of overwriting the other.
    makeWav (out.getChildFile ("a/take.wav"), 440);
    makeWav (out.getChildFile ("b/take.wav"), 660);
    makeWav (out.getChildFile ("shared.wav"), 550);
    makeWav (songFolder.getChildFile ("ImportedAudio/x.wav"), 770);
    const auto untitledTake = zell::defaultRecordingsFolder().getChildFile ("fresh take.wav");
    makeWav (untitledTake, 880); // recorded before the song had a name
    out.getChildFile ("c/notes.wav").create();
    out.getChildFile ("c/notes.wav").replaceWithText ("not audio at all");

    struct Case
    {
        juce::String source, saved;
    };

    // Order matters: a/take.wav comes first and gets the plain name, so b/take.wav becomes "take
    // (2).wav". shared.wav is used twice but copied once. ImportedAudio lies beside Recordings,
    // hence the leading "../". A missing file and one that is not audio keep their absolute paths,
    // and neither stops the save.
    const Case cases[] = {
        {out.getChildFile ("a/take.wav").getFullPathName(), "take.wav"},
        {out.getChildFile ("b/take.wav").getFullPathName(), "take (2).wav"},
        {out.getChildFile ("shared.wav").getFullPathName(), "shared.wav"},
        {out.getChildFile ("shared.wav").getFullPathName(), "shared.wav"},
        {"fresh take.wav", "fresh take.wav"},
        {songFolder.getChildFile ("ImportedAudio/x.wav").getFullPathName(), "../ImportedAudio/x.wav"},
        {out.getChildFile ("missing.wav").getFullPathName(), out.getChildFile ("missing.wav").getFullPathName()},
        {out.getChildFile ("c/notes.wav").getFullPathName(), out.getChildFile ("c/notes.wav").getFullPathName()},
    };

    for (const auto& c : cases)
        addWaveClip (c.source);

    // An untitled project goes through the chooser; the choice names the song, whatever its extension.
    dialogs->fileToSave = songs.getChildFile ("Night Drive.mp3");
    ASSERT_TRUE (save()) << manager->getLastSaveError();

    const auto projectFile = songFolder.getChildFile ("Night Drive.zellbox");
    EXPECT_EQ (dialogs->saveChoosers, 1);
    EXPECT_EQ (manager->getProjectFile(), projectFile);
    ASSERT_TRUE (projectFile.existsAsFile());
    EXPECT_FALSE (manager->isUnsaved());
    EXPECT_EQ (zell::settings::getString (zell::lastProjectDirKey, {}), songs.getFullPathName());

    const auto text = projectFile.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_TRUE (childtest::hasOnlyCrLfLineEnds (text));

    // A reader nobody here wrote finds the sources in clip order.
    const auto script = "import sys, xml.etree.ElementTree as ET\n"
                        "root = ET.parse(sys.argv[1]).getroot()\n"
                        "assert root.tag == 'EDIT'\n"
                        "for clip in root.iter('AUDIOCLIP'):\n"
                        "    print(clip.get('source'))\n";
    juce::String output;
    ASSERT_EQ (engine::test::runPython (script, {projectFile.getFullPathName()}, output), 0) << output;
    // Without the trim, the newline after the last print would give a ninth, empty entry.
    auto saved = juce::StringArray::fromLines (output.trim());

    ASSERT_EQ (saved.size(), (int)std::size (cases));
    const auto live = sourcesOf (edit());

    for (int i = 0; i < saved.size(); ++i)
    {
        SCOPED_TRACE (cases[i].source);
        EXPECT_EQ (saved[i], cases[i].saved);
        EXPECT_EQ (live[i], cases[i].saved); // the open edit names the files the saved one does
    }

    const auto recordings = songFolder.getChildFile ("Recordings");
    // Eight clips give four files: the two takes, shared.wav once and the fresh take. The missing
    // file, the text file and x.wav add nothing.
    EXPECT_EQ (listFiles (recordings), (juce::StringArray{"fresh take.wav", "shared.wav", "take (2).wav", "take.wav"}));
    EXPECT_TRUE (cmpEqual (recordings.getChildFile ("fresh take.wav"), untitledTake));
    untitledTake.deleteFile();
    EXPECT_TRUE (cmpEqual (recordings.getChildFile ("take.wav"), out.getChildFile ("a/take.wav")));
    EXPECT_TRUE (cmpEqual (recordings.getChildFile ("take (2).wav"), out.getChildFile ("b/take.wav")));
    EXPECT_TRUE (cmpEqual (recordings.getChildFile ("shared.wav"), out.getChildFile ("shared.wav")));
    EXPECT_EQ (listFiles (songFolder), (juce::StringArray{"ImportedAudio", "Night Drive.zellbox", "Recordings"}));

    // A second save copies nothing: the same files stay, not replaced by new copies.
    const auto takeInode = inodeOf (recordings.getChildFile ("take.wav"));
    edit().getAudioTracks()[0]->setName ("Changed");
    ASSERT_TRUE (manager->isUnsaved());
    ASSERT_TRUE (save()) << manager->getLastSaveError();
    EXPECT_EQ (dialogs->saveChoosers, 1);
    EXPECT_EQ (inodeOf (recordings.getChildFile ("take.wav")), takeInode);
    EXPECT_EQ (listFiles (recordings), (juce::StringArray{"fresh take.wav", "shared.wav", "take (2).wav", "take.wav"}));
    EXPECT_EQ (sourcesOf (edit()), live);
}

TEST_F (ProjectManagerFixture, AMovedSongFolderOpensWithEveryClipResolved)
{
    const auto songFolder = root.getChildFile ("Songs/Night Drive");
    makeWav (root.getChildFile ("outside/take.wav"), 440);
    makeWav (songFolder.getChildFile ("ImportedAudio/x.wav"), 770);
    addWaveClip (root.getChildFile ("outside/take.wav").getFullPathName());
    addWaveClip (songFolder.getChildFile ("ImportedAudio/x.wav").getFullPathName());

    dialogs->fileToSave = root.getChildFile ("Songs/Night Drive.zellbox");
    ASSERT_TRUE (save()) << manager->getLastSaveError();
    // With the original gone, the clip can only resolve through the copy made in the song folder.
    root.getChildFile ("outside").deleteRecursively();

    // A project written elsewhere may separate its folders with backslashes.
    const auto projectFile = songFolder.getChildFile ("Night Drive.zellbox");
    const auto text = projectFile.loadFileAsString();
    // replace() does nothing when the text is absent, so this makes sure that the backslash case
    // is really set up.
    ASSERT_TRUE (text.contains ("\"../ImportedAudio/x.wav\""));
    ASSERT_TRUE (projectFile.replaceWithText (text.replace ("../ImportedAudio/x.wav", "..\\ImportedAudio\\x.wav")));

    const auto moved = root.getChildFile ("Elsewhere/Night Drive");
    moved.getParentDirectory().createDirectory();
    ASSERT_TRUE (songFolder.moveFileTo (moved));

    // A fresh manager holds nothing from the old location. The fixture's dialogs pointer still
    // refers to the old dialogs, so the rest of the test must not use it.
    manager.reset();
    auto answering = std::make_unique<projecttest::AnsweringDialogs>();
    manager = std::make_unique<ProjectManager> (engine, std::move (answering));
    ASSERT_TRUE (manager->openProject (moved.getChildFile ("Night Drive.zellbox")).wasOk());

    const auto clips = ProjectManager::getWaveClips (edit());
    ASSERT_EQ (clips.size(), 2);
    EXPECT_EQ (clips[0]->getSource(), "take.wav");
    EXPECT_EQ (clips[1]->getSource(), "..\\ImportedAudio\\x.wav");

    for (auto* clip : clips)
    {
        SCOPED_TRACE (clip->getSource());
        const auto file = edit().resolveSource (clip->getSource());
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        EXPECT_TRUE (file.isAChildOf (moved));
    }
}

// Saves the same song under five new names, each with different files already in the new
// Recordings folder, and checks which name the take ends up with and whether a copy was made.
TEST_F (ProjectManagerFixture, TheCopyStepKeepsEveryRecordingItsOwnFile)
{
    // A song saved once, its take in its own Recordings folder under a relative source.
    const auto oldSong = root.getChildFile ("Old/Old.zellbox");
    makeWav (root.getChildFile ("outside/take.wav"), 440);
    addWaveClip (root.getChildFile ("outside/take.wav").getFullPathName());
    dialogs->fileToSave = root.getChildFile ("Old.zellbox");
    ASSERT_TRUE (save());
    ASSERT_EQ (sourcesOf (edit())[0], "take.wav");
    const auto ourTake = oldSong.getParentDirectory().getChildFile ("Recordings/take.wav");

    struct Existing
    {
        const char* name;
        bool sameBytes;
    };

    struct Case
    {
        const char* name;
        std::vector<Existing> existing; // already in the new song's Recordings folder
        juce::String expected;
        bool copied;
    };

    // Names are tried in turn until one is free or already holds the same bytes. With strangers in
    // take.wav and take (2).wav the take becomes take (3).wav; if take (2).wav is an identical
    // copy, that file is used and nothing is copied.
    const Case cases[] = {
        {"free name", {}, "take.wav", true},
        {"identical take.wav", {{"take.wav", true}}, "take.wav", false},
        {"same size and time, other bytes", {{"take.wav", false}}, "take (2).wav", true},
        {"two names taken", {{"take.wav", false}, {"take (2).wav", false}}, "take (3).wav", true},
        {"identical further name", {{"take.wav", false}, {"take (2).wav", true}}, "take (2).wav", false},
    };

    int songNumber = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto name = "New " + juce::String (++songNumber);
        // The chosen path New 1/New 1.zellbox gets its own song folder, so Recordings ends up in
        // New 1/New 1/Recordings.
        const auto recordings = root.getChildFile (name).getChildFile (name).getChildFile ("Recordings");

        for (const auto& e : c.existing)
        {
            const auto file = recordings.getChildFile (e.name);
            recordings.createDirectory();

            if (e.sameBytes)
                ASSERT_TRUE (ourTake.copyFileTo (file));
            else
                makeWav (file, 1000 + songNumber);

            // Equal size here and equal time below leave only the contents to tell the files
            // apart, so a shortcut by size and time would fail the test.
            ASSERT_EQ (file.getSize(), ourTake.getSize());
            file.setLastModificationTime (ourTake.getLastModificationTime());
        }

        // Each Save As starts from the old song, whose relative source must not take a same-named stranger.
        ASSERT_TRUE (manager->openProject (oldSong).wasOk());
        const auto before = listFiles (recordings);
        dialogs->fileToSave = root.getChildFile (name).getChildFile (name + ".zellbox");
        ASSERT_TRUE (save (true)) << manager->getLastSaveError();

        EXPECT_EQ (sourcesOf (edit())[0], c.expected);
        EXPECT_TRUE (cmpEqual (recordings.getChildFile (c.expected), ourTake));
        EXPECT_EQ (listFiles (recordings).size(), before.size() + (c.copied ? 1 : 0));
    }
}

TEST_F (ProjectManagerFixture, SaveAsAsksBeforeReplacingAnotherProjectsFile)
{
    const auto other = root.getChildFile ("Songs/Other/Other.zellbox");
    other.getParentDirectory().createDirectory();
    ASSERT_TRUE (other.replaceWithText ("another song"));
    edit().insertNewAudioTrack ({});

    // Dismissing the chooser is no failure to report.
    dialogs->fileToSave = juce::File();
    EXPECT_FALSE (save());
    EXPECT_TRUE (manager->getLastSaveError().isEmpty());

    dialogs->fileToSave = root.getChildFile ("Songs/Other.zellbox");
    dialogs->replace = false;
    EXPECT_FALSE (save());
    EXPECT_TRUE (manager->getLastSaveError().isEmpty());
    ASSERT_EQ (dialogs->replaceQuestions.size(), 1);
    // The question names the song file derived from the choice, not the chosen path
    // Songs/Other.zellbox, which does not exist.
    EXPECT_EQ (dialogs->replaceQuestions[0], other);
    EXPECT_EQ (other.loadFileAsString(), "another song");
    EXPECT_EQ (manager->getProjectFile(), juce::File());
    EXPECT_TRUE (manager->isUnsaved());

    dialogs->replace = true;
    ASSERT_TRUE (save());
    EXPECT_EQ (manager->getProjectFile(), other);
    EXPECT_TRUE (other.loadFileAsString().contains ("<EDIT"));

    // Its own file is saved over without a question; choosing the project file itself makes a song inside it.
    EXPECT_TRUE (save (true));
    EXPECT_EQ (dialogs->replaceQuestions.size(), 2);

    dialogs->fileToSave = other;
    manager->saveProjectAs ({});
    EXPECT_EQ (manager->getProjectFile(), root.getChildFile ("Songs/Other/Other/Other.zellbox"));
    EXPECT_TRUE (manager->getProjectFile().existsAsFile());
}

// Makes three saves fail over a good older file, each for its own reason, and then one where a
// folder blocks the target. After each failure the old content and the unsaved state must still be
// there.
TEST_F (ProjectManagerFixture, AFailedSaveLeavesTheOldFileAndTheProjectUnsaved)
{
    // The read-only case needs a folder that an unprivileged user can reach; the test home is the owner's only.
    struct ReachableFolder
    {
        // mkdtemp writes the real name into pattern and makes a folder for its owner only; 0755
        // lets other users in. If either call fails, folder stays empty and the ASSERT_NE below
        // stops the test.
        ReachableFolder()
        {
            char pattern[] = "/tmp/zellbox-save-XXXXXX";

            if (mkdtemp (pattern) != nullptr && ::chmod (pattern, 0755) == 0)
                folder = juce::File (pattern);
        }

        ~ReachableFolder()
        {
            if (folder != juce::File())
                folder.deleteRecursively();
        }

        juce::File folder;
    } made;

    ASSERT_NE (made.folder, juce::File());
    const auto reachable = made.folder;

    struct Case
    {
        const char* name;
        std::function<void (const juce::File& songFolder)> prepare;
        std::function<void()> inChild; // set: the save runs in a forked child that first does this
    };

    // In the first case setgid comes before setuid, because a process that has given up root can
    // no longer change its group.
    const Case cases[] = {
        {"read-only song folder", [] (const juce::File& f) { ::chmod (f.getFullPathName().toRawUTF8(), 0555); },
         []
         {
             // Root writes through mode 0555, so the child gives up root first.
             if (::setgid (65534) != 0 || ::setuid (65534) != 0)
                 _exit (10);
         }},
        {"full disk", nullptr,
         []
         {
             // By default this signal kills a process that writes past its file size limit; when
             // it is ignored, the write fails with an error instead, much as on a full disk.
             std::signal (SIGXFSZ, SIG_IGN);
             const rlimit small{1024, 1024};
             setrlimit (RLIMIT_FSIZE, &small);
         }},
        {"no XML", nullptr, nullptr},
    };

    int songNumber = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto name = "Song " + juce::String (++songNumber);
        const auto songFolder = reachable.getChildFile (name);
        const auto projectFile = songFolder.getChildFile (name + ".zellbox");

        manager->newProject();
        settle();
        manager->onBeforeSave = nullptr;

        // Twenty tracks make the file larger than the 1024 bytes the "full disk" child may write,
        // which the ASSERT_GT below confirms.
        for (int i = 0; i < 20; ++i)
            edit().insertNewAudioTrack ({});

        dialogs->fileToSave = reachable.getChildFile (name + ".zellbox");
        ASSERT_TRUE (save());
        const auto oldBytes = projectFile.loadFileAsString();
        ASSERT_GT (oldBytes.length(), 1024);
        ::chmod (songFolder.getFullPathName().toRawUTF8(), 0755);
        ::chmod (projectFile.getFullPathName().toRawUTF8(), 0644);

        edit().getAudioTracks()[0]->setName ("Not saved");
        ASSERT_TRUE (manager->isUnsaved());
        // Counted from here, after the rename: the project is already unsaved, so a failed save
        // has no change to report.
        unsavedCalls = 0;

        if (c.prepare)
            c.prepare (songFolder);

        if (c.inChild)
        {
            // The changed user id and file size limit last as long as the process, so they are
            // confined to a child. It leaves through _exit, which runs no destructors, so the
            // shared temporary folder is still there for the parent.
            const auto child = childtest::forkChild (
                [&]
                {
                    c.inChild();
                    bool written = true;
                    // written starts as true, so a completion that never runs ends in exit code 1
                    // and is not taken for the expected failure.
                    manager->saveProject ([&] (bool ok) { written = ok; });
                    _exit (written ? 1 : manager->getLastSaveError().isEmpty() ? 2 : !manager->isUnsaved() ? 3 : 0);
                });
            const auto ending = childtest::waitForChild (child, 60000);
            EXPECT_TRUE (ending.ended && !ending.bySignal);
            EXPECT_EQ (ending.exitCode, 0) << "1: written, 2: no reason, 3: made clean, 10: could not drop root";
        }
        else
        {
            // The hook adds the property during the save; the space in its name cannot stand in an
            // XML attribute name.
            manager->onBeforeSave = [this] { edit().state.setProperty ("bad name", 1, nullptr); };
            EXPECT_FALSE (save());
            EXPECT_TRUE (manager->getLastSaveError().contains ("\"bad name\", which XML does not allow"))
                << manager->getLastSaveError();
            EXPECT_TRUE (manager->isUnsaved());
            EXPECT_EQ (unsavedCalls, 0);
        }

        ::chmod (songFolder.getFullPathName().toRawUTF8(), 0755);
        EXPECT_EQ (projectFile.loadFileAsString(), oldBytes);
        EXPECT_EQ (listFiles (songFolder), juce::StringArray{name + ".zellbox"}); // no temporary file left
    }

    // A folder where the project file should be.
    manager->onBeforeSave = nullptr;
    // Starting afresh also drops the "bad name" property, which would make the save fail for a
    // different reason.
    manager->newProject();
    settle();
    edit().insertNewAudioTrack ({});
    // The chosen Blocked.zellbox leads to Blocked/Blocked.zellbox, and createDirectory makes a
    // folder of that very name.
    const auto blocked = reachable.getChildFile ("Blocked/Blocked.zellbox");
    blocked.createDirectory();
    dialogs->fileToSave = reachable.getChildFile ("Blocked.zellbox");
    EXPECT_FALSE (save());
    EXPECT_TRUE (manager->getLastSaveError().contains (blocked.getFullPathName())) << manager->getLastSaveError();
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_TRUE (manager->isUnsaved());
}
