/*
 * Checks where the program keeps its data and how a portable install takes over the per-user
 * library on its first start. The first tests resolve the data folder from a program folder, a
 * config folder and a marker file, then look at the test process's own data folder and its private
 * temp folder. The fixture tests fill a per-user folder, run copyLibraryForPortableFirstRun into a
 * portable one and compare names, contents and the returned count. A .library-copied file records
 * that the copy was done, while Settings.xml follows a rule of its own.
 */
#include <gtest/gtest.h>

#include "app/DataFolder.h"
#include "platform/UserFolders.h"

#include <sys/stat.h>

namespace
{
// Under the home folder that the test main gives each test process, so parallel processes never meet.
juce::File makeTestRoot (const char* name)
{
    // A free name is picked, so a folder left by a test that stopped early does not get in the
    // way. The caller deletes the folder.
    auto root =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile (name, {}, false);
    root.createDirectory();
    return root;
}

int modeOf (const juce::File& f)
{
    struct stat info = {};
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits, so
    // the result compares directly with 0700. A failed stat gives -1, which equals no mode.
    return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int)(info.st_mode & 07777) : -1;
}

// Makes missing parent folders, so nested paths can be given. A failed ASSERT leaves just this
// helper: the failure is recorded, but the calling test runs on.
void writeFile (const juce::File& f, const juce::String& text)
{
    ASSERT_TRUE (f.getParentDirectory().createDirectory());
    ASSERT_TRUE (f.replaceWithText (text));
}
} // namespace

TEST (DataFolder, ResolvesPortableOnlyForAMarkerFile)
{
    const auto root = makeTestRoot ("zellbox-resolve");
    const auto program = root.getChildFile ("program");
    const auto config = root.getChildFile ("config");
    ASSERT_TRUE (program.createDirectory());

    EXPECT_FALSE (zell::isPortableInstallIn (program));
    EXPECT_EQ (zell::resolveDataFolder (program, config), config.getChildFile ("Zellbox"));

    // A folder of the marker's name is not a marker.
    ASSERT_TRUE (program.getChildFile ("Zellbox.portable").createDirectory());
    EXPECT_FALSE (zell::isPortableInstallIn (program));
    EXPECT_EQ (zell::resolveDataFolder (program, config), config.getChildFile ("Zellbox"));

    ASSERT_TRUE (program.getChildFile ("Zellbox.portable").deleteRecursively());
    // An empty file will do, since its presence counts and not its content.
    writeFile (program.getChildFile ("Zellbox.portable"), "");
    EXPECT_TRUE (zell::isPortableInstallIn (program));
    EXPECT_EQ (zell::resolveDataFolder (program, config), program.getChildFile ("ZellboxData"));

    // Nothing is made while resolving, and without a config folder the data stays beside the program.
    EXPECT_FALSE (program.getChildFile ("ZellboxData").exists());
    ASSERT_TRUE (program.getChildFile ("Zellbox.portable").deleteFile());
    EXPECT_EQ (zell::resolveDataFolder (program, {}), program.getChildFile ("ZellboxData"));

    root.deleteRecursively();
}

TEST (DataFolder, LivesInTheXdgConfigFolderWithAPrivateTemp)
{
    // The test process has its own XDG_CONFIG_HOME, and its executable has no portable marker beside it.
    const juce::File config (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
    ASSERT_TRUE (config.isDirectory());
    EXPECT_FALSE (zell::isPortableInstall());
    EXPECT_EQ (zell::dataFolder(), config.getChildFile ("Zellbox"));
    EXPECT_EQ (zell::perUserDataFolder(), config.getChildFile ("Zellbox"));
    EXPECT_TRUE (zell::dataFolder().isDirectory());
    // This install is not portable, so the copy does nothing and leaves no record of having run.
    EXPECT_EQ (zell::copyLibraryForPortableFirstRun(), 0);
    EXPECT_FALSE (zell::dataFolder().getChildFile (".library-copied").exists());

    const auto temp = zell::tempFolder();
    EXPECT_EQ (temp, zell::dataFolder().getChildFile ("Temp"));
    EXPECT_TRUE (temp.isDirectory());
    EXPECT_EQ (modeOf (temp), 0700);

    // Made again when removed, and closed again when someone opened it.
    ASSERT_TRUE (temp.deleteRecursively());
    EXPECT_TRUE (zell::tempFolder().isDirectory());
    ASSERT_EQ (::chmod (temp.getFullPathName().toRawUTF8(), 0755), 0);
    // Called for its effect alone: it must set the mode again on a folder that already exists.
    zell::tempFolder();
    EXPECT_EQ (modeOf (temp), 0700);
}

TEST (DataFolder, PortableToastNamesTheFoldersOfThisSystem)
{
    // The home folder is passed in, so the shortening to ~ does not depend on the user who runs
    // the test.
    const juce::File home ("/home/anna");
    EXPECT_EQ (zell::portableCopyToastText (juce::File ("/media/stick/Zellbox/ZellboxData"),
                                            home.getChildFile (".config/Zellbox"), home),
               "Portable install: your Zellbox library was copied from ~/.config/Zellbox into "
               "/media/stick/Zellbox/ZellboxData. The copy in ~/.config/Zellbox is untouched - delete it when "
               "you're happy.");

    // A config folder outside home is named in full.
    EXPECT_EQ (zell::portableCopyToastText (juce::File ("/d/ZellboxData"), juce::File ("/cfg/Zellbox"), home),
               "Portable install: your Zellbox library was copied from /cfg/Zellbox into /d/ZellboxData. The copy "
               "in /cfg/Zellbox is untouched - delete it when you're happy.");
}

//==============================================================================
namespace
{
class PortableCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = makeTestRoot ("zellbox-portable");
        perUser = root.getChildFile ("config").getChildFile ("Zellbox");
        data = root.getChildFile ("program").getChildFile ("ZellboxData");
        // The portable folder starts out empty, as on a first run.
        ASSERT_TRUE (data.createDirectory());

        // The first five files belong to the library and are copied. The rest must stay behind,
        // apart from Settings.xml, which is copied but not counted. The two tracktionedit names
        // differ in case, and neither may come across.
        for (const auto* name : {"drum_patterns.json", "styles.json", "recent_projects.txt", "Zellbox.settings",
                                 "recovery.zellbox", "CrashLog.txt", "FreezeLog.txt", "PluginLog.txt",
                                 "AudioDeviceLog.txt", "DragDropLog.txt", "Zellbox.tracktion", "recovery_edit1.zellbox",
                                 "_scratch.json", "Song.TracktionEdit", "old.tracktionedit", "Settings.xml"})
            writeFile (perUser.getChildFile (name), juce::String ("per-user ") + name);

        // These folders must stay behind too. They hold a file, so being empty cannot be the
        // reason.
        for (const auto* folder : {"WaveCache", "Temporary", "Temp", "Rendered", "Exported", "Imported", "Archived",
                                   "Recorded", "RiffmillWebView", "_backup"})
            writeFile (perUser.getChildFile (folder).getChildFile ("inside.bin"), "x");

        // Sketches and Presets count as one item each, whatever they hold. With the five library
        // files that makes seven items in all.
        writeFile (perUser.getChildFile ("Sketches/My Song.json"), "{\"name\":\"My Song\"}");
        writeFile (perUser.getChildFile ("Sketches/Older/Draft.json"), "{}");
        writeFile (perUser.getChildFile ("Presets/Channel Strip/Warm.xml"), "<CHANNELSTRIP/>");
    }

    void TearDown() override { root.deleteRecursively(); }

    juce::StringArray namesIn (const juce::File& folder) const
    {
        juce::StringArray names;

        // The search does not go into subfolders, but it does include hidden files, so
        // .library-copied is seen.
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());

        // The order of a folder search is not fixed, so the names are sorted; a list compared with
        // them has to be sorted the same way.
        names.sort (false);
        return names;
    }

    juce::File root, perUser, data;
};
} // namespace

TEST_F (PortableCopyTest, CopiesTheLibraryOfAFreshFolderOnceAndWritesTheMarker)
{
    // A styles.json alone does not make the folder count as in use, unlike the entries in the next
    // test.
    writeFile (data.getChildFile ("styles.json"), "mine");

    // Of the seven library items styles.json is skipped, which leaves six.
    EXPECT_EQ (zell::copyLibraryForPortableFirstRun (data, perUser), 6);

    // Settings.xml comes by its own rule and is not counted; styles.json was there already and stays.
    juce::StringArray expected{".library-copied",  "drum_patterns.json", "Presets",  "recent_projects.txt",
                               "recovery.zellbox", "Settings.xml",       "Sketches", "styles.json",
                               "Zellbox.settings"};
    expected.sort (false);
    EXPECT_EQ (namesIn (data), expected);
    EXPECT_EQ (data.getChildFile ("styles.json").loadFileAsString(), "mine");
    EXPECT_EQ (data.getChildFile ("Settings.xml").loadFileAsString(), "per-user Settings.xml");
    EXPECT_EQ (data.getChildFile ("Sketches/My Song.json").loadFileAsString(), "{\"name\":\"My Song\"}");
    EXPECT_TRUE (data.getChildFile ("Sketches/Older/Draft.json").existsAsFile());
    EXPECT_EQ (data.getChildFile ("Presets/Channel Strip/Warm.xml").loadFileAsString(), "<CHANNELSTRIP/>");

    // One line, CR LF ended.
    const auto marker = data.getChildFile (".library-copied").loadFileAsString();
    const auto prefix = "Zellbox copied 6 items from " + perUser.getFullPathName() + " on ";
    EXPECT_TRUE (marker.startsWith (prefix)) << marker;
    EXPECT_TRUE (marker.endsWith ("\r\n")) << marker;
    // Anything longer than the prefix and CR LF means that some text follows "on".
    EXPECT_GT (marker.length(), prefix.length() + 2);
    // The first line feed is also the last character, so there is a single line.
    EXPECT_EQ (marker.indexOfChar ('\n'), marker.length() - 1);

    // The per-user folder is untouched, and a second start copies nothing.
    EXPECT_TRUE (perUser.getChildFile ("Sketches/My Song.json").existsAsFile());
    // With one copied file removed, a repeated copy would bring it back. It stays away because the
    // marker is there.
    ASSERT_TRUE (data.getChildFile ("drum_patterns.json").deleteFile());
    EXPECT_EQ (zell::copyLibraryForPortableFirstRun (data, perUser), 0);
    EXPECT_FALSE (data.getChildFile ("drum_patterns.json").exists());
    EXPECT_EQ (data.getChildFile (".library-copied").loadFileAsString(), marker);
}

TEST_F (PortableCopyTest, AFolderInUseGetsOnlyTheEngineSettingsAndTheMarker)
{
    struct Case
    {
        const char* name;
        // Either of these shows that the portable folder has already been used, so the library
        // must not be mixed into it.
        const char* existing; // a folder when it ends with "/"
    };

    for (const auto& c : {Case{"sketches folder", "Sketches/"}, Case{"settings file", "Zellbox.settings"}})
    {
        SCOPED_TRACE (c.name);
        // Clears what the round before left, its marker included, which would otherwise stop this
        // round early.
        ASSERT_TRUE (data.deleteRecursively());
        const juce::String existing (c.existing);

        if (existing.endsWith ("/"))
            ASSERT_TRUE (data.getChildFile (existing.dropLastCharacters (1)).createDirectory());
        else
            writeFile (data.getChildFile (existing), "in use");

        // Nothing is counted, yet the marker is still written with 0 items, so the question is
        // settled for later starts.
        EXPECT_EQ (zell::copyLibraryForPortableFirstRun (data, perUser), 0);
        EXPECT_TRUE (data.getChildFile ("Settings.xml").existsAsFile());
        EXPECT_FALSE (data.getChildFile ("drum_patterns.json").exists());
        EXPECT_TRUE (data.getChildFile (".library-copied")
                         .loadFileAsString()
                         .startsWith ("Zellbox copied 0 items from " + perUser.getFullPathName() + " on "));
    }
}

TEST_F (PortableCopyTest, EngineSettingsAreCopiedOnlyWhenMissing)
{
    // Even after the library copy was done, a missing Settings.xml comes across.
    writeFile (data.getChildFile (".library-copied"), "done before");
    // The count is 0 although a file is copied, because Settings.xml is left out of it. The older
    // marker keeps its text.
    EXPECT_EQ (zell::copyLibraryForPortableFirstRun (data, perUser), 0);
    EXPECT_EQ (data.getChildFile ("Settings.xml").loadFileAsString(), "per-user Settings.xml");
    EXPECT_EQ (data.getChildFile (".library-copied").loadFileAsString(), "done before");

    // Now the portable folder has engine settings of its own, and these must win over the per-user
    // ones.
    writeFile (data.getChildFile ("Settings.xml"), "portable devices");
    zell::copyLibraryForPortableFirstRun (data, perUser);
    EXPECT_EQ (data.getChildFile ("Settings.xml").loadFileAsString(), "portable devices");
}

TEST_F (PortableCopyTest, NothingIsCopiedOntoItselfOrFromAMissingFolder)
{
    // The same folder, also when reached through a link.
    const auto link = root.getChildFile ("link-to-config");
    ASSERT_TRUE (perUser.createSymbolicLink (link, true));
    const auto before = namesIn (perUser);
    // Both arguments lead to one folder by different paths. Comparing the paths as text would miss
    // this, and the files would be copied onto themselves.
    EXPECT_EQ (zell::copyLibraryForPortableFirstRun (link, perUser), 0);
    EXPECT_TRUE (perUser.getChildFile (".library-copied").existsAsFile());
    // The marker, written through the link, is the one new name in the per-user folder.
    EXPECT_EQ (namesIn (perUser).size(), before.size() + 1);

    // A missing source is no error: nothing is copied, and the marker is still written.
    EXPECT_EQ (zell::copyLibraryForPortableFirstRun (data, root.getChildFile ("no-such-folder")), 0);
    EXPECT_EQ (namesIn (data), juce::StringArray ({".library-copied"}));
}

TEST_F (PortableCopyTest, AnItemThatCannotBeCopiedIsNotCountedAndLeavesNothing)
{
    // Things a test run as root cannot be stopped from reading by permissions: a dangling link, a pipe (which
    // would block the copy for ever), and a folder holding a pipe.
    ASSERT_TRUE (root.getChildFile ("gone.json").createSymbolicLink (perUser.getChildFile ("band_rig.json"), true));
    ASSERT_EQ (::mkfifo (perUser.getChildFile ("set_lists.json").getFullPathName().toRawUTF8(), 0600), 0);
    // This file could be copied by itself. The pipe beside it makes the whole folder fail, so the
    // take must not stay behind as part of a half-copied folder.
    writeFile (perUser.getChildFile ("PerformTakes/take.wav"), "audio");
    ASSERT_EQ (::mkfifo (perUser.getChildFile ("PerformTakes/pipe").getFullPathName().toRawUTF8(), 0600), 0);

    // The six items of the fixture and styles.json.
    EXPECT_EQ (zell::copyLibraryForPortableFirstRun (data, perUser), 7);

    for (const auto* name : {"band_rig.json", "set_lists.json", "PerformTakes"})
        EXPECT_FALSE (data.getChildFile (name).exists()) << name;

    // Looks at every depth for half-made copies left under a working name.
    for (const auto& f : data.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        EXPECT_FALSE (f.getFileName().contains (".copying") || f.getFileName().contains ("_temp"))
            << f.getFullPathName();
}

TEST_F (PortableCopyTest, AFolderLinkedBackIntoItselfIsNotFollowedForEver)
{
    // The link sits inside Sketches and points to Sketches, so following it would give
    // Sketches/Loop/Loop and so on without end.
    ASSERT_TRUE (perUser.getChildFile ("Sketches").createSymbolicLink (perUser.getChildFile ("Sketches/Loop"), true));

    // Sketches still counts as copied, which makes the full seven. The link is left out without
    // failing its folder, unlike the pipe in the test before.
    EXPECT_EQ (zell::copyLibraryForPortableFirstRun (data, perUser), 7);
    EXPECT_TRUE (data.getChildFile ("Sketches/My Song.json").existsAsFile());
    EXPECT_TRUE (data.getChildFile ("Sketches/Older/Draft.json").existsAsFile());
    EXPECT_FALSE (data.getChildFile ("Sketches/Loop").exists());
}
