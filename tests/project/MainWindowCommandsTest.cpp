#include "MainWindowTestSupport.h"

#include "../app/ChildProcessSupport.h"
#include "MenuTestSupport.h"
#include "project/ExampleSongs.h"
#include "project/RecentProjects.h"

#include <csignal>
#include <sys/resource.h>
#include <thread>

// The X headers the window tests use name an event KeyPress.
#undef KeyPress

using namespace mainwindowtest;
using mainwindow::Shortcut;

namespace
{
// The text character stays 0, so a press is told apart by its key code and modifiers alone.
// Modifiers are flags and may be joined with |.
juce::KeyPress key (int code, int modifiers = 0)
{
    return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0);
}

constexpr int ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier,
              alt = juce::ModifierKeys::altModifier;

/** A window whose timeline commands note their calls. */
struct CommandsFixture : public MainWindowFixture
{
    // Runs the base set-up first, because the commands replaced here belong to the window it
    // makes.
    void SetUp() override
    {
        MainWindowFixture::SetUp();

        // A return inside the base set-up does not end this function, so without this check a
        // missing window would be dereferenced below.
        if (window == nullptr)
            return;

        auto& c = window->getTimelineCommands();
        // The inner lambda copies the text, since the reference it came from is gone by the time
        // the command runs.
        const auto note = [this] (const juce::String& what) { return [this, what] { calls.add (what); }; };
        c.copySelectedClips = note ("copy");
        c.deleteSelectedClips = note ("delete");
        // The position becomes part of the entry, so a wrong position fails the list comparison
        // just as a wrong command does: 2.5 gives "paste at 2.5" and 1.0 gives "paste at 1".
        c.pasteClipsAt = [this] (double at) { calls.add ("paste at " + juce::String (at)); };
        c.duplicateSelectedClips = note ("duplicate");
        c.splitSelectedClips = note ("split");
        c.glueSelectedClips = note ("glue");
        c.deleteRegion = note ("delete region");
        c.rippleDeleteRegion = note ("ripple");
        c.showInsertBarsDialog = [this] (int bar) { calls.add ("insert bars " + juce::String (bar)); };
        c.runSectionCommand = [this] (int kind, double at)
        { calls.add ("section " + juce::String (kind) + " " + juce::String (at)); };
        // The argument is how long ago the tap happened, in seconds. A tap from a key or the bar
        // gives 0, one from a MIDI note the age of the note.
        c.tapTempo = [this] (double ago) { calls.add ("tap " + juce::String (ago)); };
        c.jumpToMarker = [this] (bool forward) { calls.add (forward ? "next marker" : "previous marker"); };
        c.toggleZoomToFit = note ("zoom to fit");
        c.exportSongAsMidiFile = note ("export midi");
        // Reads the flag when asked, not when assigned, so a test can mark a region halfway
        // through.
        c.hasMarkedRegion = [this] { return regionMarked; };
    }

    /** Every file under the folder with its bytes. */
    static std::map<juce::String, juce::MemoryBlock> snapshot (const juce::File& folder)
    {
        // Keyed by relative path, so two snapshots of one folder are equal only when the same
        // files hold the same bytes. An added, lost or changed file makes them differ.
        std::map<juce::String, juce::MemoryBlock> files;

        // Goes into subfolders but lists files only, so an empty folder leaves no trace in the
        // result.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true))
        {
            juce::MemoryBlock bytes;
            entry.getFile().loadFileAsData (bytes);
            files[entry.getFile().getRelativePathFrom (folder)] = bytes;
        }

        return files;
    }

    /** An example song folder holding a saved project, plus a note file. */
    juce::File makeExample (const juce::String& name)
    {
        // The project lands in a folder of its own under "Examples", so the parent of the returned
        // folder is what setExampleFolders() takes as the place of the originals.
        const auto project = makeProject ("Examples/" + name, {});
        project.getSiblingFile ("notes/readme.txt").create();
        project.getSiblingFile ("notes/readme.txt").replaceWithText ("from the original");
        // Lets go of the example, so the test starts with an untitled project and the later open
        // is a real change of project.
        manager().newProject();
        settle();
        return project.getParentDirectory();
    }

    // One entry per noted call, oldest first, with its arguments written into the text.
    juce::StringArray calls;
    bool regionMarked = false;
};
} // namespace

// Checks the key table as a plain function, with no window: the arguments of shortcutFor are the
// press, whether an edit is open and whether a region is marked.
TEST (MainWindowRules, ShortcutTableWithAndWithoutAnEdit)
{
    struct Case
    {
        juce::KeyPress press;
        Shortcut withEdit, withoutEdit;
    };

    // Undo, redo, delete and zoom need an edit, so their last column is none; Ctrl+Z, for example,
    // gives undo with an edit and none without. The rows with an extra modifier make sure that a
    // near miss such as Ctrl+Alt+S is not taken for the plain shortcut.
    const Case cases[] = {
        {key ('s', ctrl), Shortcut::save, Shortcut::save},
        {key ('S', ctrl | shift), Shortcut::saveAs, Shortcut::saveAs},
        {key ('s', ctrl | alt), Shortcut::none, Shortcut::none},
        {key (juce::KeyPress::spaceKey), Shortcut::togglePlayback, Shortcut::togglePlayback},
        {key (juce::KeyPress::spaceKey, shift), Shortcut::none, Shortcut::none},
        {key ('l'), Shortcut::toggleLoop, Shortcut::toggleLoop},
        {key ('L', shift), Shortcut::toggleLoop, Shortcut::toggleLoop},
        {key ('l', ctrl), Shortcut::none, Shortcut::none},
        {key ('r', alt), Shortcut::record, Shortcut::record},
        {key ('t'), Shortcut::tapTempo, Shortcut::tapTempo},
        {key (juce::KeyPress::endKey), Shortcut::goToEnd, Shortcut::goToEnd},
        {key (juce::KeyPress::homeKey), Shortcut::rewindToStart, Shortcut::rewindToStart},
        {key (juce::KeyPress::homeKey, ctrl), Shortcut::none, Shortcut::none},
        {key (juce::KeyPress::leftKey), Shortcut::previousMarker, Shortcut::previousMarker},
        {key (juce::KeyPress::rightKey), Shortcut::nextMarker, Shortcut::nextMarker},
        {key ('c', ctrl), Shortcut::copy, Shortcut::copy},
        {key ('V', ctrl), Shortcut::paste, Shortcut::paste},
        {key ('d', ctrl), Shortcut::duplicate, Shortcut::duplicate},
        {key ('z', ctrl), Shortcut::undo, Shortcut::none},
        {key ('z', ctrl | shift), Shortcut::none, Shortcut::none},
        {key ('y', ctrl), Shortcut::redo, Shortcut::none},
        {key (juce::KeyPress::deleteKey), Shortcut::deleteClips, Shortcut::none},
        {key (juce::KeyPress::backspaceKey), Shortcut::deleteClips, Shortcut::none},
        {key (juce::KeyPress::deleteKey, ctrl), Shortcut::none, Shortcut::none},
        {key ('f'), Shortcut::zoomToFit, Shortcut::none},
        {key ('F', shift), Shortcut::none, Shortcut::none},
        {key ('a', ctrl | shift), Shortcut::zoomToFit, Shortcut::none},
        {key ('x'), Shortcut::none, Shortcut::none},
    };

    for (const auto& c : cases)
    {
        // Names the key in a failure, since the two checks below share their line numbers across
        // all rows.
        SCOPED_TRACE (c.press.getTextDescription());
        EXPECT_EQ (mainwindow::shortcutFor (c.press, true, false), c.withEdit);
        EXPECT_EQ (mainwindow::shortcutFor (c.press, false, false), c.withoutEdit);
    }

    // Shift+Delete takes the marked region; without one it falls through and nothing takes it.
    for (const auto code : {(int)juce::KeyPress::deleteKey, (int)juce::KeyPress::backspaceKey})
    {
        // The three checks change one condition at a time: edit and region give the ripple delete,
        // and taking away either one gives none.
        EXPECT_EQ (mainwindow::shortcutFor (key (code, shift), true, true), Shortcut::rippleDeleteRegion);
        EXPECT_EQ (mainwindow::shortcutFor (key (code, shift), true, false), Shortcut::none);
        EXPECT_EQ (mainwindow::shortcutFor (key (code, shift), false, true), Shortcut::none);
    }
}

// Follows keys through the window itself. keyPressed returns whether the key was used; false lets
// it travel on to other components.
TEST_F (CommandsFixture, KeysReachTheTransportBarTheTimelineAndTheUndoManager)
{
    auto& bar = window->getDockingRoot().getTransportBar();

    // Shift+L toggles Loop; Ctrl+L goes on to other components.
    EXPECT_TRUE (window->keyPressed (key ('L', shift)));
    EXPECT_TRUE (bar.loopButton.getToggleState());
    EXPECT_FALSE (window->keyPressed (key ('l', ctrl)));
    EXPECT_TRUE (bar.loopButton.getToggleState());

    // Paste takes the transport's position, so this value must come back in the list as "paste at
    // 2.5".
    edit().getTransport().setPosition (2.5);
    EXPECT_TRUE (window->keyPressed (key ('v', ctrl)));
    EXPECT_TRUE (window->keyPressed (key ('c', ctrl)));
    // No region is marked yet, so the key is refused and must leave no entry in the list.
    EXPECT_FALSE (window->keyPressed (key (juce::KeyPress::deleteKey, shift)));
    regionMarked = true;
    EXPECT_TRUE (window->keyPressed (key (juce::KeyPress::deleteKey, shift)));
    EXPECT_TRUE (window->keyPressed (key ('t')));
    // Five of these presses are meant for the timeline but only four entries appear, as the first
    // Shift+Delete was refused. The loop keys act on the bar and note nothing.
    EXPECT_EQ (calls, juce::StringArray ({"paste at 2.5", "copy", "ripple", "tap 0"}));

    // Undo takes back the change and binds the mixer to the edit again.
    edit().getUndoManager().beginNewTransaction();
    // The property is new and set through the undo manager, so undoing it must remove it
    // altogether, not just change its value.
    edit().state.setProperty ("zellTestValue", 7, &edit().getUndoManager());
    // Closes the transaction, so that the undo below takes back this one change and nothing that
    // comes later joins it.
    edit().getUndoManager().beginNewTransaction();
    // Unbinds the mixer on purpose. Without this the check after the undo would pass even if the
    // command never bound it again.
    window->getDockingRoot().getMixerPanel().setEdit (nullptr);
    EXPECT_TRUE (window->keyPressed (key ('z', ctrl)));
    EXPECT_FALSE (edit().state.hasProperty ("zellTestValue"));
    EXPECT_EQ (window->getDockingRoot().getMixerPanel().getEdit(), &edit());
    // Item 2 of the Edit menu is redo, so the value 7 that the undo removed returns.
    window->getMenuBarModel().menuItemSelected (2, ZellMenuBarModel::editMenu);
    EXPECT_EQ ((int)edit().state.getProperty ("zellTestValue"), 7);
}

// Pins the menu ids to their commands. Renumbering the Edit items changes the order of the entries
// and fails the comparison.
TEST_F (CommandsFixture, EditMenuItemsCallTheTimelineCommands)
{
    // Gives paste a position to report. The section and insert bars entries still show -1, so
    // those items do not pass the playhead's position.
    edit().getTransport().setPosition (1.0);

    for (int id = 3; id <= 17; ++id)
        window->getMenuBarModel().menuItemSelected (id, ZellMenuBarModel::editMenu);

    window->getMenuBarModel().menuItemSelected (8, ZellMenuBarModel::fileMenu);
    // Items 3 to 17 leave the first fifteen entries between them, and the File item chosen last
    // adds the sixteenth. The comparison shows the order, not which id made which entry.
    EXPECT_EQ (calls, juce::StringArray ({"copy", "delete", "copy", "paste at 1", "duplicate", "delete", "split",
                                          "glue", "delete region", "ripple", "insert bars -1", "section 2 -1",
                                          "section 0 -1", "section 1 -1", "section 3 -1", "export midi"}));
}

TEST_F (CommandsFixture, NewAsksFirstAndStartsAFreshSongWithTheTransportStopped)
{
    const auto project = makeProject ("Before", {});
    // Leaves the project unsaved, without which New would ask nothing.
    touch();
    questions->answer = 0; // Cancel
    window->getDockingRoot().getTransportBar().onNewProject();
    EXPECT_EQ (questions->asked, 1);
    // Cancel must leave the same project open, not merely an edit that looks like it.
    EXPECT_EQ (manager().getProjectFile(), project);

    questions->answer = 2; // No
    // The docking root stays the same object when the edit changes, so this reference is still
    // good after New.
    auto& docking = window->getDockingRoot();
    // This pointer belongs to the old edit. Once New has replaced that edit it must not be used
    // again.
    auto* track = edit().insertNewAudioTrack ({nullptr, nullptr}).get();
    auto reverb = edit().getPluginCache().createNewPlugin ("reverb", {});
    track->pluginList.insertPlugin (reverb, 0);
    // An open plugin window and a keyboard target both hold on to parts of the old edit, so New
    // has to drop them before that edit goes away. The checks at the end look for exactly that.
    docking.getBrowserPanel().openPluginWindow (*reverb);
    ASSERT_EQ (docking.getBrowserPanel().pluginWindows.size(), 1);
    reverb = nullptr; // the window keeps it until the edit closes
    docking.getKeyboardPanel().setTargetTrack (track);
    docking.getTransportBar().onNewProject();
    settle();
    EXPECT_EQ (questions->asked, 2);
    EXPECT_FALSE (edit().state.hasProperty ("zellTestValue")); // a new, empty edit
    EXPECT_TRUE (edit().getAudioTracks().isEmpty());
    EXPECT_EQ (manager().getProjectFile(), juce::File());
    EXPECT_FALSE (manager().isUnsaved());
    EXPECT_EQ (window->getDockingRoot().getTimeline().getEdit(), &edit());
    // The version is written out as text here and in the Save As test, so these titles must follow
    // when the version shown in the window changes.
    EXPECT_EQ (window->getName(), "Untitled  -  Zellbox 1.0.11");
    EXPECT_TRUE (window->isFreshSketchPending());
    EXPECT_TRUE (docking.getBrowserPanel().pluginWindows.isEmpty());
    EXPECT_EQ (docking.getKeyboardPanel().getTargetTrack(), nullptr);

    // A clean project asks nothing.
    window->getDockingRoot().getTransportBar().onNewProject();
    EXPECT_EQ (questions->asked, 2);
}

// The recent list through the File menu: a path listed twice goes at once, Clear deletes the file.
TEST_F (CommandsFixture, RecentListCommandsRewriteAndClearTheFile)
{
    const auto a = makeProject ("A", {}), b = makeProject ("B", {}), c = makeProject ("C", {});
    const auto listFile = zell::recentProjectsFile();
    // The file holds C, A, B, A, divided by CR LF with no line end after the last. The second A
    // tests that removing an entry takes out its later duplicate too.
    ASSERT_TRUE (listFile.replaceWithText (c.getFullPathName() + "\r\n" + a.getFullPathName() + "\r\n" +
                                           b.getFullPathName() + "\r\n" + a.getFullPathName()));

    auto& model = window->getMenuBarModel();
    const auto recent = MenuLines::of (model.getMenuForIndex (ZellMenuBarModel::fileMenu, {}));
    EXPECT_TRUE (recent.contains ("  > A")) << recent.joinIntoString ("\n");

    // Entries count from 0, so +1 is A. Both of its lines go, which leaves C and B.
    model.menuItemSelected (ZellMenuBarModel::firstRecentRemove + 1, ZellMenuBarModel::fileMenu);
    // Python prints the raw bytes as escaped text, so the line ends show up as a visible \r\n and
    // a changed or extra one cannot hide.
    juce::ChildProcess python;
    ASSERT_TRUE (python.start (juce::StringArray{ZELLBOX_TEST_PYTHON, "-c",
                                                 "import sys; print(repr(open(sys.argv[1], 'rb').read()))",
                                                 listFile.getFullPathName()}));
    const auto bytes = python.readAllProcessOutput().trim();
    // The doubled backslashes stand for the escapes that Python prints. There is no line end after
    // B, the same form in which the file was written.
    EXPECT_EQ (bytes, "b'" + c.getFullPathName() + "\\r\\n" + b.getFullPathName() + "'");

    // Open Recent opens the entry chosen, after the unsaved question.
    model.getMenuForIndex (ZellMenuBarModel::fileMenu, {});
    // The menu was built again above, so the index counts in the shortened list C, B and +1 is now
    // B.
    model.menuItemSelected (ZellMenuBarModel::firstRecentOpen + 1, ZellMenuBarModel::fileMenu);
    settle();
    EXPECT_EQ (manager().getProjectFile(), b);

    model.getMenuForIndex (ZellMenuBarModel::fileMenu, {});
    model.menuItemSelected (ZellMenuBarModel::clearRecentId, ZellMenuBarModel::fileMenu);
    EXPECT_FALSE (listFile.exists());
}

TEST_F (CommandsFixture, AProjectThatDoesNotOpenIsSaidAndTheOpenOneStays)
{
    const auto good = makeProject ("Good", {});
    // Kept to compare the address later: the same object means that the old edit was never closed
    // and loaded again.
    auto* openEdit = &edit();
    const auto broken = root.getChildFile ("Broken/Broken.zellbox");
    ASSERT_TRUE (broken.create());
    // The text breaks off inside an attribute, so it begins like a project but cannot be parsed as
    // XML.
    ASSERT_TRUE (broken.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\">"
                                         "<TRACKS><TRACK name=\"cut sh"));

    window->openRecentProject (broken.getFullPathName());
    settle();
    // An ASSERT, because the lines below read the first entry and need it to exist.
    ASSERT_EQ (questions->problems.size(), 1);
    EXPECT_TRUE (questions->problems[0].startsWith ("The project could not be opened: "));
    EXPECT_TRUE (questions->problems[0].contains ("Broken.zellbox")) << questions->problems[0];
    EXPECT_TRUE (questions->problems[0].contains ("Check that the file is")) << questions->problems[0];
    EXPECT_EQ (manager().getEdit(), openEdit);
    EXPECT_EQ (manager().getProjectFile(), good);

    // The chooser's pick goes the same way.
    dialogs->fileToOpen = broken;
    window->getMenuBarModel().menuItemSelected (2, ZellMenuBarModel::fileMenu);
    EXPECT_EQ (questions->problems.size(), 2);
    EXPECT_EQ (manager().getProjectFile(), good);
}

// A disk that takes no more bytes: the alert says why, the old file and the unsaved project stay.
TEST_F (CommandsFixture, ASaveThatCannotWriteIsSaidAndTheOldFileStays)
{
    const auto project = makeProject ("Full", {});
    juce::MemoryBlock before;
    ASSERT_TRUE (project.loadFileAsData (before));
    // Ten characters repeated 2000 times make the project about 20000 bytes longer, far beyond the
    // 512 spare bytes that the limit below allows.
    edit().state.setProperty ("zellTestValue", juce::String::repeatedString ("long text ", 2000), nullptr);
    ASSERT_TRUE (manager().isUnsaved());

    // The size limit and the ignored signal hold for a whole process, so they are set in a forked
    // child and the test program itself can go on writing files.
    const auto child = childtest::forkChild (
        [&]
        {
            // By default this signal ends the process when a write passes the limit. When it is
            // ignored the write fails with an error instead, which the save can then report.
            std::signal (SIGXFSZ, SIG_IGN);
            // Old size plus 512 bytes, as both the soft and the hard limit: the old file would
            // fit, the grown project does not.
            const rlimit small{(rlim_t)before.getSize() + 512, (rlim_t)before.getSize() + 512};

            if (::setrlimit (RLIMIT_FSIZE, &small) != 0)
                _exit (2);

            window->keyPressed (key ('s', ctrl));
            // The fixed opening is 27 characters long, so more than 30 means that a reason follows
            // it.
            const auto said = questions->problems.size() == 1 &&
                              questions->problems[0].startsWith ("The project was not saved: ") &&
                              questions->problems[0].length() > 30;
            // _exit leaves at once, so the child does not run the test program's own clean-up.
            // Code 0 is a pass, 1 a wrong message or a lost unsaved mark, 2 a limit that could not
            // be set.
            _exit (said && manager().isUnsaved() ? 0 : 1);
        });
    const auto ending = childtest::waitForChild (child, 60000);
    EXPECT_TRUE (ending.ended && !ending.bySignal && ending.exitCode == 0) << ending.exitCode;

    // The child wrote to the same disk, so the parent can check the result there: the old bytes
    // are unchanged and no partial file is left beside them.
    juce::MemoryBlock after;
    ASSERT_TRUE (project.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (project.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.part").size(), 0);
}

TEST (ExampleSongs, ListInNaturalOrderAndFindTheirProjects)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("examples list");
    // Clears what an earlier run that stopped halfway may have left, since the folder's name is
    // fixed.
    folder.deleteRecursively();

    for (const auto* name : {"Song 2", "song 10", "Song 3", "No project", "Nested"})
        folder.getChildFile (name).createDirectory();

    // Each entry is one rule: of two projects the first by name is taken, a folder without a
    // project is no song, and a project one level deeper does not count.
    for (const auto* name : {"Song 2/b.zellbox", "Song 2/a.zellbox", "song 10/x.zellbox", "Song 3/y.zellbox",
                             "No project/readme.txt", "Nested/inner/z.zellbox"})
        folder.getChildFile (name).create();

    // A folder whose name ends like a project must not be taken for one, though it sorts before
    // y.zellbox.
    folder.getChildFile ("Song 3/folder.zellbox").createDirectory();

    // Numbers compare by value and letter case is ignored, so "song 10" comes after "Song 3".
    // Plain text order would put the lower-case name last for the wrong reason, but "10" before
    // "2" if the case were equal.
    EXPECT_EQ (zell::listExampleSongs (folder), juce::StringArray ({"Song 2", "Song 3", "song 10"}));
    EXPECT_EQ (zell::findProjectFileIn (folder.getChildFile ("Song 2")).getFileName(), "a.zellbox");
    EXPECT_EQ (zell::findProjectFileIn (folder.getChildFile ("Nested")), juce::File());
    EXPECT_EQ (zell::findProjectFileIn (folder.getChildFile ("Song 3")).getFileName(), "y.zellbox");
    EXPECT_TRUE (zell::listExampleSongs (folder.getChildFile ("missing")).isEmpty());
    folder.deleteRecursively();

    // These paths are only joined and compared, so nothing needs to exist there.
    const juce::File data ("/data/Zellbox"), documents ("/home/u/Documents");
    EXPECT_EQ (zell::exampleCopiesFolderFor (true, data, documents), data.getChildFile ("Example songs"));
    EXPECT_EQ (zell::exampleCopiesFolderFor (false, data, documents), documents.getChildFile ("Zellbox Examples"));

    // The build puts a song of our own beside the program.
    const auto built = juce::File (ZELLBOX_APP_PATH).getSiblingFile ("Examples");
    // Depends on the build having put the examples next to the program, so the path is printed on
    // failure.
    EXPECT_TRUE (zell::listExampleSongs (built).contains ("Night Drive")) << built.getFullPathName();
}

TEST_F (CommandsFixture, AnExampleOpensThroughTheUsersCopy)
{
    const auto source = makeExample ("Night Drive");
    const auto copies = root.getChildFile ("Zellbox Examples");
    const auto copy = copies.getChildFile ("Night Drive");
    // The first folder holds the originals, the second takes the user's copies. The bar's list of
    // songs must follow this call at once.
    window->setExampleFolders (source.getParentDirectory(), copies);
    EXPECT_EQ (window->getDockingRoot().getTransportBar().getExampleSongs(), juce::StringArray ("Night Drive"));

    // The first open copies the whole folder and opens the copy.
    window->getDockingRoot().getTransportBar().onOpenExampleSong ("Night Drive");
    settle();
    EXPECT_EQ (manager().getProjectFile(), copy.getChildFile ("Night Drive.zellbox"));
    EXPECT_EQ (copy.getChildFile ("notes/readme.txt").loadFileAsString(), "from the original");
    // There was no copy yet, so there was nothing to choose between and no question about it.
    EXPECT_TRUE (questions->exampleQuestions.isEmpty());

    // The user's saved change stays in the copy: "Open my copy" copies nothing.
    copy.getChildFile ("notes/readme.txt").replaceWithText ("my change");
    // Closes the copy, so that the next open has to load it again.
    manager().newProject();
    // 1 stands for opening the copy as it is, 2 for starting again from the original.
    questions->exampleAnswer = 1;
    window->openExampleSong ("Night Drive");
    settle();
    EXPECT_EQ (questions->exampleQuestions, juce::StringArray ("Night Drive"));
    EXPECT_EQ (manager().getProjectFile(), copy.getChildFile ("Night Drive.zellbox"));
    EXPECT_EQ (copy.getChildFile ("notes/readme.txt").loadFileAsString(), "my change");

    // Start again on the open copy with unsaved changes: Cancel leaves every byte of the copy.
    touch();
    // Taken just before the cancelled attempt. A copy that was deleted or partly replaced before
    // the question would differ from it.
    const auto before = snapshot (copy);
    questions->exampleAnswer = 2;
    // Two questions follow one another here: the example's own is answered with start again, then
    // the unsaved one with Cancel.
    questions->answer = 0;
    window->openExampleSong ("Night Drive");
    settle();
    EXPECT_EQ (questions->asked, 1);
    EXPECT_TRUE (snapshot (copy) == before);
    EXPECT_EQ (manager().getProjectFile(), copy.getChildFile ("Night Drive.zellbox"));
    EXPECT_TRUE (manager().isUnsaved());

    // No gives the changes up; the copy is let go, replaced by the original and opened.
    questions->answer = 2;
    window->openExampleSong ("Night Drive");
    settle();
    EXPECT_EQ (questions->asked, 2);
    EXPECT_EQ (copy.getChildFile ("notes/readme.txt").loadFileAsString(), "from the original");
    EXPECT_EQ (manager().getProjectFile(), copy.getChildFile ("Night Drive.zellbox"));
    EXPECT_FALSE (manager().isUnsaved());

    // A copy that lost its project is copied again without a question.
    manager().newProject();
    // Removes only the project file. The folder and its note stay, so the mere presence of the
    // folder must not count as a usable copy.
    copy.getChildFile ("Night Drive.zellbox").deleteFile();
    window->openExampleSong ("Night Drive");
    settle();
    // Three openings found a usable copy and asked: open my copy, the cancelled restart and the
    // accepted one. This fourth one adds no question.
    EXPECT_EQ (questions->exampleQuestions.size(), 3);
    EXPECT_EQ (manager().getProjectFile(), copy.getChildFile ("Night Drive.zellbox"));
    EXPECT_TRUE (questions->problems.isEmpty()) << questions->problems.joinIntoString ("\n");

    window->openExampleSong ("No such song");
    // The whole list is compared, so this must also be the first problem of the test.
    EXPECT_EQ (questions->problems, juce::StringArray ("Example song: Could not copy the example to " +
                                                       copies.getChildFile ("No such song").getFullPathName()));
}

TEST_F (CommandsFixture, TheBuiltExampleOpensWithItsAudio)
{
    const auto copies = root.getChildFile ("copies");
    window->setExampleFolders (juce::File (ZELLBOX_APP_PATH).getSiblingFile ("Examples"), copies);
    window->openExampleSong ("Night Drive");
    settle();
    ASSERT_EQ (manager().getProjectFile(), copies.getChildFile ("Night Drive/Night Drive.zellbox"));
    const auto clips = ProjectManager::getWaveClips (edit());
    ASSERT_EQ (clips.size(), 1);
    EXPECT_TRUE (clips[0]->getOriginalFile().existsAsFile()) << clips[0]->getSource();
    // The audio must come from inside the copy. A clip that still pointed at the folder beside the
    // program would exist as well, and only this check tells the two apart.
    EXPECT_TRUE (clips[0]->getOriginalFile().isAChildOf (copies));
}

// Tap tempo from the bar, the T key and a MIDI note reach the timeline; a note's tap counts from its own time.
TEST_F (CommandsFixture, TapsReachTheTimelineFromTheBarAndFromMidi)
{
    window->getDockingRoot().getTransportBar().onTapTempo();
    ASSERT_EQ (calls, juce::StringArray ("tap 0"));

    // Sets the note 400 ms in the past, so its age can be told from that of a tap made now.
    const auto noteOnMs = juce::Time::getMillisecondCounterHiRes() - 400.0;
    // Calls in from a second thread, as MIDI input does. The join ends it before the local time
    // value that it refers to goes out of scope.
    std::thread midi ([&] { window->getChordInput().onNoteOnTime (noteOnMs); });
    midi.join();
    // The timeline must not be called on the MIDI thread; the entry appears only once settle() has
    // run the posted message.
    EXPECT_EQ (calls.size(), 1); // only posted
    settle();
    ASSERT_EQ (calls.size(), 2);
    const auto secondsAgo = calls[1].fromFirstOccurrenceOf ("tap ", false, false).getDoubleValue();
    // The age can only grow while the test runs, so 0.4 is a firm lower bound. The upper one
    // leaves room for a slow machine.
    EXPECT_GE (secondsAgo, 0.4);
    EXPECT_LT (secondsAgo, 2.0);

    // A tap posted just before the window goes does nothing.
    window->getChordInput().onNoteOnTime (noteOnMs);
    // The message is still waiting when the window is destroyed, so it must notice that its target
    // is gone. The list belongs to the fixture and outlives the window.
    window.reset();
    settle();
    EXPECT_EQ (calls.size(), 2);
}

// A Save As that fails once its song folder exists (a folder stands where its project file goes) leaves the project
// where it was: its title, file, recordings folder and sources, and Ctrl+S then writes the old file.
TEST_F (CommandsFixture, AFailedSaveAsKeepsTheOldPlaceAndCtrlSWritesTheOldFile)
{
    const auto project = makeProject ("Old", {});
    const auto recordings = project.getSiblingFile ("Recordings");
    projecttest::ProjectManagerFixture::makeWav (recordings.getChildFile ("take.wav"), 440);
    // Lies outside the song's folder, so the edit refers to it by its full path, while the take in
    // Recordings goes by its bare name.
    const auto outside = root.getChildFile ("outside/loop.wav");
    projecttest::ProjectManagerFixture::makeWav (outside, 660);

    auto track = edit().insertNewAudioTrack ({});
    track->insertWaveClip ("Take", recordings.getChildFile ("take.wav").getFullPathName(), {{0.0, 0.05}, 0.0});
    track->insertWaveClip ("Loop", outside.getFullPathName(), {{1.0, 1.05}, 0.0});
    const auto sourcesBefore = projecttest::ProjectManagerFixture::sourcesOf (edit());
    ASSERT_EQ (sourcesBefore.joinIntoString ("|"), "take.wav|" + outside.getFullPathName());
    ASSERT_EQ (window->getName(), "*Old  -  Zellbox 1.0.11");

    // Save As to New.zellbox makes a folder New with the project inside. A folder already standing
    // at that inner path lets the first step work and the write fail.
    const auto blocked = root.getChildFile ("New/New.zellbox");
    ASSERT_TRUE (blocked.createDirectory());
    dialogs->fileToSave = root.getChildFile ("New.zellbox");
    window->keyPressed (key ('s', ctrl | shift));

    ASSERT_EQ (questions->problems.size(), 1);
    EXPECT_TRUE (questions->problems[0].startsWith ("The project was not saved: ")) << questions->problems[0];
    EXPECT_TRUE (questions->problems[0].endsWith ("The project stays in " + project.getFullPathName() + ", unsaved."))
        << questions->problems[0];
    EXPECT_EQ (manager().getProjectFile(), project);
    EXPECT_TRUE (manager().isUnsaved());
    EXPECT_EQ (window->getName(), "*Old  -  Zellbox 1.0.11");
    // The recordings folder and the short source names depend on where the project lives, so a
    // half-finished move would show up here as a take that no longer resolves.
    EXPECT_EQ (edit().getRecordingsFolder(), recordings);
    EXPECT_EQ (projecttest::ProjectManagerFixture::sourcesOf (edit()), sourcesBefore);
    EXPECT_EQ (edit().resolveSource ("take.wav"), recordings.getChildFile ("take.wav"));
    EXPECT_TRUE (blocked.isDirectory());

    const auto before = project.getLastModificationTime();
    window->keyPressed (key ('s', ctrl));
    // The count stays at 1, so the second save raised no new problem.
    EXPECT_EQ (questions->problems.size(), 1);
    EXPECT_EQ (window->getName(), "Old  -  Zellbox 1.0.11");
    EXPECT_FALSE (manager().isUnsaved());
    // Not strictly later, because both times can be equal when the file system's clock is coarse.
    EXPECT_GE (project.getLastModificationTime(), before);

    // The old song's own take, and the outside loop copied into the old song's Recordings.
    EXPECT_TRUE (project.loadFileAsString().contains ("source=\"take.wav\""));
    EXPECT_TRUE (project.loadFileAsString().contains ("source=\"loop.wav\""));
    EXPECT_TRUE (recordings.getChildFile ("loop.wav").existsAsFile());
}

// Unsaved work is asked about once, and before anything is copied, however the example opens.
TEST_F (CommandsFixture, AnExampleAsksAboutUnsavedWorkOnceAndBeforeCopying)
{
    const auto source = makeExample ("Night Drive");
    const auto copies = root.getChildFile ("Zellbox Examples");
    const auto copy = copies.getChildFile ("Night Drive");
    window->setExampleFolders (source.getParentDirectory(), copies);

    // First use: Cancel copies nothing; No then copies and opens without asking again.
    touch();
    // 0 is Cancel and 2 is No, as in the New test.
    questions->answer = 0;
    window->openExampleSong ("Night Drive");
    settle();
    EXPECT_EQ (questions->asked, 1);
    // Not even an empty folder may appear, which shows that the question came before the first
    // step of copying.
    EXPECT_FALSE (copy.exists());

    questions->answer = 2;
    window->openExampleSong ("Night Drive");
    settle();
    // One question for each of the two attempts. A third would mean that opening the copy asked
    // again after the user had already said No.
    EXPECT_EQ (questions->asked, 2);
    EXPECT_EQ (manager().getProjectFile(), copy.getChildFile ("Night Drive.zellbox"));

    // Start again from another song with unsaved work: one question, then the fresh copy opens.
    makeProject ("Other", {});
    touch();
    // Marks the copy, so that the original text at the end proves it was replaced and not just
    // opened.
    copy.getChildFile ("notes/readme.txt").replaceWithText ("my change");
    questions->exampleAnswer = 2;
    window->openExampleSong ("Night Drive");
    settle();
    EXPECT_EQ (questions->asked, 3);
    EXPECT_EQ (manager().getProjectFile(), copy.getChildFile ("Night Drive.zellbox"));
    EXPECT_EQ (copy.getChildFile ("notes/readme.txt").loadFileAsString(), "from the original");
    EXPECT_TRUE (questions->problems.isEmpty()) << questions->problems.joinIntoString ("\n");
}
