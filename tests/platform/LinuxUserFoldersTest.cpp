/*
 * Checks how the home, settings, music and documents folders are worked out from environment
 * variables and the user-dirs.dirs file. The variables come from a map behind a lookup function,
 * so the process environment stays as it is. Files are real, but lie in a throwaway tree whose
 * "home" folder is passed as HOME. parseUserDir is tested on plain text first, then the whole path
 * from variables through the file to an existing folder.
 */
#include <gtest/gtest.h>

#include "platform/LinuxUserFolders.h"

#include <map>

using zell::platform::LinuxUserFolders;

namespace
{
class LinuxUserFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This only picks a free name; creating .config below makes root and home along with it.
        root = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                   .getNonexistentChildFile ("zellbox-userfolders", {}, false);
        home = root.getChildFile ("home");
        ASSERT_TRUE (home.getChildFile (".config").createDirectory());
    }

    void TearDown() override { root.deleteRecursively(); }

    // The lambda holds its own copy of the map, so the returned object stays usable after the
    // argument is gone. A name not in the map reads as an empty string.
    LinuxUserFolders foldersWith (std::map<std::string, juce::String> variables) const
    {
        return LinuxUserFolders (
            [variables] (const char* name)
            {
                const auto found = variables.find (name);
                return found == variables.end() ? juce::String() : found->second;
            });
    }

    void writeUserDirs (const juce::File& config, const juce::String& text) const
    {
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE (config.getChildFile ("user-dirs.dirs").replaceWithText (text));
    }

    juce::File root, home;
};
} // namespace

TEST_F (LinuxUserFoldersTest, ApplicationDataFollowsXdgConfigHomeOnlyWhenAbsolute)
{
    const auto elsewhere = root.getChildFile ("config-elsewhere");
    const auto homePath = home.getFullPathName();

    EXPECT_EQ (foldersWith ({{"HOME", homePath}}).applicationData(), home.getChildFile (".config"));
    EXPECT_EQ (foldersWith ({{"HOME", homePath}, {"XDG_CONFIG_HOME", elsewhere.getFullPathName()}}).applicationData(),
               elsewhere);
    // A value that does not start with a slash is ignored as if unset. That covers "~/cfg" below
    // as well, since the tilde is not expanded.
    EXPECT_EQ (foldersWith ({{"HOME", homePath}, {"XDG_CONFIG_HOME", "relative/config"}}).applicationData(),
               home.getChildFile (".config"));
    EXPECT_EQ (foldersWith ({{"HOME", homePath}, {"XDG_CONFIG_HOME", "~/cfg"}}).applicationData(),
               home.getChildFile (".config"));

    // Without HOME the password database names the home folder.
    const auto fromDatabase = foldersWith ({}).home();
    // The account running the tests can be any, so only the form of the path is checked.
    EXPECT_TRUE (fromDatabase.getFullPathName().startsWithChar ('/'));
}

TEST_F (LinuxUserFoldersTest, ParsesUserDirsLikeTheShell)
{
    struct Case
    {
        const char* name;
        juce::String text;
        juce::String expected; // relative to home when it does not start with "/", "" for none
    };

    // The texts are C++ literals, so the escaped quote case reads "$HOME/My \"Best\" Music" in the
    // file and must lose its backslashes. With two assignments, A then B, the result is B.
    const Case cases[] = {
        {"home-relative", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", "Musik"},
        {"absolute", "XDG_MUSIC_DIR=\"/srv/music\"\n", "/srv/music"},
        {"home itself", "XDG_MUSIC_DIR=\"$HOME/\"\n", "."},
        {"unquoted with blanks", "   XDG_MUSIC_DIR = $HOME/Tunes\n", "Tunes"},
        {"escaped quote", "XDG_MUSIC_DIR=\"$HOME/My \\\"Best\\\" Music\"\n", "My \"Best\" Music"},
        {"comment ignored", "# XDG_MUSIC_DIR=\"$HOME/Old\"\nXDG_MUSIC_DIR=\"$HOME/New\"\n", "New"},
        {"last assignment counts", "XDG_MUSIC_DIR=\"$HOME/A\"\nXDG_MUSIC_DIR=\"$HOME/B\"\n", "B"},
        {"longer key is another key", "XDG_MUSIC_DIRS=\"$HOME/Wrong\"\n", ""},
        {"missing key", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", ""},
        {"relative value", "XDG_MUSIC_DIR=\"Music\"\n", ""},
        {"CR LF lines", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\r\nXDG_MUSIC_DIR=\"$HOME/Music\"\r\n", "Music"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto parsed = LinuxUserFolders::parseUserDir (c.text, "XDG_MUSIC_DIR", home);
        // An empty expectation stands for no folder, whose path is empty, so home itself needs a
        // mark of its own, the dot.
        const auto expected = c.expected.isEmpty()              ? juce::File()
                              : c.expected == "."               ? home
                              : c.expected.startsWithChar ('/') ? juce::File (c.expected)
                                                                : home.getChildFile (c.expected);
        EXPECT_EQ (parsed.getFullPathName(), expected.getFullPathName());
    }
}

TEST_F (LinuxUserFoldersTest, MusicAndDocumentsFallBackToHomeUnlessTheNamedFolderExists)
{
    const auto config = root.getChildFile ("xdg");
    ASSERT_TRUE (config.createDirectory());
    // One object serves the whole test while the files change beneath it, so each call has to look
    // at the disk again.
    const auto folders =
        foldersWith ({{"HOME", home.getFullPathName()}, {"XDG_CONFIG_HOME", config.getFullPathName()}});

    // No user-dirs.dirs at all, and none in ~/.config either: home.
    EXPECT_EQ (folders.music(), home);
    EXPECT_EQ (folders.documents(), home);

    // The file is read from the config folder in use, not from ~/.config.
    writeUserDirs (home.getChildFile (".config"), "XDG_MUSIC_DIR=\"$HOME/Wrong\"\n");
    // This folder has to exist: if the wrong file were read, music() would return it, whereas a
    // missing folder would fall back to home and hide the mistake.
    ASSERT_TRUE (home.getChildFile ("Wrong").createDirectory());
    writeUserDirs (config, "XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // The right file now names Musik, but a folder that is not there yet is not offered.
    EXPECT_EQ (folders.music(), home) << "named but missing";

    ASSERT_TRUE (home.getChildFile ("Musik").createDirectory());
    ASSERT_TRUE (home.getChildFile ("Dokumente").createDirectory());
    EXPECT_EQ (folders.music(), home.getChildFile ("Musik"));
    EXPECT_EQ (folders.documents(), home.getChildFile ("Dokumente"));

    // A file in place of the folder is not a folder.
    ASSERT_TRUE (home.getChildFile ("Dokumente").deleteRecursively());
    // The name exists again, this time as a regular file, so a check for mere existence would
    // wrongly accept it.
    ASSERT_TRUE (home.getChildFile ("Dokumente").replaceWithText ("x"));
    EXPECT_EQ (folders.documents(), home);
}
