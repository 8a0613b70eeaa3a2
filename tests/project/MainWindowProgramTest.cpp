#include "../app/ProgramOnDisplay.h"

using namespace programtest;

// A first start fills the screen; the bounds the user left come back at the next start, not maximised.
TEST (MainWindowProgram, FirstStartIsMaximisedAndTheNextKeepsTheStoredBounds)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto log = screen.home.getChildFile ("first.log");

    {
        Program first (screen, {}, log);
        ASSERT_TRUE (waitFor ([&] { return screen.mainWindow().isNotEmpty(); }, 20000)) << log.loadFileAsString();
        const auto id = screen.mainWindow();
        ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000))
            << screen.x ({"xwininfo", "-wm", "-id", id});
        EXPECT_GE (windowInfo (screen, id).width, 1500);
        EXPECT_EQ (screen.x ({"xprop", "-id", id, "WM_NAME"}).fromFirstOccurrenceOf ("= ", false, false).trim(),
                   "\"Untitled  -  Zellbox " + juce::String (ZELLBOX_VERSION) + "\"");

        // Leave the window smaller and elsewhere, then close it as the user would.
        // A double click on openbox's title bar gives the window its size from before.
        screen.x ({"xdotool", "mousemove", "800", "8", "click", "--repeat", "2", "--delay", "80", "1"});
        ASSERT_TRUE (waitFor ([&] { return !windowInfo (screen, id).maximised; }, 5000));
        screen.x ({"xdotool", "windowsize", id, "1100", "700"});
        screen.x ({"xdotool", "windowmove", id, "150", "120"});
        ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).width == 1100; }, 5000));
        screen.x ({"xdotool", "key", "--window", id, "alt+F4"});
        ASSERT_TRUE (first.process.waitForProcessToFinish (20000))
            << "the window did not close; windows: "
            << screen.x ({"xdotool", "search", "--onlyvisible", "--name", ".", "getwindowname", "%@"}).replace ("\n", " | ")
            << "\n"
            << log.loadFileAsString();
    }

    const auto settings =
        screen.home.getChildFile (".config").findChildFiles (juce::File::findFiles, true, "Zellbox.settings");
    ASSERT_EQ (settings.size(), 1);
    EXPECT_TRUE (settings[0].loadFileAsString().contains ("win_main")) << settings[0].loadFileAsString();

    Program second (screen, {}, screen.home.getChildFile ("second.log"));
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow().isNotEmpty(); }, 20000));
    const auto id = screen.mainWindow();
    juce::Thread::sleep (500);
    const auto info = windowInfo (screen, id);
    EXPECT_FALSE (info.maximised);
    // The framework's own round trip of the state may move the size by the window manager's frame.
    EXPECT_NEAR (info.width, 1100, 30);
    EXPECT_NEAR (info.height, 700, 30);

    // Transport bar across the top under the menu bar, the timeline under it, the mixer along the bottom.
    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("zellbox-main-window.png"); // kept for a look after the run
    double transportShare = 0, timelineShare = 0, mixerShare = 0, timelineOnTop = 1;
    const auto layoutShows = [&]
    {
        screen.x ({"import", "-window", "root", shot.getFullPathName()});
        const auto image = juce::ImageFileFormat::loadFrom (shot);

        if (!image.isValid())
            return false;

        const auto band = [&] (float left, float top, float right, float bottom)
        {
            return juce::Rectangle<float> (left, top, right - left, bottom - top)
                .transformedBy (juce::AffineTransform::scale ((float)info.width, (float)info.height)
                                    .translated ((float)info.x, (float)info.y))
                .toNearestInt();
        };
        // The bar's own fill shows between its buttons and fields; none of the band is timeline.
        transportShare = shareNear (image, band (0.0f, 0.05f, 1.0f, 0.09f), juce::Colour (0xff2b2f38));
        timelineOnTop = shareNear (image, band (0.0f, 0.05f, 1.0f, 0.09f), juce::Colour (0xff1c2a23));
        timelineShare = shareNear (image, band (0.0f, 0.2f, 1.0f, 0.5f), juce::Colour (0xff1c2a23));
        mixerShare = shareNear (image, band (0.0f, 0.8f, 0.85f, 0.97f), juce::Colour (0xff15171c));
        return transportShare > 0.15 && timelineOnTop < 0.02 && timelineShare > 0.9 && mixerShare > 0.9;
    };
    EXPECT_TRUE (waitFor (layoutShows, 10000))
        << "transport bar " << transportShare << " (timeline there " << timelineOnTop << "), timeline "
        << timelineShare << ", mixer " << mixerShare;
}

// The window manager places and maximises a first start while the framework still reads the window's area; the
// content must come to fill the maximised window every time, not keep the size it had on the way.
TEST (MainWindowProgram, EveryFirstStartFillsTheMaximisedWindowWithItsContent)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto shot = screen.home.getChildFile ("first-start.png");

    for (int start = 0; start < 5; ++start)
    {
        SCOPED_TRACE (start);
        screen.home.getChildFile (".config").deleteRecursively(); // no stored bounds: a first start
        const auto log = screen.home.getChildFile ("start.log");
        Program program (screen, {}, log);
        ASSERT_TRUE (waitFor ([&] { return screen.mainWindow().isNotEmpty(); }, 20000)) << log.loadFileAsString();
        const auto id = screen.mainWindow();
        ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000));

        // The timeline reaches the window's right edge and the mixer its bottom.
        double right = 0, bottom = 0;
        const auto filled = [&]
        {
            const auto info = windowInfo (screen, id);
            screen.x ({"import", "-window", "root", shot.getFullPathName()});
            const auto image = juce::ImageFileFormat::loadFrom (shot);

            if (!image.isValid())
                return false;

            right = shareNear (image, {info.x + info.width - 60, info.y + info.height / 4, 40, info.height / 4},
                               juce::Colour (0xff1c2a23));
            bottom = shareNear (image, {info.x + info.width / 4, info.y + info.height - 60, info.width / 2, 40},
                                juce::Colour (0xff15171c));
            return right > 0.9 && bottom > 0.9;
        };
        EXPECT_TRUE (waitFor (filled, 5000)) << "timeline at the right " << right << ", mixer at the bottom " << bottom;
    }
}

// A second start hands its files over and ends; the first opens the project, then gives the timeline the take.
TEST (MainWindowProgram, HandedOverFilesOpenTheProjectThenDropTheMedia)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto files = screen.home.getChildFile ("files");
    ASSERT_TRUE (files.getChildFile ("a folder").createDirectory());
    const auto project = files.getChildFile ("other.zellbox"), take = files.getChildFile ("take.wav");
    ASSERT_TRUE (
        project.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\"/>\n"));
    run ({"sox", "-n", "-r", "48000", "-c", "1", take.getFullPathName(), "synth", "1", "sine", "440"});
    ASSERT_TRUE (take.existsAsFile());

    const auto firstLog = screen.home.getChildFile ("first.log");
    Program first (screen, {}, firstLog);
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow().isNotEmpty(); }, 20000)) << firstLog.loadFileAsString();

    {
        Program second (screen,
                        {project.getFullPathName(), take.getFullPathName(),
                         files.getChildFile ("missing.wav").getFullPathName(),
                         files.getChildFile ("a folder").getFullPathName()},
                        screen.home.getChildFile ("second.log"));
        ASSERT_TRUE (second.process.waitForProcessToFinish (20000)) << "the second start did not hand over";
        EXPECT_EQ (second.process.getExitCode(), 0u);
    }

    EXPECT_TRUE (waitFor ([&] { return screen.mainWindow ("^other  -  Zellbox [0-9.]+$").isNotEmpty(); }, 20000))
        << firstLog.loadFileAsString();
    const auto id = screen.mainWindow();
    EXPECT_EQ (screen.x ({"xprop", "-id", id, "WM_NAME"}).fromFirstOccurrenceOf ("= ", false, false).trim(),
               "\"other  -  Zellbox " + juce::String (ZELLBOX_VERSION) + "\"");

    // The timeline takes the take into the song folder; the missing file and the folder are left out.
    EXPECT_TRUE (waitFor ([&] { return files.getChildFile ("ImportedAudio/take.wav").existsAsFile(); }, 10000))
        << firstLog.loadFileAsString();
    EXPECT_EQ (files.getChildFile ("ImportedAudio").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE (first.process.isRunning());
}

// Files handed over while the recovery question is up wait for it; Escape answers it and they open.
TEST (MainWindowProgram, PathsSentWhileTheRecoveryQuestionIsOpenOpenAfterEscape)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto edit = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\"/>\n");
    const auto recovery = screen.home.getChildFile (".config/Zellbox/recovery.zellbox");
    ASSERT_TRUE (recovery.create());
    ASSERT_TRUE (recovery.replaceWithText (edit));
    const auto project = screen.home.getChildFile ("files/other.zellbox");
    ASSERT_TRUE (project.create());
    ASSERT_TRUE (project.replaceWithText (edit));

    const auto firstLog = screen.home.getChildFile ("first.log");
    Program first (screen, {}, firstLog);
    juce::String question;
    ASSERT_TRUE (
        waitFor ([&] { return (question = screen.mainWindow ("^Recover unsaved work$")).isNotEmpty(); }, 20000))
        << firstLog.loadFileAsString();

    {
        Program second (screen, {project.getFullPathName()}, screen.home.getChildFile ("second.log"));
        ASSERT_TRUE (second.process.waitForProcessToFinish (20000)) << "the second start did not hand over";
    }

    // Nothing opens while the question waits for its answer.
    juce::Thread::sleep (1200);
    EXPECT_TRUE (screen.mainWindow ("^Untitled  -  Zellbox [0-9.]+$").isNotEmpty());

    // On a loaded machine a key can reach the question before it takes keys: it is pressed again while it stays.
    for (int press = 0; press < 3 && screen.mainWindow ("^Recover unsaved work$").isNotEmpty(); ++press)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", question});
        screen.x ({"xdotool", "key", "--window", question, "Escape"});
        waitFor ([&] { return screen.mainWindow ("^Recover unsaved work$").isEmpty(); }, 5000);
    }

    EXPECT_TRUE (waitFor ([&] { return screen.mainWindow ("^other  -  Zellbox [0-9.]+$").isNotEmpty(); }, 10000))
        << firstLog.loadFileAsString();
    EXPECT_TRUE (screen.mainWindow ("^Recover unsaved work$").isEmpty());
}

// The File menu, driven by the mouse and keys, opens the example song beside the program through the user's copy;
// the second time it asks first.
TEST (MainWindowProgram, TheFileMenuOpensTheExampleSongThroughTheUsersCopy)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {}, log);
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow().isNotEmpty(); }, 20000)) << log.loadFileAsString();
    const auto id = screen.mainWindow();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000));
    const auto info = windowInfo (screen, id);
    const auto shot = juce::File ("~/file-menu-example.png"); // kept with ZELLBOX_KEEP_TEST_HOME for a look

    // Open Recent is passed over while it is empty.
    const auto openExampleFromTheMenu = [&] (bool recentListed)
    {
        screen.x ({"xdotool", "mousemove", juce::String (info.x + 25), juce::String (info.y + 12), "click", "1"});
        juce::Thread::sleep (400);
        juce::StringArray keys{"xdotool", "key", "Down", "Down", "Down", "Right"};

        if (recentListed)
            keys.insert (2, "Down");

        screen.x (keys);
        juce::Thread::sleep (400);
    };

    openExampleFromTheMenu (false);
    screen.x ({"import", "-window", "root", shot.getFullPathName()});
    const auto image = juce::ImageFileFormat::loadFrom (shot);
    ASSERT_TRUE (image.isValid());
    // The sub-menu's one entry, highlighted beside the File menu's own highlighted "Open example song".
    EXPECT_GT (shareNear (image, {info.x + 250, info.y + 100, 100, 12}, juce::Colour (0xff1abc9c)), 0.8);
    screen.x ({"xdotool", "key", "Return"});

    const auto copy = screen.home.getChildFile ("Zellbox Examples/Night Drive/Night Drive.zellbox");
    EXPECT_TRUE (waitFor ([&] { return screen.mainWindow ("^Night Drive  -  Zellbox [0-9.]+$").isNotEmpty(); }, 10000))
        << log.loadFileAsString();
    EXPECT_TRUE (copy.existsAsFile());

    openExampleFromTheMenu (true); // the copy is on the recent list now
    screen.x ({"xdotool", "key", "Return"});
    juce::String question;
    ASSERT_TRUE (
        waitFor ([&] { return (question = screen.mainWindow ("^Example song: Night Drive$")).isNotEmpty(); }, 10000))
        << log.loadFileAsString();
    // As with the recovery question, a key that came before the question took keys is pressed again.
    for (int press = 0; press < 3 && screen.mainWindow ("^Example song: Night Drive$").isNotEmpty(); ++press)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", question});
        screen.x ({"xdotool", "key", "--window", question, "Escape"});
        waitFor ([&] { return screen.mainWindow ("^Example song: Night Drive$").isEmpty(); }, 5000);
    }

    EXPECT_TRUE (screen.mainWindow ("^Example song: Night Drive$").isEmpty());
    EXPECT_TRUE (screen.mainWindow ("^Night Drive  -  Zellbox [0-9.]+$").isNotEmpty());
}
