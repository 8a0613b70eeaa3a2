/*
 * Drives a BrowserPanel directly through its members and checks what follows in the known list,
 * the failed list, the toasts, the status texts, the saved files and the track. The fixture
 * installs the child-process scanner on the engine's known list before it makes the panel. A scan
 * goes on after the call that starts it, so the helpers run the message loop until the panel says
 * it has ended, and only then do the tests look at results. The failed list belongs to the process
 * rather than to a fixture, so it is emptied before and after each test. The last test, built only
 * when the scan tool's path is defined, runs that tool as a separate process and expects the same
 * toast text and the same two lists.
 */
#include "MixerRackTestSupport.h"

#include "app/DataFolder.h"
#include "app/EngineStartup.h"
#include "app/FailedPlugins.h"
#include "app/PluginScanner.h"
#include "engine/EngineTestSupport.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/TestVst3Support.h"
#include "mixer/BrowserPanel.h"
#include "mixer/BrowserRules.h"
#include "mixer/MixerRackRules.h"
#include "mixer/PluginScanJobs.h"
#include "mixer/StripParts.h"

#include <sys/resource.h>
#include <unistd.h>

// The browser panel on a test engine: real scans, each plugin in a child copy of the program, of a folder holding
// the test plugins; the plugin list and what a double-click puts on the selected track; and the files tab.
namespace
{
/** This process's children, from /proc. */
int countChildren()
{
    int children = 0;

    // Directories that are not processes, such as /proc/sys, have no stat file: they read as empty
    // text, give a parent id of 0 and are not counted.
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // The program name stands in parentheses and may itself hold spaces or brackets, so the
        // fields are taken from after the last one: "4711 (my app) S 4242 ..." leaves "S 4242
        // ...", where token 1 is the parent's id.
        const auto after =
            entry.getFile().getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false);

        // A child that has exited but has not been waited for still has its /proc entry, so it
        // counts here too.
        if (juce::StringArray::fromTokens (after.trim(), " ", "")[1].getIntValue() == getpid())
            ++children;
    }

    return children;
}

/** Runs the message loop until the condition holds; false after timeoutMs. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    for (const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
         juce::Time::getMillisecondCounter() < deadline;)
    {
        if (condition())
            return true;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // The last slice of the loop may have made the condition true after the deadline passed, so it
    // is asked once more.
    return condition();
}

// Owns the folder of test bundles and the panel under test. Tests fill the folder with bundle() or
// fourPlugins(), call scan(), then read knownNames() and failedNames(), which are sorted so that
// the order of scanning doesn't matter.
struct BrowserPanelTest : public mixertest::RackFixture
{
    juce::File plugins = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("browser-plugins");
    std::unique_ptr<BrowserPanel> panel;

    BrowserPanelTest()
    {
        // Scan children inherit this limit, so a plugin that crashes on purpose leaves no core
        // file. Soft and hard limit both become 0 and stay so for the rest of this process.
        const rlimit noCore{0, 0};
        setrlimit (RLIMIT_CORE, &noCore);
        // The known list takes ownership of the scanner and asks it about each file in place of
        // loading the plugin in this process, where the crashing test plugin would end the test
        // run.
        engine.getPluginManager().knownPluginList.setCustomScanner (
            std::make_unique<zell::ZellPluginScanner> (4000, juce::File (ZELLBOX_APP_PATH)));
        clearFailed();
        makePanel();
    }

    ~BrowserPanelTest() override
    {
        // The panel goes first, so none is alive when the failed list is emptied and the bundles
        // are deleted.
        panel.reset();
        clearFailed();
        plugins.deleteRecursively();
    }

    // Empties the failed list in memory through the same call for each entry. The saved list file
    // is not what this clears: the restart step of the first test counts on reading it back
    // afterwards.
    static void clearFailed()
    {
        for (const auto& file : zell::pluginScanState().getFailed())
            zell::failedplugins::forget (file);
    }

    // Also serves as a restart: a second call builds the new panel before the old one is
    // destroyed, and anything still pointing into the old one is then invalid.
    void makePanel()
    {
        panel = std::make_unique<BrowserPanel> (engine);
        panel->setSize (300, 600);
    }

    /** A bundle named like the test plugin whose code is that of another one. */
    juce::File bundle (const juce::String& name, const juce::String& code)
    {
        // A Linux VST3 bundle is found by a binary with the bundle's own name in this subfolder.
        // bundle ("ZellTestCrash", "ZellTestGain") therefore gives
        // ZellTestCrash.vst3/Contents/x86_64-linux/ZellTestCrash.so holding the gain's code.
        const auto folder = plugins.getChildFile (name + ".vst3").getChildFile ("Contents/x86_64-linux");
        // Calling this again for the same name swaps the code, with nothing of the earlier binary
        // left behind.
        folder.deleteRecursively();
        folder.createDirectory();
        const auto so = engine::test::testVst3 (code).getChildFile ("Contents/x86_64-linux/" + code + ".so");
        // A fatal ASSERT can't be used in a function that returns a value, so a failed copy is
        // only recorded and the test goes on.
        EXPECT_TRUE (so.copyFileTo (folder.getChildFile (name + ".so")));
        return plugins.getChildFile (name + ".vst3");
    }

    // Two bundles that a scan should list and two that it should fail on, so one scan covers both
    // outcomes.
    void fourPlugins()
    {
        for (const auto* name : {"ZellTestGain", "ZellTestSine", "ZellTestCrash", "ZellTestHang"})
            bundle (name, name);
    }

    /** Runs the message loop until the scan's end has been handled; false after 60 s. */
    bool waitForScanEnd()
    {
        return pumpUntil ([this] { return !panel->isScanRunning(); }, 60000);
    }

    juce::StringArray knownNames()
    {
        juce::StringArray names;

        for (const auto& type : engine.getPluginManager().knownPluginList.getTypes())
            names.add (type.name);

        names.sort (true);
        return names;
    }

    // The failed list holds paths, so "/opt/Broken Pack/Crash.vst3" comes out as "Crash".
    static juce::StringArray failedNames()
    {
        juce::StringArray names;

        for (const auto& file : zell::pluginScanState().getFailed())
            names.add (juce::File (file).getFileNameWithoutExtension());

        names.sort (true);
        return names;
    }

    /** Types into the search box; its change handler runs from the message loop. */
    void search (const juce::String& text)
    {
        panel->searchBox.setText (text, true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    // Returns with the scan's end already handled, so callers can check lists and labels at once.
    // On a timeout the ASSERT leaves only this helper: the test is marked failed but carries on.
    void scan()
    {
        panel->scanPluginsInPath (juce::FileSearchPath (plugins.getFullPathName()));
        ASSERT_TRUE (waitForScanEnd());
    }
};

// Reads the saved list with a parser that is not the program's own, so a fault shared by its
// writer and reader would still show. It prints the names in the form knownNames() gives when
// joined, and a wrong root tag makes it exit with an error.
const char* const readKnownPlugins = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == 'KNOWNPLUGINS', root.tag
print(','.join(sorted(p.get('name') for p in root.findall('PLUGIN'))))
)";

// Follows one pair of lists through scan, restart, retry and clearing. Each stage starts from what
// the one before left, so the stages can't be reordered.
TEST_F (BrowserPanelTest, AScanListsTheGoodPluginsKeepsTheFailedOnesAndRetriesThem)
{
    fourPlugins();
    scan();

    EXPECT_EQ (knownNames().joinIntoString (","), "ZellTestGain,ZellTestSine");
    EXPECT_EQ (failedNames().joinIntoString (","), "ZellTestCrash,ZellTestHang");
    EXPECT_TRUE (toasts().contains ("Plugin scan complete - 2 plugins, 2 failed (use Retry failed)"))
        << toasts().joinIntoString ("\n");
    EXPECT_EQ (panel->pluginStatusLabel.getText(), "2 plugins  -  2 failed (Retry failed)");
    EXPECT_EQ (panel->retryFailedButton.getButtonText(), "Retry failed (2)");

    juce::String names;
    ASSERT_EQ (
        engine::test::runPython (readKnownPlugins, {zell::pluginscan::knownPluginsFile().getFullPathName()}, names), 0)
        << names;
    EXPECT_EQ (names.trim(), "ZellTestGain,ZellTestSine");

    juce::MemoryBlock bytes;
    ASSERT_TRUE (zell::failedplugins::listFile().loadFileAsData (bytes));
    const auto text = bytes.toString();
    // The split accepts CR, LF or CR LF, so it can't tell which one was written. Joining the two
    // lines with CR LF and comparing with the whole text can.
    const auto lines = juce::StringArray::fromLines (text);
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (text, lines.joinIntoString ("\r\n")) << "CR LF between the two, nothing after the last";

    // A fresh start: the known list from its file, the failed list when the panel is made.
    engine.getPluginManager().knownPluginList.clear();
    // Only the list in memory goes. The new panel has to bring the two names back from the file.
    clearFailed();
    ASSERT_TRUE (zell::loadKnownPluginList (engine, zell::pluginscan::knownPluginsFile()).wasOk());
    makePanel();
    EXPECT_EQ (knownNames().joinIntoString (","), "ZellTestGain,ZellTestSine");
    EXPECT_EQ (failedNames().joinIntoString (","), "ZellTestCrash,ZellTestHang");

    // The crasher mended: a retry takes it off the failed list and lists it.
    bundle ("ZellTestCrash", "ZellTestGain");
    panel->showTab (1);
    // isVisible() reads the button's own flag, so the check doesn't need the panel to be on the
    // desktop.
    ASSERT_TRUE (panel->retryFailedButton.isVisible());
    panel->retryFailedScan();
    ASSERT_TRUE (waitForScanEnd());
    EXPECT_EQ (failedNames().joinIntoString (","), "ZellTestHang");
    // Two entries from the first scan plus the mended bundle. The count is checked rather than the
    // names because that bundle now carries the gain's code under the crasher's file name.
    EXPECT_EQ (engine.getPluginManager().knownPluginList.getNumTypes(), 3);

    // Clear List empties both lists and deletes both files.
    panel->clearPluginList();
    EXPECT_EQ (engine.getPluginManager().knownPluginList.getNumTypes(), 0);
    EXPECT_FALSE (zell::pluginscan::knownPluginsFile().exists());
    EXPECT_FALSE (zell::failedplugins::listFile().exists());
    EXPECT_EQ (panel->pluginStatusLabel.getText(), "0 plugins");
    EXPECT_FALSE (panel->retryFailedButton.isVisible());
}

// The only bundle is one that hangs, so the scan is sure to be in the middle of it when the cancel
// comes.
TEST_F (BrowserPanelTest, ACancelledScanLeavesNoChildAndThePluginOnNoList)
{
    bundle ("ZellTestHang", "ZellTestHang");
    panel->showTab (1);
    panel->scanPluginsInPath (juce::FileSearchPath (plugins.getFullPathName()));
    // No message loop has run since the scan was started, so the switch from list to cancel button
    // must happen inside the call itself.
    EXPECT_TRUE (panel->cancelScanButton.isVisible());
    EXPECT_FALSE (panel->pluginList.isVisible());

    // Without this wait the cancel could come before any child existed, and the count of 0 below
    // would prove nothing.
    ASSERT_TRUE (pumpUntil ([] { return countChildren() > 0; }, 10000)) << "no scan child started";
    panel->cancelScan();
    EXPECT_EQ (panel->cancelScanButton.getButtonText(), "Cancelling...");
    ASSERT_TRUE (waitForScanEnd());

    // As countChildren() also sees children that have ended but were not waited for, 0 means the
    // child was both stopped and collected.
    EXPECT_EQ (countChildren(), 0);
    EXPECT_TRUE (failedNames().isEmpty());
    EXPECT_TRUE (toasts().contains ("Plugin scan complete - 0 plugins")) << toasts().joinIntoString ("\n");
    EXPECT_TRUE (panel->pluginList.isVisible());

    // The next scan examines it again (and, hanging past the limit, it fails this time).
    scan();
    EXPECT_EQ (failedNames().joinIntoString (","), "ZellTestHang");
    EXPECT_EQ (panel->cancelScanButton.getButtonText(), "Cancel");
}

// No scan runs here: both lists are filled directly, which gives four known plugins and one failed
// path that need not exist.
TEST_F (BrowserPanelTest, TheViewsFilterAndTheSearchFindsTheMaker)
{
    for (const auto* name : {"ZellTestGain", "ZellTestSine", "ZellTestBand"})
        engine::test::addKnownTestPlugin (engine, name);

    engine.getPluginManager().knownPluginList.addType (mixertest::fakePlugin ("Other Verb", false, 99));
    zell::pluginScanState().addFailed ("/opt/Broken Pack/Crash.vst3");
    panel->showTab (1);

    struct Case
    {
        // An item id of pluginViewBox, not an index; a JUCE combo box keeps 0 for "nothing
        // selected".
        int view;
        const char* search;
        int rows;
    };

    // View 1 shows all four known plugins, views 2 and 3 show two each and view 4 the failed path.
    // Ignoring case, "tests" is in just one of the names, ZellTestSine, so its 3 rows need matches
    // outside the names. "broken pack" matches a folder in the failed path, and "gain" finds
    // nothing in view 4 because known plugins are not searched there.
    for (const auto& c : {Case{1, "", 4}, Case{2, "", 2}, Case{3, "", 2}, Case{1, "tests", 3}, Case{3, "TESTS", 1},
                          Case{4, "", 1}, Case{4, "broken pack", 1}, Case{4, "gain", 0}})
    {
        SCOPED_TRACE (juce::String (c.view) + " " + c.search);
        // The view's handler runs inside this call, whereas the search box's handler needs the
        // message loop that search() runs.
        panel->pluginViewBox.setSelectedId (c.view, juce::sendNotificationSync);
        search (c.search);
        EXPECT_EQ (panel->getNumRows(), c.rows);
    }

    // A failed row is drawn by its file name; "FAILED" beside it.
    panel->pluginViewBox.setSelectedId (zell::browser::failedToScan, juce::sendNotificationSync);
    // The last case left "gain" in the box, which would hide the failed row.
    search ({});
    EXPECT_EQ (panel->getFailedRows()[0], "/opt/Broken Pack/Crash.vst3");
}

// Goes through the outcomes of a double-click on a single track, in order: no selection, an
// instrument, an effect, a second copy, a full track and a deleted track. The plugin and window
// counts carry over from one to the next.
TEST_F (BrowserPanelTest, ADoubleClickInsertsOnTheSelectedTrackAndOpensTheWindow)
{
    engine::test::addKnownTestPlugin (engine, "ZellTestSine");
    engine::test::addKnownTestPlugin (engine, "ZellTestGain");
    engine::test::addKnownTestPlugin (engine, "ZellTestBand");
    auto& track = add ("A");
    // With the strip placed right before the fader, the test can tell whether an effect lands
    // between the two.
    zell::addChannelStrip (track.pluginList, zell::mixer::faderIndex (track));
    panel->showTab (1);
    // A filtered row holds an index into the known types, so the name is looked up through both.
    // Gives -1 when the current view doesn't show the plugin.
    const auto rowOf = [this] (const juce::String& name)
    {
        const auto types = engine.getPluginManager().knownPluginList.getTypes();

        for (int row = 0; row < panel->getFilteredRows().size(); ++row)
            if (types[panel->getFilteredRows()[row]].name == name)
                return row;

        return -1;
    };
    const auto doubleClick = [&] (const juce::String& name)
    {
        panel->listBoxItemDoubleClicked (
            rowOf (name), juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                            0.0f, 0.0f, panel.get(), panel.get(), juce::Time::getCurrentTime(), {},
                                            juce::Time::getCurrentTime(), 2, false));
    };

    // No track: the message box, nothing else.
    doubleClick ("ZellTestGain");
    juce::AlertWindow* box = nullptr;
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i));
                    alert != nullptr && alert->getName() == "No track selected")
                    box = alert;

            return box != nullptr;
        },
        5000));
    // The box is modal, so it is dismissed before the test goes on.
    box->exitModalState (0);
    EXPECT_TRUE (panel->pluginWindows.isEmpty());

    panel->selectedTrack = &track;
    doubleClick ("ZellTestSine");
    ASSERT_EQ (track.pluginList[0]->getName(), "ZellTestSine");

    doubleClick ("ZellTestGain");
    auto* fader = track.getVolumePlugin();
    // Earlier inserts move the fader, so its index is read after the gain went in. The gain
    // belongs directly before it, with a strip plugin directly before the gain.
    const auto gainAt = track.pluginList.indexOf (fader) - 1;
    ASSERT_GE (gainAt, 0);
    EXPECT_EQ (track.pluginList[gainAt]->getName(), "ZellTestGain");
    EXPECT_TRUE (zell::isChannelStripPlugin (*track.pluginList[gainAt - 1])) << "the gain went before the strip";
    ASSERT_EQ (panel->pluginWindows.size(), 2);
    EXPECT_EQ (&panel->pluginWindows[1]->getPlugin(), track.pluginList[gainAt]);

    // A second Band-in-a-Box: the toast and the running one's window, the track unchanged.
    doubleClick ("Zell Band-in-a-Box Test");
    auto* band = dynamic_cast<engine::ExternalPlugin*> (track.pluginList[0]);
    ASSERT_NE (band, nullptr);
    // Brings the first copy's loading to its end, so the second double-click meets one that is
    // already running.
    band->finishLoading();
    const auto before = track.pluginList.size();
    const auto windowsBefore = panel->pluginWindows.size();
    doubleClick ("Zell Band-in-a-Box Test");
    EXPECT_EQ (track.pluginList.size(), before);
    EXPECT_EQ (panel->pluginWindows.size(), windowsBefore);
    EXPECT_TRUE (toasts().contains (zell::mixer::oneCopyAlreadyHereText ("Zell Band-in-a-Box Test")));

    // A full track takes nothing and opens no window.
    while (track.pluginList.canInsertPlugin())
        track.pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("delay", {}), -1);

    const auto full = track.pluginList.size();
    doubleClick ("ZellTestGain");
    EXPECT_EQ (track.pluginList.size(), full);
    EXPECT_EQ (panel->pluginWindows.size(), windowsBefore);
    EXPECT_TRUE (toasts().contains (zell::mixer::trackFullText()));

    // A track that left the edit is no target.
    panel->closeAllPluginWindows();
    edit.deleteTrack (&track);
    EXPECT_EQ (panel->getSelectedTrack(), nullptr);
}

TEST_F (BrowserPanelTest, TheFilesTabSearchesAndTheTabSwitchClearsIt)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("browsed");
    root.getChildFile ("drums").createDirectory();
    root.getChildFile ("drums/kick_drum.wav").create();
    root.getChildFile ("Drums.MID").create();
    panel->setBrowsedFolder (root);
    juce::File asked;
    panel->onFileDoubleClicked = [&] (const juce::File& f) { asked = f; };

    // Two results: kick_drum.wav inside the subfolder and Drums.MID beside it. The folder "drums"
    // matches as well but is not listed, and case is ignored.
    search ("DRUM");
    EXPECT_EQ (panel->getSearchResults().size(), 2);
    EXPECT_TRUE (panel->getResultsList().isVisible());
    EXPECT_FALSE (panel->getFileTree()->isVisible());

    // Goes through the list's own model, so the row is mapped to a file just as for a real
    // double-click.
    panel->getResultsList().getModel()->listBoxItemDoubleClicked (0, {juce::Desktop::getInstance().getMainMouseSource(),
                                                                      {},
                                                                      {},
                                                                      0.0f,
                                                                      0.0f,
                                                                      0.0f,
                                                                      0.0f,
                                                                      0.0f,
                                                                      panel.get(),
                                                                      panel.get(),
                                                                      juce::Time::getCurrentTime(),
                                                                      {},
                                                                      juce::Time::getCurrentTime(),
                                                                      2,
                                                                      false});
    EXPECT_EQ (asked, panel->getSearchResults()[0]);
    juce::SparseSet<int> first;
    // The range's end is exclusive, so this is row 0 alone. Its drag description must be the full
    // path of the file.
    first.addRange ({0, 1});
    EXPECT_EQ (panel->getResultsList().getModel()->getDragSourceDescription (first),
               juce::var (asked.getFullPathName()));

    // Blanks alone count as no search, so the tree comes back.
    search ("   ");
    EXPECT_TRUE (panel->getFileTree()->isVisible());

    search ("kick");
    panel->showTab (1);
    EXPECT_TRUE (panel->searchBox.getText().isEmpty());
    EXPECT_FALSE (panel->getFileTree()->isVisible());
    panel->showTab (0);
    EXPECT_TRUE (panel->getFileTree()->isVisible());
    EXPECT_FALSE (panel->getResultsList().isVisible());
    root.deleteRecursively();
}
} // namespace

#ifdef ZELLBOX_SCAN_PLUGINS_PATH
namespace
{
// Checks that the tool reports and saves what the panel does for the same four bundles, but in a
// data folder of its own.
TEST_F (BrowserPanelTest, TheScanToolRunsTheBrowsersScanIntoTheDataFolder)
{
    fourPlugins();
    const auto config = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tool-config");
    config.deleteRecursively();
    // The variable is set for the tool alone, which keeps its lists apart from this process's. The
    // arguments go as a list, so paths with spaces need no quoting.
    const auto run = [&] (const juce::String& folder, juce::String& output)
    {
        juce::ChildProcess tool;
        EXPECT_TRUE (
            tool.start (juce::StringArray{"env", "XDG_CONFIG_HOME=" + config.getFullPathName(),
                                          ZELLBOX_SCAN_PLUGINS_PATH, "--browser", folder, "--limit-ms", "4000"},
                        juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        // Reading comes before waiting: it drains the pipe until the tool closes it, so a full
        // pipe can't stall the tool.
        output = tool.readAllProcessOutput().trim();
        EXPECT_TRUE (tool.waitForProcessToFinish (60000));
        return (int)tool.getExitCode();
    };

    juce::String output;
    ASSERT_EQ (run (plugins.getFullPathName(), output), 0) << output;
    // Standard error is mixed into this text, so an exact match also means that no warning was
    // printed.
    EXPECT_EQ (output, "Plugin scan complete - 2 plugins, 2 failed (use Retry failed)");

    const auto data = config.getChildFile ("Zellbox");
    juce::String names;
    ASSERT_EQ (
        engine::test::runPython (readKnownPlugins, {data.getChildFile ("known_plugins.xml").getFullPathName()}, names),
        0)
        << names;
    EXPECT_EQ (names.trim(), "ZellTestGain,ZellTestSine");
    const auto failed = juce::StringArray::fromLines (data.getChildFile ("PluginScanFailed.txt").loadFileAsString());
    EXPECT_EQ (failed.size(), 2);
    EXPECT_TRUE (failed.contains (plugins.getChildFile ("ZellTestCrash.vst3").getFullPathName()));
    EXPECT_TRUE (failed.contains (plugins.getChildFile ("ZellTestHang.vst3").getFullPathName()));

    EXPECT_EQ (run (plugins.getChildFile ("missing").getFullPathName(), output), 1);
    EXPECT_TRUE (output.contains ("there is no folder")) << output;
    config.deleteRecursively();
}
} // namespace
#endif
