#include <gtest/gtest.h>

#include "app/DataFolder.h"
#include "app/Settings.h"
#include "engine/PropertiesFileStore.h"
#include "platform/UserFolders.h"
#include "TestWatchdog.h"

#include <sys/stat.h>

#include <sys/resource.h>

#include <csignal>

namespace settings = zell::settings;

namespace
{
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { removeSettings(); }
    void TearDown() override
    {
        removeSettings();
        scratch.deleteRecursively();
    }

    static void removeSettings()
    {
        settings::settingsFile().deleteFile();
        settings::unreadableSettingsFile().deleteFile();
    }

    /** The settings file as Python's own XML reader sees it: name to val, or a void var when it cannot be read. */
    static juce::var readWithPython()
    {
        const juce::String script = "import sys, json, xml.etree.ElementTree as ET\n"
                                    "root = ET.parse(sys.argv[1]).getroot()\n"
                                    "assert root.tag == 'PROPERTIES', root.tag\n"
                                    "print(json.dumps({v.get('name'): v.get('val') for v in root.findall('VALUE')}))\n";
        juce::ChildProcess python;

        if (!python.start (
                juce::StringArray{ZELLBOX_TEST_PYTHON, "-c", script, settings::settingsFile().getFullPathName()}))
            return {};

        const auto output = python.readAllProcessOutput();
        python.waitForProcessToFinish (30000);

        if (python.getExitCode() != 0)
        {
            ADD_FAILURE() << output;
            return {};
        }

        return juce::JSON::parse (output);
    }

    /** Temporary siblings that a save left behind in the data folder: the writer's ".Zellbox.settings.<hex>.part"
        or anything else that starts with the settings file's name. */
    static juce::StringArray leftoverTemporaryFiles()
    {
        juce::StringArray names;
        const auto expected = juce::StringArray{"Zellbox.settings", "Zellbox.settings.unreadable"};

        for (const auto& f : zell::dataFolder().findChildFiles (juce::File::findFiles, false, "*"))
        {
            const auto name = f.getFileName();

            if ((name.startsWith (".Zellbox.settings") || name.startsWith ("Zellbox.settings")) &&
                !expected.contains (name))
                names.add (name);
        }

        return names;
    }

    juce::File makeScratchFolder (const juce::String& name)
    {
        if (scratch == juce::File())
            scratch = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getNonexistentChildFile ("zellbox-settings", {}, false);

        const auto folder = scratch.getChildFile (name);
        folder.createDirectory();
        return folder;
    }

    juce::File scratch;
};
} // namespace

TEST_F (SettingsTest, AMissingFileGivesEveryDefaultAndReadingCreatesNothing)
{
    EXPECT_TRUE (settings::getBool ("clickOn", true));
    EXPECT_FALSE (settings::getBool ("clickOn", false));
    EXPECT_EQ (settings::getString ("lastProjectDir", "fallback"), "fallback");
    EXPECT_EQ (settings::getDouble ("exportSampleRate", 44100.0), 44100.0);
    EXPECT_EQ (settings::restoreWindowState ("main"), "");
    EXPECT_EQ (settings::uiScale(), 1.0f);
    EXPECT_EQ (settings::lastBrowseFolder(), zell::platform::UserFolders::system().music());
    EXPECT_FALSE (settings::settingsFile().exists());
}

TEST_F (SettingsTest, EachSetIsOnDiskAtOnceInTheFrameworksXmlForm)
{
    const juce::String awkward = juce::CharPointer_UTF8 ("/home/anna/Songs & Demos/\"Gr\xc3\xbc\xc3\x9f"
                                                         "e\" <draft> 'x'");

    settings::setBool ("clickOn", true);
    settings::setBool ("hoverHints", false);
    settings::setString ("lastProjectDir", awkward);
    settings::setDouble ("exportSampleRate", 48000.0);
    settings::setDouble ("rmMasterGain", 0.8);
    settings::setDouble ("inputBoostDb", -3.25);
    settings::saveWindowState ("main", "100 120 1280 800");

    // Seen by the next reader at once, with keys compared with case.
    EXPECT_TRUE (settings::getBool ("clickOn", false));
    EXPECT_FALSE (settings::getBool ("ClickOn", false));
    EXPECT_FALSE (settings::getBool ("hoverHints", true));
    EXPECT_EQ (settings::getString ("lastProjectDir", {}), awkward);
    EXPECT_EQ (settings::getDouble ("rmMasterGain", 0.0), 0.8);
    EXPECT_EQ (settings::restoreWindowState ("main"), "100 120 1280 800");

    const auto text = settings::settingsFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;

    const auto stored = readWithPython();
    ASSERT_TRUE (stored.isObject());
    EXPECT_EQ (stored.getDynamicObject()->getProperties().size(), 7);
    EXPECT_EQ (stored["clickOn"].toString(), "1");
    EXPECT_EQ (stored["hoverHints"].toString(), "0");
    EXPECT_EQ (stored["lastProjectDir"].toString(), awkward);
    EXPECT_EQ (stored["exportSampleRate"].toString().getDoubleValue(), 48000.0);
    EXPECT_EQ (stored["rmMasterGain"].toString().getDoubleValue(), 0.8);
    EXPECT_EQ (stored["inputBoostDb"].toString().getDoubleValue(), -3.25);
    EXPECT_EQ (stored["win_main"].toString(), "100 120 1280 800");

    // The save goes through a hidden temporary sibling; none is left behind, and one that were would be seen.
    EXPECT_TRUE (leftoverTemporaryFiles().isEmpty()) << leftoverTemporaryFiles().joinIntoString (", ");
    const auto part = zell::dataFolder().getChildFile (".Zellbox.settings.0a1b2c.part");
    ASSERT_TRUE (part.replaceWithText ("x"));
    EXPECT_EQ (leftoverTemporaryFiles(), juce::StringArray (part.getFileName()));
    part.deleteFile();
}

TEST_F (SettingsTest, NumbersAreClampedAndTextThatIsNoNumberReadsAsTheDefault)
{
    struct Case
    {
        const char* stored;
        double number; // getDouble with the default 7
        float scale;   // uiScale
    };

    const Case cases[] = {
        {"2", 2.0, 1.75f},    {"1.75", 1.75, 1.75f}, {"1.3", 1.3, 1.3f},  {"0.5", 0.5, 1.0f},  {"-4", -4.0, 1.0f},
        {" 1.5 ", 1.5, 1.5f}, {"1e0", 1.0, 1.0f},    {"abc", 7.0, 1.0f},  {"1.5x", 7.0, 1.0f}, {"", 7.0, 1.0f},
        {"nan", 7.0, 1.0f},   {"inf", 7.0, 1.0f},    {"-inf", 7.0, 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("stored \"") + c.stored + "\"");
        settings::setString ("uiScale", c.stored);
        EXPECT_EQ (settings::getDouble ("uiScale", 7.0), c.number);
        EXPECT_FLOAT_EQ (settings::uiScale(), c.scale);
    }
}

TEST_F (SettingsTest, WaveformZoomIsReadOnceClampedAndChangedInPlace)
{
    settings::setDouble ("waveformZoom", 12.0);
    auto& zoom = settings::waveformZoom();
    EXPECT_EQ (zoom, 8.0f);

    // Later changes of the file are not read again; the callers own the value and store it themselves.
    settings::setDouble ("waveformZoom", 0.0);
    EXPECT_EQ (settings::waveformZoom(), 8.0f);
    zoom = 3.0f;
    EXPECT_EQ (settings::waveformZoom(), 3.0f);
    EXPECT_EQ (&settings::waveformZoom(), &zoom);
    EXPECT_EQ (settings::getDouble ("waveformZoom", -1.0), 0.0);
}

TEST_F (SettingsTest, AnEmptyWindowStateLeavesTheStoredOne)
{
    settings::saveWindowState ("mastermeter", "10 10 400 300");
    settings::saveWindowState ("mastermeter", "");
    EXPECT_EQ (settings::restoreWindowState ("mastermeter"), "10 10 400 300");
    EXPECT_EQ (settings::getString ("win_mastermeter", {}), "10 10 400 300");
    EXPECT_EQ (settings::restoreWindowState ("riffmill"), "");
}

TEST_F (SettingsTest, BrowseFolderKeepsExistingFoldersOnly)
{
    const auto songs = makeScratchFolder ("Songs");
    const auto takes = makeScratchFolder ("Takes");
    const auto take = takes.getChildFile ("take 1.wav");
    ASSERT_TRUE (take.replaceWithText ("RIFF"));

    settings::rememberBrowseFolder (songs);
    EXPECT_EQ (settings::lastBrowseFolder(), songs);

    // A file is remembered as its folder; so is a file about to be written in an existing folder.
    settings::rememberBrowseFolder (take);
    EXPECT_EQ (settings::getString ("lastBrowseDir", {}), takes.getFullPathName());
    settings::rememberBrowseFolder (songs.getChildFile ("new song.mid"));
    EXPECT_EQ (settings::lastBrowseFolder(), songs);

    // Nothing is stored for a path whose folder does not exist, nor for no path at all.
    settings::rememberBrowseFolder (scratch.getChildFile ("Gone/file.wav"));
    settings::rememberBrowseFolder (juce::File());
    EXPECT_EQ (settings::lastBrowseFolder(), songs);

    // A folder removed since falls back to Music; so do a relative path and a file in the setting.
    ASSERT_TRUE (songs.deleteRecursively());
    const auto music = zell::platform::UserFolders::system().music();
    EXPECT_EQ (settings::lastBrowseFolder(), music);

    for (const auto& stored : {juce::String ("Songs"), take.getFullPathName()})
    {
        SCOPED_TRACE (stored);
        settings::setString ("lastBrowseDir", stored);
        EXPECT_EQ (settings::lastBrowseFolder(), music);
    }
}

TEST_F (SettingsTest, AnUnreadableFileReadsAsEmptyAndIsKeptAsideBeforeTheNextSet)
{
    const juce::String broken = "<PROPERTIES><VALUE name=\"clickOn\" val=\"1\"";
    ASSERT_TRUE (settings::settingsFile().replaceWithText (broken));

    EXPECT_FALSE (settings::getBool ("clickOn", false));
    EXPECT_EQ (settings::getDouble ("exportBitDepth", 24.0), 24.0);
    EXPECT_EQ (settings::settingsFile().loadFileAsString(), broken);

    settings::setBool ("gridSnap", true);
    EXPECT_EQ (settings::unreadableSettingsFile().loadFileAsString(), broken);
    EXPECT_TRUE (settings::getBool ("gridSnap", false));
    const auto stored = readWithPython();
    ASSERT_TRUE (stored.isObject());
    EXPECT_EQ (stored.getDynamicObject()->getProperties().size(), 1);
}

TEST_F (SettingsTest, ASaveThatFailsLeavesTheOldFileWhole)
{
    {
        // Seeded in one save; two hundred single sets would each wait for the disk.
        juce::PropertySet seed;

        for (int i = 0; i < 200; ++i)
            seed.setValue ("key" + juce::String (i), "value " + juce::String (i));

        ASSERT_TRUE (engine::PropertiesFileStore::save (settings::settingsFile(), seed.getAllProperties()));
    }

    const auto before = settings::settingsFile().loadFileAsString();
    ASSERT_GT (before.length(), 4096);

    // A limit on the size of files this process may write makes the save fail part-way, even when run as root.
    rlimit old{};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &old), 0);
    auto* oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);

    settings::setString ("key0", "changed");

    ::setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_EQ (settings::settingsFile().loadFileAsString(), before);
    EXPECT_EQ (settings::getString ("key0", {}), "value 0");
    EXPECT_EQ (settings::getString ("key199", {}), "value 199");
    EXPECT_TRUE (leftoverTemporaryFiles().isEmpty()) << leftoverTemporaryFiles().joinIntoString (", ");
}

// Values are stored as text: markup that the framework's parser loops on, from the edit loader's fuzz findings,
// reads back as it was stored instead of hanging the program.
TEST_F (SettingsTest, ValuesThatLookLikeMarkupAreStoredAndReadBackAsText)
{
    const juce::String hostile[] = {
        "<a><?p?>9.9</a>",
        "<a><!-- x -->9.9</a>",
        "<EDIT><TEMPO<?xml startBeat=\"0\"?>p</EDIT>",
        "<?xml ve?>?xml!e!>?xm<<??l ve?> sta>",
        "<a><![CDATA[x]]>1</a>",
        juce::String::charToString (0x1) + "\r\n\t<&>\"'",
    };

    const TestWatchdog watchdog ("storing and reading markup-like settings values", std::chrono::seconds (20));

    for (const auto& value : hostile)
    {
        SCOPED_TRACE (value);
        settings::setString ("updateSkip", value);
        settings::setString ("second", value);
        EXPECT_EQ (settings::getString ("updateSkip", {}), value);
        EXPECT_EQ (settings::getString ("second", {}), value);
    }

    settings::setString ("updateSkip", hostile[0]);
    settings::setString ("second", hostile[0]);
    const auto stored = readWithPython();
    ASSERT_TRUE (stored.isObject());
    EXPECT_EQ (stored["updateSkip"].toString(), hostile[0]);
}

// A settings file that is a pipe or a device reads as no settings at once, and is kept aside by the next set.
TEST_F (SettingsTest, APipeOrDeviceWhereTheFileBelongsReadsAsEmptyAtOnce)
{
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
    };
    const Case cases[] = {
        {"FIFO", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; }},
        {"/dev/zero", [] (const juce::File& f) { return juce::File ("/dev/zero").createSymbolicLink (f, true); }},
        {"a folder", [] (const juce::File& f) { return f.createDirectory().wasOk(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        removeSettings();
        settings::settingsFile().deleteRecursively();
        ASSERT_TRUE (c.make (settings::settingsFile()));

        const TestWatchdog watchdog (c.name, std::chrono::seconds (10));
        EXPECT_EQ (settings::getString ("lastProjectDir", "fallback"), "fallback");

        settings::setBool ("gridSnap", true);
        EXPECT_TRUE (settings::getBool ("gridSnap", false));
        settings::unreadableSettingsFile().deleteRecursively();
    }
}
