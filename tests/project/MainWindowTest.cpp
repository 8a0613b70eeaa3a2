/*
 * Checks the main window on two levels: the rules in mainwindow are called directly, several of
 * them over tables of input and expected result, and a whole window is driven through its panels,
 * hooks and project manager. The fixture tests change a project or a stored setting, run the
 * message loop with settle() where work is posted, then read the result from the panels, the
 * edit's state or the saved file. Answers to choosers and questions are set before the action that
 * asks for them. Tests that lend the window a sketch panel from their own stack take it back at
 * the end.
 */
#include "app/Toast.h"
#include "app/UpdateCheck.h"
#include "app/UpdateNotice.h"
#include "MainWindowTestSupport.h"
#include "mixer/MixerChannelStrip.h"
#include "riffmill/engine/ConductorEvents.h"

#include <sys/stat.h>

using namespace mainwindowtest;

TEST (MainWindowRules, TitleShowsTheNameWithoutExtensionAndTheStar)
{
    struct Case
    {
        const char* path;
        bool unsaved;
        const char* title;
    };

    // An empty path gives Untitled. Only the last extension goes, so My.Song.zellbox keeps its
    // inner dot, and the dot in the folder "v1.2 songs" must not be taken for the start of an
    // extension of "take".
    const Case cases[] = {
        {"", true, "*Untitled  -  Zellbox 1.0.11"},
        {"", false, "Untitled  -  Zellbox 1.0.11"},
        {"/home/u/Songs/Night Drive/Night Drive.zellbox", false, "Night Drive  -  Zellbox 1.0.11"},
        {"/home/u/Songs/demo", true, "*demo  -  Zellbox 1.0.11"},
        {"/home/u/v1.2 songs/take", false, "take  -  Zellbox 1.0.11"},
        {"/home/u/v1.2 songs/My.Song.zellbox", false, "My.Song  -  Zellbox 1.0.11"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // A default File is what the project manager reports for a project that has not been saved
        // yet.
        const auto file = juce::String (c.path).isEmpty() ? juce::File() : juce::File (c.path);
        EXPECT_EQ (mainwindow::titleFor (file, c.unsaved, "Zellbox 1.0.11"), c.title);
    }
}

TEST (MainWindowRules, CountInFollowsTheClickAndWholeBars)
{
    struct Case
    {
        bool click;
        double bars;
        int expected;
    };

    // Bars are cut to whole ones and held between 0 and 2: 1.9 gives 1, 3.0 gives 2 and -4.0 gives
    // 0. NaN has to be caught before the conversion, as turning it into an int is undefined.
    // Without the click the result is 0 whatever number of bars is stored.
    const Case cases[] = {{true, 1.9, 1},  {true, 0.5, 0},           {true, 3.0, 2},  {true, 2.0, 2},
                          {true, -4.0, 0}, {true, std::nan (""), 0}, {false, 1.0, 0}, {false, 3.0, 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bars) + (c.click ? " with the click" : " without the click"));
        EXPECT_EQ (mainwindow::countInBarsFor (c.click, c.bars), c.expected);
    }
}

TEST (MainWindowRules, AWindowMadeSmallerByTheWindowManagerIsStoredWithItsBounds)
{
    const juce::Rectangle<int> screen (0, 0, 1600, 1000);

    struct Case
    {
        const char* state;
        bool fullScreen;
        juce::Rectangle<int> bounds;
        const char* stored;
    };

    // In the first case the window measures 1598 by 975 on a 1600 by 1000 screen, so it really is
    // full screen and the state with its restore bounds is kept. In the next two it claims full
    // screen but measures 1100 by 700, so its real bounds replace the "fs" part, and the frame
    // part is carried over where there is one. A state that is not full screen comes back
    // unchanged.
    const Case cases[] = {
        {"fs 160 116 1280 768 frame 20 1 5 1", true, {0, 20, 1598, 975}, "fs 160 116 1280 768 frame 20 1 5 1"},
        {"fs 160 116 1280 768 frame 20 1 5 1", true, {150, 120, 1100, 700}, "150 120 1100 700 frame 20 1 5 1"},
        {"fs 160 116 1280 768", true, {150, 120, 1100, 700}, "150 120 1100 700"},
        {"150 120 1100 700", false, {150, 120, 1100, 700}, "150 120 1100 700"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state + juce::String (" at ") + c.bounds.toString());
        EXPECT_EQ (mainwindow::windowStateToKeep (c.state, c.fullScreen, c.bounds, screen), c.stored);
    }
}

TEST (MainWindowRules, FilesFromOutsideOpenTheFirstProjectAndKeepMediaInOrder)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getNonexistentChildFile ("zellbox-outside", {}, false);
    // A folder named like a project: the ending alone must not be enough to pick it.
    ASSERT_TRUE (folder.getChildFile ("sub.zellbox").createDirectory());
    for (const auto* name : {"a.ZELLBOX", "b.zellbox", "take.wav", "loop.mid"})
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));

    const auto path = [&] (const char* name) { return folder.getChildFile (name).getFullPathName(); };
    // Only existing files with an absolute path are used, so the empty string, the folder,
    // missing.wav and relative.wav drop out. Of the two projects a.ZELLBOX comes first and wins,
    // its capitals making no difference; b.zellbox is dropped and does not count as media.
    const auto sorted =
        mainwindow::sortFilesFromOutside ({"", path ("sub.zellbox"), path ("missing.wav"), path ("take.wav"),
                                           path ("a.ZELLBOX"), path ("b.zellbox"), path ("loop.mid"), "relative.wav"});

    EXPECT_EQ (sorted.project, folder.getChildFile ("a.ZELLBOX"));
    EXPECT_EQ (sorted.media, juce::StringArray (path ("take.wav"), path ("loop.mid")));
    folder.deleteRecursively();
}

// Only bare names of the song folder's "Feature Audio" reach the data folder; a file there of the same name stays
// and the project's recording comes in beside it, unless it holds the same bytes.
TEST (MainWindowRules, FeatureCopiesOnOpenStayInsideBothFolders)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getNonexistentChildFile ("zellbox-feature-open", {}, false);
    const auto songFolder = folder.getChildFile ("song"), dataFolder = folder.getChildFile ("data");
    const auto songAudio = songFolder.getChildFile ("Feature Audio");
    const auto dataAudio = dataFolder.getChildFile ("Feature Audio");
    ASSERT_TRUE (songAudio.createDirectory());
    // Each name is one case: take.wav is missing from the data folder, there.wav exists there with
    // other bytes, dir.wav is a folder there, and same.wav holds the same bytes.
    for (const auto* name : {"take.wav", "there.wav", "dir.wav", "same.wav"})
        ASSERT_TRUE (songAudio.getChildFile (name).replaceWithText ("x"));
    // This is the file that "../../x.wav" reaches from the song's audio folder, so a refusal
    // cannot be mistaken for a missing source.
    ASSERT_TRUE (folder.getChildFile ("x.wav").replaceWithText ("outside"));
    ASSERT_TRUE (dataAudio.getChildFile ("dir.wav").createDirectory());
    ASSERT_TRUE (dataAudio.getChildFile ("there.wav").replaceWithText ("kept"));
    ASSERT_TRUE (dataAudio.getChildFile ("same.wav").replaceWithText ("x"));

    riffmill::Song song;
    song.features[0].audio = "take.wav";
    song.features[1].audio = "../../x.wav";
    song.features[2].audio = "there.wav";
    song.features[3].audio = "same.wav";

    auto copies = mainwindow::featureCopiesForOpen (song, songFolder, dataFolder);
    // Four features name a recording but two copies come out: the climbing path is refused and
    // same.wav is already there byte for byte.
    ASSERT_EQ (copies.size(), 2u);
    EXPECT_EQ (copies[0].source, songAudio.getChildFile ("take.wav"));
    EXPECT_EQ (copies[0].destination, dataAudio.getChildFile ("take.wav"));
    EXPECT_EQ (copies[1].source, songAudio.getChildFile ("there.wav"));
    EXPECT_EQ (copies[1].destination, dataAudio.getChildFile ("there (2).wav"));

    // A folder that holds the wanted name has no bytes to match, so this feature now needs a copy
    // as well and the count rises from 2 to 3.
    song.features[3].audio = "dir.wav";
    EXPECT_EQ (mainwindow::featureCopiesForOpen (song, songFolder, dataFolder).size(), 3u) << "a folder is passed";

    // Only a copy that succeeded renames its track.
    copies[0].ok = copies[1].ok = true;
    // The result tells whether any name in the song changed. Feature 0 keeps its name because its
    // copy has the same one, while feature 2 follows its copy to "there (2).wav".
    EXPECT_TRUE (mainwindow::renameCopiedFeatureAudio (song, copies));
    EXPECT_EQ (song.features[0].audio, "take.wav");
    EXPECT_EQ (song.features[2].audio, "there (2).wav");
    // Now the one good copy is take.wav, whose name stays the same, so nothing changes and the
    // result is false. The list of failures gives the source's name, there.wav, and not the
    // numbered destination.
    copies[1].ok = false;
    song.features[2].audio = "there.wav";
    EXPECT_FALSE (mainwindow::renameCopiedFeatureAudio (song, copies));
    EXPECT_EQ (mainwindow::failedCopyNames (copies), "there.wav");

    for (const auto* name :
         {"a/b.wav", "..\\x.wav", "..", ".", folder.getChildFile ("x.wav").getFullPathName().toRawUTF8()})
    {
        SCOPED_TRACE (name);
        // A backslash is refused too, although it is an ordinary character in a Linux file name.
        EXPECT_FALSE (mainwindow::isBareFileName (name));
    }

    folder.deleteRecursively();
}

// A target is skipped only when it holds the same bytes: a take recorded again for as long must be copied. An
// absolute path is never copied: a shared project could name any file of the user's with it.
TEST (MainWindowRules, FeatureCopiesOnSaveSkipOnlyEqualBytes)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getNonexistentChildFile ("zellbox-feature-save", {}, false);
    const auto songFolder = folder.getChildFile ("song");
    const auto audio = folder.getChildFile ("data").getChildFile ("Feature Audio");
    const auto take = audio.getChildFile ("take.wav");
    ASSERT_TRUE (audio.createDirectory());
    ASSERT_TRUE (take.replaceWithText ("first take"));
    ASSERT_TRUE (folder.getChildFile ("private.wav").replaceWithText ("not the song's"));
    // The feature audio folder is a setting of the whole process, so the earlier value is read
    // here and put back at the end. featureCopiesForSave() gets only the song and the target
    // folder and takes its sources from this setting.
    const auto earlierFolder = riffmill::featureAudioFolderText();
    riffmill::setFeatureAudioFolder (audio.getFullPathName());

    riffmill::Song song;
    song.features[0].audio = "take.wav";
    song.features[1].audio = "../../x.wav";
    song.features[2].audio = folder.getChildFile ("private.wav").getFullPathName();

    auto copies = mainwindow::featureCopiesForSave (song, songFolder);
    // Only take.wav qualifies: the second name climbs out of the folder, and the third is absolute
    // and refused although the file exists.
    ASSERT_EQ (copies.size(), 1u);
    EXPECT_EQ (copies[0].destination, songFolder.getChildFile ("Feature Audio").getChildFile ("take.wav"));
    ASSERT_TRUE (songFolder.getChildFile ("Feature Audio").createDirectory());
    // The outcome of each copy is written back into the ok flag of the same list.
    zell::copyFilesWithProgress (copies, "copy");
    ASSERT_TRUE (copies[0].ok);

    EXPECT_TRUE (mainwindow::featureCopiesForSave (song, songFolder).empty()) << "the second save copies again";

    ASSERT_TRUE (take.replaceWithText ("other take")); // the same length
    // Old and new text are ten bytes long, so only a comparison of the contents can find the
    // change.
    EXPECT_EQ (mainwindow::featureCopiesForSave (song, songFolder).size(), 1u);
    riffmill::setFeatureAudioFolder (earlierFolder);
    folder.deleteRecursively();
}

// Only the recordings' names change in a sketch's text; every other value stays.
TEST (MainWindowRules, SketchTextTakesTheRecordingsNewNames)
{
    riffmill::Song song;
    song.features[1].audio = "Guitar.wav";
    auto value = riffmill::songToVar (song);
    // This property is added after the song was turned into JSON, so it would be lost if the text
    // were written anew from the song instead of being edited.
    value.getDynamicObject()->setProperty ("sketchName", "Demo");
    const auto text = juce::JSON::toString (value);

    song.features[1].audio = "Guitar (2).wav";
    const auto changed = juce::JSON::parse (mainwindow::sketchWithFeatureAudioNames (text, song));
    EXPECT_EQ (changed["sketchName"].toString(), "Demo");
    EXPECT_EQ (changed["features"][1]["audio"].toString(), "Guitar (2).wav");
    // A text without features has no name to change and must come back exactly as it was.
    EXPECT_EQ (mainwindow::sketchWithFeatureAudioNames ("{}", song), "{}");
}

// The update notice sits on the window without being owned by it; closing the window must not leave it behind.
TEST_F (MainWindowFixture, ClosingTheWindowClosesAnUpdateNotice)
{
    zell::updates::Info info;
    info.ok = true;
    info.version = "9.9.9";
    info.download = "https://example.org/zellbox.tar.gz";
    zell::updates::showNotice (info);

    auto* host = zell::Toast::host().getComponent();
    ASSERT_NE (host, nullptr);
    // The notice is expected to be deleted along with the window, so it is watched through a safe
    // pointer; a raw one would dangle after the reset.
    juce::Component::SafePointer<juce::Component> notice;

    for (auto* child : host->getChildren())
        if (dynamic_cast<zell::updates::Notice*> (child) != nullptr)
            notice = child;

    ASSERT_NE (notice.getComponent(), nullptr) << "no notice shown";
    window.reset();
    EXPECT_EQ (notice.getComponent(), nullptr);
}

// A track added under the panels reaches the mixer once the timeline's rows see it.
TEST_F (MainWindowFixture, TracksChangedOnTheTimelineRebindTheMixer)
{
    auto* edit = manager().getEdit();
    ASSERT_NE (edit, nullptr);
    auto& mixer = window->getDockingRoot().getMixerPanel();
    const auto before = mixer.getStrips().size();

    edit->insertNewAudioTrack ({});
    // The refresh is posted, so the strips may be counted only after settle() has run the message
    // loop.
    window->getDockingRoot().getTimeline().refreshAsync();
    settle();
    EXPECT_EQ (mixer.getStrips().size(), before + 1);
    // An added audio track must not switch the chord track button on.
    EXPECT_FALSE (window->getDockingRoot().getTransportBar().chordTrackButton.getToggleState());
}

TEST_F (MainWindowFixture, TheTimelinesSelectedTracksAreMarkedInTheMixerAndPlayedByTheKeyboard)
{
    auto* edit = manager().getEdit();
    ASSERT_NE (edit, nullptr);
    auto first = edit->insertNewAudioTrack ({});
    // Inserting behind the first track fixes the order, which the comparisons below depend on.
    auto second = edit->insertNewAudioTrack ({nullptr, first.get()});
    window->getDockingRoot().getTimeline().refreshAsync();
    settle();

    auto& mixer = window->getDockingRoot().getMixerPanel();
    // Reads the flag on each strip, apart from the mixer's own list in getSelectedTracks(), so
    // that the marks on screen and the list are checked against each other.
    const auto selectedStrips = [&mixer]
    {
        juce::Array<engine::AudioTrack*> tracks;
        for (auto* strip : mixer.getStrips())
            if (strip->selected)
                tracks.add (strip->track.get());
        return tracks;
    };

    // The first argument is the track the keyboard plays and the second the set the mixer marks,
    // so null with an empty set clears both.
    window->handOverTrackSelection (second.get(), {first.get(), second.get()});
    EXPECT_EQ (selectedStrips(), (juce::Array<engine::AudioTrack*>{first.get(), second.get()}));
    EXPECT_EQ (mixer.getSelectedTracks(), (juce::Array<engine::AudioTrack*>{first.get(), second.get()}));
    EXPECT_EQ (window->getDockingRoot().getKeyboardPanel().getTargetTrack(), second.get());

    // The strips remade for the edit keep the marks.
    mixer.setEdit (edit);
    EXPECT_EQ (selectedStrips().size(), 2);

    window->handOverTrackSelection (nullptr, {});
    EXPECT_TRUE (selectedStrips().isEmpty());
    EXPECT_EQ (window->getDockingRoot().getKeyboardPanel().getTargetTrack(), nullptr);

    // Through the real callbacks: a header picked on the timeline, then a strip Ctrl-clicked in the mixer.
    auto& timeline = window->getDockingRoot().getTimeline();
    timeline.selectTrack (first.get(), {});
    EXPECT_EQ (selectedStrips(), (juce::Array<engine::AudioTrack*>{first.get()}));
    ASSERT_TRUE (mixer.onStripClicked != nullptr);
    // Ctrl adds the second track to the selection instead of replacing it. The click starts in the
    // mixer, yet the timeline's selection, the strips' marks and the keyboard's target all have to
    // follow.
    mixer.onStripClicked (second.get(), juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (timeline.getSelectedTracks(), (juce::Array<engine::AudioTrack*>{first.get(), second.get()}));
    EXPECT_EQ (selectedStrips(), (juce::Array<engine::AudioTrack*>{first.get(), second.get()}));
    EXPECT_EQ (window->getDockingRoot().getKeyboardPanel().getTargetTrack(), second.get());
}

TEST_F (MainWindowFixture, StartsWithAnUntitledCleanProjectInItsTitle)
{
    ASSERT_NE (manager().getEdit(), nullptr);
    EXPECT_EQ (window->getContentComponent(), &window->getDockingRoot());
    // Every panel has its own edit pointer, so each is compared by itself; one panel bound
    // correctly says nothing about the next.
    EXPECT_EQ (window->getDockingRoot().getTimeline().getEdit(), manager().getEdit());
    EXPECT_EQ (window->getDockingRoot().getTransportBar().getEdit(), manager().getEdit());
    EXPECT_EQ (window->getDockingRoot().getMixerPanel().getEdit(), manager().getEdit());
    EXPECT_EQ (window->getDockingRoot().getMasterPanel().getEdit(), manager().getEdit());
    EXPECT_EQ (window->getName(), "Untitled  -  Zellbox 1.0.11");

    touch();
    EXPECT_EQ (window->getName(), "*Untitled  -  Zellbox 1.0.11");
}

TEST_F (MainWindowFixture, ConfirmDiscardRunsOnlyWhenTheWorkIsSafe)
{
    // The flags up to chooseFile set the project up, and answer is what the question returns: 1
    // for Yes, 2 for No, 0 for Cancel. The last four are expected: whether the action ran, the
    // question came up, a problem was told, and the project counts as saved.
    struct Case
    {
        const char* name;
        bool dirty, titled, failingSave, chooseFile;
        int answer;
        bool runs, asks, problem, savedAfter;
    };

    // The action runs for a clean project, after No, and after a Yes whose save succeeded. No
    // leaves the project unsaved. A cancelled Save As and a failing save both hold the action
    // back, but only the failing save is told as a problem.
    const Case cases[] = {
        {"clean", false, true, false, false, 0, true, false, false, true},
        {"Yes saves, then runs", true, true, false, false, 1, true, true, false, true},
        {"Yes when untitled saves as", true, false, false, true, 1, true, true, false, true},
        {"Yes when untitled, Save As cancelled", true, false, false, false, 1, false, true, false, false},
        {"No runs unsaved", true, true, false, false, 2, true, true, false, false},
        {"Cancel", true, true, false, false, 0, false, true, false, false},
        {"a failing save", true, true, true, false, 1, false, true, true, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        manager().newProject();
        settle();

        // Saving comes before touch(), so a titled case has a file of its own and is then changed
        // on top of it. The case name becomes the file name, without its commas.
        if (c.titled)
            saveAs (juce::String (c.name).replace (",", ""));

        if (c.dirty)
            touch();

        // An XML name can neither begin with a digit nor hold spaces, so the edit can no longer be
        // written. This has to follow saveAs(), which must still succeed.
        if (c.failingSave)
            edit().state.setProperty ("1 not an XML name", 1, nullptr);

        // An empty File stands for a chooser that was cancelled.
        dialogs->fileToSave = c.chooseFile ? root.getChildFile ("chosen.zellbox") : juce::File();
        questions->answer = c.answer;
        // Reset after the setup, so that only what confirmDiscardThen() asks and reports is
        // counted.
        questions->asked = 0;
        questions->problems.clear();

        bool ran = false;
        window->confirmDiscardThen ([&] { ran = true; });

        // Checked without running the message loop: the answer, the save and the action all have
        // to be done when the call returns.
        EXPECT_EQ (ran, c.runs);
        EXPECT_EQ (questions->asked, c.asks ? 1 : 0);
        EXPECT_EQ (questions->problems.size(), c.problem ? 1 : 0) << questions->problems.joinIntoString ("\n");
        EXPECT_EQ (!manager().isUnsaved(), c.savedAfter);

        if (c.problem && !questions->problems.isEmpty())
            EXPECT_TRUE (questions->problems[0].contains ("XML does not allow"));
    }
}

TEST_F (MainWindowFixture, AnOpenedProjectStaysCleanAfterThePanelsBind)
{
    // Binding applies this setting to the edit that was just opened, and that must not count as a
    // change by the user.
    zell::settings::setBool ("clickOn", true);
    const auto file = makeProject ("Bound", {});
    // Moves the panels to another edit, so that opening the file has to bind them afresh.
    manager().newProject();
    settle();

    ASSERT_TRUE (manager().openProject (file).wasOk());
    settle();
    EXPECT_FALSE (manager().isUnsaved());
    EXPECT_EQ (window->getName(), "Bound  -  Zellbox 1.0.11");
    EXPECT_TRUE (edit().getTransport().isClickEnabled());
    EXPECT_TRUE (edit().getAutomationRecordManager().isReadingAutomation());
}

TEST_F (MainWindowFixture, TheRecorderWorksOnTheBoundEditAndRecordReachesIt)
{
    auto& recorder = window->getRecorder();
    EXPECT_EQ (recorder.getEdit(), &edit());
    EXPECT_TRUE (static_cast<bool> (recorder.onRecordingProcessed));

    // The headless engine has no input device: Record is refused with the recorder's alert.
    juce::StringArray refusals;
    recorder.showWarning = [&refusals] (const juce::String& title, const juce::String&) { refusals.add (title); };
    edit().insertNewAudioTrack ({});
    // Goes through the transport bar's hook, so it also shows that the window has connected the
    // bar to the recorder.
    window->getDockingRoot().getTransportBar().onRecord();
    EXPECT_EQ (refusals, juce::StringArray ("Cannot record"));
    EXPECT_FALSE (edit().getTransport().isRecording());

    // The transport bar's recording options are the recorder's.
    auto& bar = window->getDockingRoot().getTransportBar();
    bar.onMidiRecordReplace (true);
    EXPECT_TRUE (recorder.isMidiRecordReplace());
    EXPECT_TRUE (bar.isMidiRecordReplace());
    // Compared with the value read before the toggle, so the test does not depend on which way the
    // option starts.
    const auto following = bar.isKeyboardFollowingSelection();
    bar.onToggleKeyboardFollowsSelection();
    EXPECT_NE (recorder.isKeyboardFollowingSelection(), following);
    bar.onMonitorAllInputs (true);
    EXPECT_TRUE (recorder.isMonitoringAllInputs());

    // A new project replaces the edit, and a recorder left on the former one would record into a
    // project that is no longer open.
    manager().newProject();
    settle();
    EXPECT_EQ (recorder.getEdit(), &edit());

    // Empties the stored record and keyboard options, so that the values set here do not reach a
    // window made later.
    for (const auto* key : {"midiRecordReplace", "keyboardFollowsSelection"})
        zell::settings::setString (key, {});
}

TEST_F (MainWindowFixture, CountInGoesToTheEngineOnEveryBind)
{
    struct Case
    {
        bool click;
        double bars;
        int expected;
    };

    for (const auto& c : {Case{true, 1.9, 1}, Case{true, 0.5, 0}, Case{true, 3.0, 2}, Case{false, 3.0, 0}})
    {
        SCOPED_TRACE (juce::String (c.bars) + (c.click ? " with the click" : " without the click"));
        // Both settings are written before newProject(), because binding the new edit is what
        // carries them to the engine and the transport.
        zell::settings::setBool ("clickOn", c.click);
        zell::settings::setDouble ("countInBars", c.bars);
        // Starts the engine on a mode that is not the expected one: 0 where 2 is expected,
        // otherwise 2. A bind that forgot the count-in would leave that mode standing and fail.
        engine.setCountInMode (c.expected == 2 ? 0 : 2);
        manager().newProject();
        settle();
        EXPECT_EQ (engine.getCountInMode(), c.expected);
        EXPECT_EQ (edit().getTransport().isClickEnabled(), c.click);
    }
}

TEST_F (MainWindowFixture, TheTimelineViewTravelsWithTheProject)
{
    auto& timeline = window->getDockingRoot().getTimeline();

    // Rows enough to scroll.
    for (int i = 0; i < 12; ++i)
        edit().insertNewAudioTrack ({nullptr, edit().getAudioTracks().getLast()});

    timeline.rebuildComponents();
    // The values are pixels per second, horizontal scroll, track height and vertical scroll, in
    // that order.
    timeline.setView (250.0, 12.5, 120, 30.0);
    const auto file = saveAs ("View");

    // A project that keeps no zoom leaves the zoom as it was.
    manager().newProject();
    settle();
    EXPECT_EQ (timeline.getPixelsPerSecond(), 250.0);
    // Unlike the zoom, the scroll position does not stay at 12.5 but goes to the start position of
    // a new project.
    EXPECT_EQ (timeline.getScrollX(), -10.0);
    // All four values differ from the saved ones, so what is read after opening can only have come
    // from the file.
    timeline.setView (100.0, 0.0, 100, 0.0);

    ASSERT_TRUE (manager().openProject (file).wasOk());
    // Read without settle(): the stored view has to be in place when openProject() returns.
    EXPECT_EQ (timeline.getPixelsPerSecond(), 250.0);
    EXPECT_EQ (timeline.getScrollX(), 12.5);
    EXPECT_EQ (timeline.getDefaultTrackHeight(), 120);
    EXPECT_EQ (timeline.getScrollY(), 30.0);

    // A hand-edited project gets a view the panel can show.
    edit().state.setProperty (TimelinePanel::zoomKey, 1.0e9, nullptr);
    edit().state.setProperty (TimelinePanel::trackHeightKey, 2, nullptr);
    edit().state.setProperty (TimelinePanel::scrollXKey, -5.0, nullptr);
    // Setting the same edit again makes the panel read the changed properties. The zoom is held to
    // at most 1000 and the track height to at least 40, so 1.0e9 becomes 1000.0 and 2 becomes 40.
    timeline.setEdit (&edit());
    EXPECT_EQ (timeline.getPixelsPerSecond(), 1000.0);
    EXPECT_EQ (timeline.getDefaultTrackHeight(), 40);
    EXPECT_EQ (timeline.getScrollX(), -5.0); // as stored
}

// A with a sketch, then B without: B never gets A's song, and a fresh song waits for B.
TEST_F (MainWindowFixture, ASketchIsWrittenOnlyIntoTheProjectItBelongsTo)
{
    const auto songA = TestSketchPanel::songJson ("A", {});
    const auto fileA = makeProject ("A", songA);
    const auto fileB = makeProject ("B", {});

    TestSketchPanel panel;
    // The window keeps a pointer to the panel on this stack, so it is set back to null before the
    // test returns.
    window->setRiffmillSketchPanel (&panel);

    ASSERT_TRUE (manager().openProject (fileA).wasOk());
    EXPECT_EQ (panel.shown, songA);
    EXPECT_TRUE (window->sketchBelongsToEdit());

    ASSERT_TRUE (manager().openProject (fileB).wasOk());
    // B holds no sketch, so the panel is asked for a fresh song, and that song does not belong to
    // B yet.
    EXPECT_EQ (panel.freshSongs, 1);
    EXPECT_FALSE (window->sketchBelongsToEdit());

    panel.shown = songA; // the song on screen is still A's until the user changes it
    touch();
    // Asks for the sketch to be stored while it belongs to another project; the file saved
    // afterwards must still hold none.
    window->storeSketchInEdit();
    bool written = false;
    manager().saveProject ([&] (bool ok) { written = ok; });
    ASSERT_TRUE (written);
    EXPECT_EQ (sketchInFile (fileB), "<none>");
    EXPECT_EQ (panel.sketchSaves, 1);

    window->setRiffmillSketchPanel (nullptr);
}

TEST_F (MainWindowFixture, TheStartUpProjectAdoptsTheSongOnScreenAndNewStartsFresh)
{
    TestSketchPanel panel;
    panel.shown = TestSketchPanel::songJson ("on screen", {});
    window->setRiffmillSketchPanel (&panel);

    // The project made at start-up takes over the song that is already on screen, unlike an opened
    // project without a sketch, so storing writes it into the edit.
    EXPECT_TRUE (window->sketchBelongsToEdit());
    window->storeSketchInEdit();
    EXPECT_EQ (edit().state.getProperty (mainwindow::sketchKey).toString(), panel.shown);

    // The request alone changes nothing on the panel; it is met when the next project is bound.
    window->requestFreshSketch();
    manager().newProject();
    EXPECT_EQ (panel.freshSongs, 1);
    window->setRiffmillSketchPanel (nullptr);

    // With no panel to take the fresh song, the request has to outlast the new project instead of
    // being dropped.
    window->requestFreshSketch();
    manager().newProject();
    EXPECT_TRUE (window->isFreshSketchPending());
}

TEST_F (MainWindowFixture, ASketchPendingForRiffmillIsKeptUnchangedOnSave)
{
    const auto song = TestSketchPanel::songJson ("kept", {});
    const auto file = makeProject ("Pending", song);
    manager().newProject();
    settle();

    ASSERT_TRUE (manager().openProject (file).wasOk());
    // No panel is set, so the project's song waits in the window as text. The save below has to
    // take it from there, as no panel could supply it.
    EXPECT_EQ (window->getPendingSketchJson(), song);

    touch();
    bool written = false;
    manager().saveProject ([&] (bool ok) { written = ok; });
    ASSERT_TRUE (written);
    EXPECT_EQ (sketchInFile (file), song);
}

namespace
{
/** The file's inode: a copy written again is a new file. */
ino_t inodeOf (const juce::File& file)
{
    struct stat info = {};
    // A failing stat gives 0, so the number means something only for a file known to exist.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
}

// Reads the sketch text back into a song and returns the recording's name at the index, counted
// from 0. EXPECT is used because gtest's ASSERT works only in functions that return void.
juce::String featureAudioOf (const juce::String& sketchJson, int index)
{
    riffmill::Song song;
    EXPECT_TRUE (riffmill::songFromVar (riffmill::parseSongJsonText (sketchJson), song));
    return song.features[index].audio;
}
} // namespace

// Saving copies the song's recordings beside the project, once, and again when one changes; an absolute path is
// never copied. Opening copies them back, a different file of the same name staying where it is; a name that
// climbs out writes nothing. A copy that fails does not stop the save but is told of.
TEST_F (MainWindowFixture, FeatureRecordingsTravelWithTheProject)
{
    const auto dataAudio = zell::dataFolder().getChildFile ("Feature Audio");
    // Saving looks for the recordings in this folder, so the test first makes sure that it is the
    // one it writes to.
    ASSERT_EQ (riffmill::featureAudioFolderText(), dataAudio.getFullPathName());
    ASSERT_TRUE (dataAudio.createDirectory());
    const auto guitar = dataAudio.getChildFile ("Guitar.wav"), keys = dataAudio.getChildFile ("Keys.wav");
    ASSERT_TRUE (guitar.replaceWithText ("guitar take one"));
    ASSERT_TRUE (keys.replaceWithText ("keys"));
    // The file exists and is named by its absolute path, so its absence beside the project shows
    // that the path was refused, not that there was nothing to copy.
    const auto secret = root.getChildFile ("secret.wav");
    ASSERT_TRUE (secret.replaceWithText ("not for sharing"));

    riffmill::Song song;
    song.features[0].audio = "Guitar.wav";
    song.features[1].audio = "Keys.wav";
    song.features[2].audio = secret.getFullPathName();
    TestSketchPanel panel;
    panel.shown = juce::JSON::toString (riffmill::songToVar (song), true);
    window->setRiffmillSketchPanel (&panel);

    const auto file = saveAs ("Features");
    const auto songAudio = file.getSiblingFile ("Feature Audio");
    EXPECT_TRUE (projecttest::ProjectManagerFixture::cmpEqual (guitar, songAudio.getChildFile ("Guitar.wav")));
    EXPECT_TRUE (projecttest::ProjectManagerFixture::cmpEqual (keys, songAudio.getChildFile ("Keys.wav")));
    EXPECT_FALSE (songAudio.getChildFile ("secret.wav").exists());

    // The project is changed first so that there is something to save. The flag is read right
    // after the call, so a callback that comes later counts as a failed save.
    const auto save = [&]
    {
        touch();
        bool written = false;
        manager().saveProject ([&] (bool ok) { written = ok; });
        return written;
    };

    const auto firstCopy = inodeOf (songAudio.getChildFile ("Guitar.wav"));
    ASSERT_TRUE (save());
    EXPECT_EQ (inodeOf (songAudio.getChildFile ("Guitar.wav")), firstCopy) << "copied again";

    ASSERT_TRUE (guitar.replaceWithText ("guitar take two")); // the same size
    ASSERT_TRUE (save());
    EXPECT_TRUE (projecttest::ProjectManagerFixture::cmpEqual (guitar, songAudio.getChildFile ("Guitar.wav")));

    // Nothing can be written beside the project: the save ends, a toast names what is missing there.
    ASSERT_TRUE (songAudio.deleteRecursively());
    // A plain file under the folder's name keeps the folder from being made, so both copies fail
    // while the project file itself can still be written.
    ASSERT_TRUE (songAudio.replaceWithText ("in the way"));
    // Removes toasts of earlier steps, so that the list read below belongs to this save.
    zell::Toast::deleteAllLiveToasts();
    ASSERT_TRUE (save());
    juce::StringArray toasts;
    for (auto* toast : zell::Toast::liveToasts())
        toasts.add (toast->getText());
    // secret.wav is not in the message: a path that was refused is not a copy that failed.
    EXPECT_TRUE (toasts.contains (
        "These Feature Track recordings couldn't be copied beside the project: Guitar.wav, Keys.wav."))
        << toasts.joinIntoString ("\n");
    // With the obstacle gone the next save brings both copies back, and the opening further down
    // relies on them.
    ASSERT_TRUE (songAudio.deleteFile());
    ASSERT_TRUE (save());

    // Opened where the data folder lacks them, the recordings come back; a different Guitar.wav already there
    // stays, and the project's comes in beside it under the name the shown song then uses.
    ASSERT_TRUE (songAudio.getChildFile ("../../x.wav").replaceWithText ("climbs"));
    // This is where "../../x.wav" would land if taken from the data folder's audio folder. It is
    // deleted first, so finding it at the end could only mean that opening the project wrote it.
    const auto outside = dataAudio.getParentDirectory().getParentDirectory().getChildFile ("x.wav");
    outside.deleteFile();
    song.features[3].audio = "../../x.wav";
    panel.shown = juce::JSON::toString (riffmill::songToVar (song), true);
    ASSERT_TRUE (save());
    // Sets up both ways back: Keys.wav is missing and returns under its own name, while Guitar.wav
    // now holds other bytes and must not be overwritten.
    ASSERT_TRUE (keys.deleteFile());
    ASSERT_TRUE (guitar.replaceWithText ("someone else's guitar"));

    manager().newProject();
    settle();
    ASSERT_TRUE (manager().openProject (file).wasOk());
    EXPECT_EQ (keys.loadFileAsString(), "keys");
    EXPECT_EQ (guitar.loadFileAsString(), "someone else's guitar");
    EXPECT_EQ (dataAudio.getChildFile ("Guitar (2).wav").loadFileAsString(), "guitar take two");
    // The song has to name the numbered copy, otherwise it would play the other recording that
    // kept the name Guitar.wav.
    EXPECT_EQ (featureAudioOf (panel.shown, 0), "Guitar (2).wav");
    EXPECT_EQ (featureAudioOf (panel.shown, 1), "Keys.wav");
    EXPECT_FALSE (outside.exists());
    window->setRiffmillSketchPanel (nullptr);
}

TEST_F (MainWindowFixture, FilesFromOutsideWaitForAModalWindowThenOpen)
{
    CollectingLogger log;
    const auto project = makeProject ("Handed", {});
    const auto take = root.getChildFile ("take.wav");
    juce::String sox;
    // Writes one second of a 440 Hz sine, mono at 48 kHz. A real audio file is needed because the
    // take has to become a clip, so sox must be installed where the test runs.
    ASSERT_EQ (engine::test::runProgram ({"sox", "-n", "-r", "48000", "-c", "1", take.getFullPathName(), "synth", "1",
                                          "sine", "440"},
                                         sox),
               0)
        << sox;
    manager().newProject();
    settle();

    juce::Component modal;
    // This call does not block, so the message loop below can run while the component is modal.
    modal.enterModalState (false);
    window->openFilesFromOutside ({project.getFullPathName(), take.getFullPathName(), root.getFullPathName()}, 0);
    // The wait runs the message loop, so that a posted or timed attempt to open the files gets its
    // chance while the modal component is still up.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (700);
    EXPECT_EQ (manager().getProjectFile(), juce::File()) << "opened under a modal window";

    modal.exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (700);
    EXPECT_EQ (manager().getProjectFile(), project);
    EXPECT_EQ (window->getName(), "Handed  -  Zellbox 1.0.11");
    // The take lands on the timeline, the folder handed with it is left out.
    juce::StringArray clips;

    for (auto* track : edit().getAudioTracks())
        for (auto* clip : track->getClips())
            clips.add (clip->getName());

    EXPECT_EQ (clips, juce::StringArray ("take")) << log.lines.joinIntoString ("\n");
}

TEST_F (MainWindowFixture, AHandedOverProjectThatCannotOpenSaysWhy)
{
    const auto broken = root.getChildFile ("broken.zellbox");
    ASSERT_TRUE (broken.replaceWithText ("not a project"));

    window->openFilesFromOutside ({broken.getFullPathName()}, 0);
    // Nothing modal is open here, so the files are taken at once and the problem must have been
    // told when the call returns.
    ASSERT_EQ (questions->problems.size(), 1);
    EXPECT_TRUE (questions->problems[0].startsWith ("The project could not be opened: ")) << questions->problems[0];
    EXPECT_EQ (manager().getProjectFile(), juce::File());
}

// The panic on three tracks: sustain off, then all sound off, on every channel, then the controller values at the
// playhead on the tracks that play MIDI; the held notes clear.
TEST_F (MainWindowFixture, AllNotesOffSilencesEveryTrackAndChannel)
{
    juce::Array<engine::AudioTrack*> tracks;

    for (int i = 0; i < 3; ++i)
    {
        auto track = edit().insertNewAudioTrack ({nullptr, edit().getAudioTracks().getLast()});
        // A synthesizer at the head of the plugin list makes each of the three a track that plays
        // MIDI.
        track->pluginList.insertPlugin (
            edit().getPluginCache().createNewPlugin (engine::FourOscPlugin::xmlTypeName, {}), 0);
        tracks.add (track.get());
    }

    // Empties what the setup may have queued, so that only the messages of the panic are found
    // below.
    for (auto* track : edit().getAudioTracks())
        track->getLiveMidiFifo().clear();

    // A chord held in Momentary mode: the panic lets every key go, which clears the chord once.
    auto& chordInput = window->getChordInput();
    chordInput.releaseClears.store (true);
    int cleared = 0;
    chordInput.onChordCleared = [&cleared] { ++cleared; };

    for (const auto note : {60, 64, 67})
        chordInput.heldNotes[(size_t)note].store (1);

    // The keys were set by hand, so the update is run by hand as well; the input has then taken in
    // the chord before the panic lets it go.
    chordInput.handleAsyncUpdate();
    window->allNotesOff();
    EXPECT_EQ (chordInput.heldNotes[60].load(), 0);

    // The cleared chord is reported by way of the message loop, so this waits up to 100 rounds and
    // stops at the first report.
    for (int i = 0; i < 100 && cleared == 0; ++i)
        settle();

    EXPECT_EQ (cleared, 1);
    // The hook refers to a local counter, so it is taken off before the counter goes out of scope.
    chordInput.onChordCleared = nullptr;

    // That makes 33 messages a track: sustain off (64) and all sound off (120) on each of the 16
    // channels, then one all notes off (123) on channel 1. Whole lists are compared, so the order
    // counts too.
    juce::StringArray expected;
    for (int channel = 1; channel <= 16; ++channel)
        expected.addArray ({juce::String (channel) + ":64=0", juce::String (channel) + ":120=0"});
    expected.add ("1:123=0");

    for (auto* track : tracks)
    {
        SCOPED_TRACE (track->getName());
        engine::MidiMessageArray messages;
        track->getLiveMidiFifo().drainInto (messages, 0.0);
        juce::StringArray found;

        for (const auto& event : messages)
        {
            found.add (juce::String (event.getChannel()) + ":" + juce::String (event.getControllerNumber()) + "=" +
                       juce::String (event.getControllerValue()));
        }

        EXPECT_EQ (found, expected);
    }
}

TEST_F (MainWindowFixture, TheStoredViewSettingsApplyAtStart)
{
    const auto keys = {"gridSnap", "gridDivision", "gridAutomation", "showTempoTrack", "showMixer"};
    zell::settings::setBool ("gridSnap", true);
    zell::settings::setDouble ("gridDivision", 8.0);
    zell::settings::setBool ("gridAutomation", true);
    zell::settings::setBool ("showTempoTrack", true);
    zell::settings::setBool ("showMixer", false);
    // The stored view is applied when a window is made, so the settings have to be written before
    // this one is built.
    makeWindow();

    // The new window has read the settings by now. Emptying them here keeps them from later
    // windows and leaves the checks below to what was taken over at the start.
    for (const auto* key : keys)
        zell::settings::setString (key, {});

    auto& timeline = window->getDockingRoot().getTimeline();
    EXPECT_TRUE (timeline.isSnapToGrid());
    // The stored 8.0 is not taken over as it stands; the timeline ends up with a division of 4.0.
    EXPECT_EQ (timeline.getGridDivision(), 4.0);
    EXPECT_TRUE (timeline.isAutomationMode());
    EXPECT_TRUE (timeline.isTempoTrackShown());
    // No setting was stored for the key track, so showing the tempo track must not bring it up as
    // well.
    EXPECT_FALSE (timeline.isKeyTrackShown());
    // The buttons have to agree with the timeline, or the first click on one would seem to do
    // nothing.
    EXPECT_TRUE (window->getDockingRoot().getTransportBar().snapButton.getToggleState());
    EXPECT_TRUE (window->getDockingRoot().getTransportBar().automationButton.getToggleState());
    EXPECT_FALSE (window->getDockingRoot().mixerShown);
}
