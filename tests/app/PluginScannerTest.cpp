#include "app/DataFolder.h"
#include "app/PluginScanner.h"
#include "engine/EngineTestSupport.h"

#include "CollectingLogger.h"
#include "TestWatchdog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

namespace
{

juce::File pluginFolder()
{
    return juce::File (ZELLBOX_TEST_VST3_FOLDER);
}
juce::File plugin (const juce::String& name)
{
    return pluginFolder().getChildFile (name + ".vst3");
}

/** This process's children, zombies included, from /proc. */
juce::Array<int> childProcesses()
{
    juce::Array<int> children;

    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();

        if (afterName.isNotEmpty() && juce::StringArray::fromTokens (afterName, " ", "")[1].getIntValue() == getpid())
            children.add (entry.getFile().getFileName().getIntValue());
    }

    return children;
}

int countChildren()
{
    return childProcesses().size();
}

/** What a process's descriptors above 2 point at. */
juce::StringArray descriptorsAbove2 (int pid)
{
    juce::StringArray targets;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (pid) + "/fd"), false))
        if (entry.getFile().getFileName().getIntValue() > 2)
            targets.add (entry.getFile().getLinkedTarget().getFullPathName());

    return targets;
}

juce::Array<juce::File> resultFilesLeft()
{
    return zell::tempFolder().findChildFiles (juce::File::findFiles, false, "zellscan*");
}

struct PluginScannerTest : public ::testing::Test
{
    PluginScannerTest()
    {
        // A crashing child writes no core file.
        const rlimit noCore{0, 0};
        setrlimit (RLIMIT_CORE, &noCore);
        auto& state = zell::pluginScanState();
        state.cancel = false;

        for (const auto& f : state.getFailed())
            state.removeFailed (f);
    }

    /** A stand-in for the scan child: a shell script of that body in a folder of its own (deleted by the caller),
        started as the child is, so "$3" is the result file and "$4" the plugin. */
    static juce::File standInChild (const juce::String& folderSuffix, const juce::String& body)
    {
        const auto folder = juce::File::createTempFile (folderSuffix);
        folder.createDirectory();
        const auto child = folder.getChildFile ("child.sh");
        child.replaceWithText ("#!/bin/sh\n" + body, false, false, "\n");
        EXPECT_EQ (::chmod (child.getFullPathName().toRawUTF8(), 0700), 0);
        return child;
    }

    /** A known list with the scanner of the built program. */
    std::unique_ptr<juce::KnownPluginList> makeList (int limitMs)
    {
        auto list = std::make_unique<juce::KnownPluginList>();
        list->setCustomScanner (std::make_unique<zell::ZellPluginScanner> (limitMs, juce::File (ZELLBOX_APP_PATH)));
        return list;
    }

    juce::VST3PluginFormat format;
};

} // namespace

TEST_F (PluginScannerTest, ChildScansListTheGoodPluginsAndFailTheCrasherAndTheHanger)
{
    const int childrenBefore = countChildren();
    const auto crashLog = zell::dataFolder().getChildFile ("CrashLog.txt");
    const auto crashLogBefore = crashLog.existsAsFile() ? crashLog.loadFileAsString() : juce::String ("<none>");
    auto list = makeList (3000);
    juce::TemporaryFile pedal (".xml");

    juce::PluginDirectoryScanner scanner (*list, format, juce::FileSearchPath (pluginFolder().getFullPathName()), true,
                                          pedal.getFile());
    juce::String name;

    while (scanner.scanNextFile (true, name))
    {
    }

    struct Case
    {
        const char* name;
        bool instrument;
    };

    const auto types = list->getTypes();
    ASSERT_EQ (types.size(), 3);

    for (const auto& c :
         {Case{"ZellTestGain", false}, Case{"ZellTestSine", true}, Case{"Zell Band-in-a-Box Test", true}})
    {
        SCOPED_TRACE (c.name);
        const auto found = std::find_if (types.begin(), types.end(),
                                         [&] (const juce::PluginDescription& d) { return d.name == c.name; });
        ASSERT_NE (found, types.end());
        EXPECT_EQ (found->isInstrument, c.instrument);
        EXPECT_EQ (found->pluginFormatName, "VST3");
    }

    const juce::StringArray bad{plugin ("ZellTestCrash").getFullPathName(), plugin ("ZellTestHang").getFullPathName()};
    auto failed = zell::pluginScanState().getFailed();
    failed.sort (false);
    EXPECT_EQ (failed, bad);
    EXPECT_TRUE (list->getBlacklistedFiles().isEmpty());
    EXPECT_EQ (scanner.getFailedFiles().size(), 2);

    EXPECT_EQ (countChildren(), childrenBefore); // the hung child was killed and reaped
    EXPECT_TRUE (resultFilesLeft().isEmpty());
    EXPECT_EQ (crashLog.existsAsFile() ? crashLog.loadFileAsString() : juce::String ("<none>"), crashLogBefore);
}

TEST_F (PluginScannerTest, CancelEndsTheChildWithinAPollAndBlacklistsNothing)
{
    const int childrenBefore = countChildren();
    auto list = makeList (60000);
    const auto hang = plugin ("ZellTestHang").getFullPathName();
    juce::OwnedArray<juce::PluginDescription> found;

    // A descriptor the child would inherit without closing it.
    juce::TemporaryFile marker;
    ASSERT_TRUE (marker.getFile().replaceWithText ("open in the parent"));
    const int inherited = ::open (marker.getFile().getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GT (inherited, 2);

    auto scan = std::async (std::launch::async, [&] { return list->scanAndAddFile (hang, false, found, format); });
    std::this_thread::sleep_for (std::chrono::milliseconds (700));
    const auto children = childProcesses();
    ASSERT_EQ (children.size(), childrenBefore + 1);
    EXPECT_FALSE (descriptorsAbove2 (children.getLast()).contains (marker.getFile().getFullPathName()));
    ::close (inherited);

    const auto cancelledAt = juce::Time::getMillisecondCounterHiRes();
    zell::pluginScanState().cancel = true;
    ASSERT_EQ (scan.wait_for (std::chrono::seconds (5)), std::future_status::ready);
    const auto took = juce::Time::getMillisecondCounterHiRes() - cancelledAt;

    EXPECT_FALSE (scan.get());
    EXPECT_LT (took, zell::ZellPluginScanner::pollIntervalMs + 70.0); // one poll, with room for a loaded machine
    EXPECT_EQ (countChildren(), childrenBefore);
    EXPECT_TRUE (found.isEmpty());
    EXPECT_TRUE (list->getBlacklistedFiles().isEmpty());
    EXPECT_TRUE (zell::pluginScanState().getFailed().isEmpty());
    EXPECT_TRUE (resultFilesLeft().isEmpty());

    // A later scan examines it again: this time it runs into the time limit and fails.
    zell::pluginScanState().cancel = false;
    zell::ZellPluginScanner shortLimit (500, juce::File (ZELLBOX_APP_PATH));
    EXPECT_TRUE (shortLimit.findPluginTypesFor (format, found, hang));
    EXPECT_EQ (zell::pluginScanState().getFailed(), juce::StringArray (hang));
    EXPECT_EQ (countChildren(), childrenBefore);
}

TEST_F (PluginScannerTest, FormerlyFailedPluginThatScansCleanlyLeavesTheFailedList)
{
    const auto gain = plugin ("ZellTestGain").getFullPathName();
    zell::pluginScanState().addFailed (gain);
    zell::pluginScanState().addFailed (gain);
    ASSERT_EQ (zell::pluginScanState().getFailed().size(), 1);

    zell::ZellPluginScanner scanner (30000, juce::File (ZELLBOX_APP_PATH));
    juce::OwnedArray<juce::PluginDescription> found;
    EXPECT_TRUE (scanner.findPluginTypesFor (format, found, gain));
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "ZellTestGain");
    EXPECT_EQ (found[0]->fileOrIdentifier, gain);
    EXPECT_TRUE (zell::pluginScanState().getFailed().isEmpty());

    // A plugin file that is not there is not examined cleanly either way, but the scan goes on.
    EXPECT_TRUE (scanner.findPluginTypesFor (format, found, "/no/such/plugin.vst3"));
    EXPECT_EQ (found.size(), 1);
}

TEST_F (PluginScannerTest, ResultDocumentsAreReadInOrderSkippingBadElementsHoweverMuchTheChildPrints)
{
    // The plugin names the document the stand-in child copies into the result file.
    const auto child = standInChild ("-scan-children", "head -c 4000000 /dev/zero\n"
                                                       "head -c 4000000 /dev/zero >&2\n"
                                                       "cat \"$4\" > \"$3\"\n");
    const auto folder = child.getParentDirectory();

    const auto document = folder.getChildFile ("two.xml");
    document.replaceWithText ("<?xml version=\"1.0\"?>\r\n<PLUGINS><PLUGIN name=\"First\" format=\"VST3\" "
                              "uid=\"1\" file=\"/x.vst3\"/><NOTAPLUGIN name=\"Odd\"/><PLUGIN name=\"Second\" "
                              "format=\"VST3\" uid=\"2\" file=\"/x.vst3\"/></PLUGINS>\r\n");

    zell::ZellPluginScanner scanner (20000, child);
    juce::OwnedArray<juce::PluginDescription> found;
    EXPECT_TRUE (scanner.findPluginTypesFor (format, found, document.getFullPathName()));
    ASSERT_EQ (found.size(), 2);
    EXPECT_EQ (found[0]->name, "First");
    EXPECT_EQ (found[1]->name, "Second");
    EXPECT_TRUE (zell::pluginScanState().getFailed().isEmpty());

    // A document that does not parse is a failure; the scan still goes on.
    const auto broken = folder.getChildFile ("broken.xml");
    broken.replaceWithText ("<PLUGINS><PLUGIN");
    EXPECT_TRUE (scanner.findPluginTypesFor (format, found, broken.getFullPathName()));
    EXPECT_EQ (found.size(), 2);
    EXPECT_EQ (zell::pluginScanState().getFailed(), juce::StringArray (broken.getFullPathName()));
    EXPECT_TRUE (resultFilesLeft().isEmpty());
    folder.deleteRecursively();
}

// The child runs a plugin's code, which may leave anything in place of the result: a pipe or a link to a device
// fails the plugin at once, with the result file named in the log, and the scan goes on.
TEST_F (PluginScannerTest, AResultSwappedForAPipeOrADeviceFailsThePluginAtOnce)
{
    const auto child = standInChild ("-scan-swaps", "rm -f \"$3\"\n"
                                                    "case \"$4\" in\n"
                                                    "*pipe) mkfifo \"$3\" ;;\n"
                                                    "*device) ln -s /dev/zero \"$3\" ;;\n"
                                                    "esac\n");
    zell::ZellPluginScanner scanner (20000, child);

    for (const juce::String plugin : {"/plugins/pipe", "/plugins/device"})
    {
        SCOPED_TRACE (plugin);
        const CollectingLogger log;
        juce::OwnedArray<juce::PluginDescription> found;
        {
            const TestWatchdog watchdog ("the scan of a swapped result", std::chrono::seconds (20));
            EXPECT_TRUE (scanner.findPluginTypesFor (format, found, plugin));
        }
        EXPECT_TRUE (found.isEmpty());
        EXPECT_TRUE (zell::pluginScanState().getFailed().contains (plugin));
        ASSERT_EQ (log.lines.size(), 1);
        EXPECT_TRUE (log.lines[0].startsWith ("Plugin scan of " + plugin + ": the result " +
                                              zell::tempFolder().getFullPathName()))
            << log.lines[0];
        EXPECT_TRUE (log.lines[0].contains (plugin.endsWith ("pipe") ? "it is a pipe" : "it is a device"))
            << log.lines[0];
    }

    EXPECT_TRUE (resultFilesLeft().isEmpty());
    child.getParentDirectory().deleteRecursively();
}

TEST_F (PluginScannerTest, ResultFilesAreFreshPrivateAndNeverShared)
{
    const auto first = zell::ZellPluginScanner::createResultFile();
    const auto second = zell::ZellPluginScanner::createResultFile();
    ASSERT_TRUE (first.existsAsFile() && second.existsAsFile());
    EXPECT_NE (first, second);
    EXPECT_TRUE (first.getFileName().startsWith ("zellscan") && first.hasFileExtension ("xml"));
    EXPECT_EQ (first.getParentDirectory(), zell::tempFolder());

    struct stat info = {};
    ASSERT_EQ (::stat (first.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    first.deleteFile();
    second.deleteFile();
}

TEST_F (PluginScannerTest, ScanChildWritesAPluginsDocumentAndNothingWithTooFewArguments)
{
    juce::TemporaryFile out (".xml");
    juce::ChildProcess child;
    ASSERT_TRUE (
        child.start (juce::StringArray{ZELLBOX_APP_PATH, "--scan-plugin", "VST3", out.getFile().getFullPathName(),
                                       plugin ("ZellTestGain").getFullPathName()}));
    ASSERT_TRUE (child.waitForProcessToFinish (30000));
    EXPECT_EQ ((int)child.getExitCode(), 0);

    const char* script = R"(
import sys, xml.etree.ElementTree as ET
data = open(sys.argv[1], 'rb').read()
assert data.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\r\n'), data[:60]
assert b'\n' not in data.replace(b'\r\n', b''), 'bare line feed'
root = ET.fromstring(data)
assert root.tag == 'PLUGINS'
print(len(root), root[0].tag, root[0].get('name'), root[0].get('format'), root[0].get('isInstrument'))
)";
    juce::String output;
    EXPECT_EQ (engine::test::runPython (script, {out.getFile().getFullPathName()}, output), 0) << output;
    EXPECT_EQ (output.trim(), "1 PLUGIN ZellTestGain VST3 0");

    juce::TemporaryFile untouched (".xml");
    juce::ChildProcess tooFew;
    ASSERT_TRUE (tooFew.start (
        juce::StringArray{ZELLBOX_APP_PATH, "--scan-plugin", "VST3", untouched.getFile().getFullPathName()}));
    ASSERT_TRUE (tooFew.waitForProcessToFinish (30000));
    EXPECT_EQ ((int)tooFew.getExitCode(), 0);
    EXPECT_FALSE (untouched.getFile().exists());
}

#ifdef ZELLBOX_SCAN_PLUGINS_PATH
TEST_F (PluginScannerTest, ScanToolListsWhatItFoundAndWritesTheKnownList)
{
    juce::TemporaryFile out (".xml");
    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray{ZELLBOX_SCAN_PLUGINS_PATH, pluginFolder().getFullPathName(),
                                               out.getFile().getFullPathName(), "--limit-ms", "3000"}));
    auto lines = juce::StringArray::fromLines (tool.readAllProcessOutput().trim());
    ASSERT_TRUE (tool.waitForProcessToFinish (60000));
    EXPECT_EQ ((int)tool.getExitCode(), 0) << lines.joinIntoString ("\n");
    lines.sort (false);

    const juce::StringArray expected{
        "failed\t" + plugin ("ZellTestCrash").getFullPathName(), "failed\t" + plugin ("ZellTestHang").getFullPathName(),
        "plugin\tZell Band-in-a-Box Test\tinstrument\t" + plugin ("ZellTestBand").getFullPathName(),
        "plugin\tZellTestGain\teffect\t" + plugin ("ZellTestGain").getFullPathName(),
        "plugin\tZellTestSine\tinstrument\t" + plugin ("ZellTestSine").getFullPathName()};
    EXPECT_EQ (lines, expected);

    juce::String output;
    EXPECT_EQ (engine::test::runPython ("import sys, xml.etree.ElementTree as ET\n"
                                        "root = ET.parse(sys.argv[1]).getroot()\n"
                                        "print(root.tag, len(root.findall('PLUGIN')))\n",
                                        {out.getFile().getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "KNOWNPLUGINS 3");

    juce::ChildProcess missing;
    ASSERT_TRUE (missing.start (
        juce::StringArray{ZELLBOX_SCAN_PLUGINS_PATH, "/no/such/folder", out.getFile().getFullPathName()}));
    ASSERT_TRUE (missing.waitForProcessToFinish (30000));
    EXPECT_NE ((int)missing.getExitCode(), 0);
}
#endif
