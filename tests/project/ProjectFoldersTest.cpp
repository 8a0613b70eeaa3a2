/*
 * Checks how a chosen save name becomes a project file in a song folder, how numbered copy names
 * are formed, and how the folder above the song folder is kept in the settings. The second test
 * makes real folders under the home directory, and its steps build on the value stored first.
 */
#include "app/Settings.h"
#include "platform/UserFolders.h"
#include "project/ProjectFolders.h"

#include <gtest/gtest.h>

TEST (ProjectFolders, SaveAsChoicesNameTheirSongFolder)
{
    struct Case
    {
        const char* chosen;
        const char* projectFile;
    };

    // Just the last ending goes, so "v1.2 mix.zellbox" keeps its inner dot. A choice already
    // inside a song folder still gets a further folder of its own.
    const Case cases[] = {
        {"/m/Songs/Night Drive.mp3", "/m/Songs/Night Drive/Night Drive.zellbox"},
        {"/m/Songs/Night Drive", "/m/Songs/Night Drive/Night Drive.zellbox"},
        {"/m/Songs/Night Drive/Night Drive.zellbox", "/m/Songs/Night Drive/Night Drive/Night Drive.zellbox"},
        {"/m/Songs/v1.2 mix.zellbox", "/m/Songs/v1.2 mix/v1.2 mix.zellbox"},
        {"/m/Songs/night drive.ZELLBOX", "/m/Songs/night drive/night drive.zellbox"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        EXPECT_EQ (zell::projectFileForSaveAsChoice (juce::File (c.chosen)).getFullPathName(), c.projectFile);
    }

    // Number 1 leaves the name alone; 3 goes before the extension, or at the end without one.
    EXPECT_EQ (zell::copyCandidateName (juce::File ("/a/take.wav"), 1), "take.wav");
    EXPECT_EQ (zell::copyCandidateName (juce::File ("/a/take.wav"), 3), "take (3).wav");
    EXPECT_EQ (zell::copyCandidateName (juce::File ("/a/take"), 2), "take (2)");
}

TEST (ProjectFolders, TheLastProjectFolderIsTheOneHoldingTheSongFolder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto songs = home.getChildFile ("project-folders/Songs");
    // This also makes Songs; the project file itself is never written.
    songs.getChildFile ("Night Drive").createDirectory();

    zell::rememberProjectFolder (songs.getChildFile ("Night Drive/Night Drive.zellbox"));
    EXPECT_EQ (zell::settings::getString (zell::lastProjectDirKey, {}), songs.getFullPathName());
    EXPECT_EQ (zell::lastProjectFolder(), songs);

    // An empty file or a folder that is gone stores nothing; a stored folder that is gone falls back to Documents.
    zell::rememberProjectFolder (juce::File());
    zell::rememberProjectFolder (home.getChildFile ("project-folders/Gone/Song/Song.zellbox"));
    EXPECT_EQ (zell::settings::getString (zell::lastProjectDirKey, {}), songs.getFullPathName());

    // The setting still names Songs, which no longer exists, so the fallback is what answers next.
    songs.getParentDirectory().deleteRecursively();
    EXPECT_EQ (zell::lastProjectFolder(), zell::platform::UserFolders::system().documents());

    EXPECT_EQ (zell::defaultRecordingsFolder(),
               zell::platform::UserFolders::system().music().getChildFile ("Zellbox/Recordings"));
}
