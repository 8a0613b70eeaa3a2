#include "app/DataFolder.h"
#include "app/FailedPlugins.h"
#include "app/PluginScanner.h"
#include "engine/plugins/TestVst3Support.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace
{
using zell::FailedPlugin;
namespace failedplugins = zell::failedplugins;

struct FailedPluginsTest : public ::testing::Test
{
    FailedPluginsTest()
    {
        failedplugins::listFile().deleteFile();
        zell::dataFolder().getChildFile ("PluginTrouble.txt").deleteFile();

        for (const auto& file : zell::pluginScanState().getFailed())
            zell::pluginScanState().removeFailed (file);
    }

    static juce::String describe (const std::vector<FailedPlugin>& list)
    {
        juce::StringArray lines;

        for (const auto& entry : list)
            lines.add (entry.file + " | " + entry.reason);

        return lines.joinIntoString ("\n");
    }
};
} // namespace

TEST_F (FailedPluginsTest, TheListFileKeepsOneFileALineWithAnOptionalReason)
{
    const auto file = failedplugins::listFile();
    ASSERT_TRUE (file.replaceWithText ("/p/A.vst3\r\n\r\n  \n/p/B.vst3\tIt crashed Zellbox (SIGSEGV) on 1 Jan.\r/p/A.vst3"));
    EXPECT_EQ (describe (failedplugins::read (file)), "/p/A.vst3 | \n/p/B.vst3 | It crashed Zellbox (SIGSEGV) on 1 Jan.");

    ASSERT_TRUE (failedplugins::write (file, {{"/p/B.vst3", "why"}, {"/p/C d.vst3", {}}}));
    EXPECT_EQ (file.loadFileAsString(), "/p/B.vst3\twhy\r\n/p/C d.vst3");

    // An empty list is no file; a missing or unreadable one reads as empty.
    ASSERT_TRUE (failedplugins::write (file, {}));
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (failedplugins::read (file).empty());
    ASSERT_TRUE (file.createDirectory());
    EXPECT_TRUE (failedplugins::read (file).empty());
    file.deleteRecursively();
}

// What the crash handler or the freeze watch blames joins the failed list at the next start, with its reason, and
// only then leaves the marker.
TEST_F (FailedPluginsTest, WhatTheLastRunBlamedJoinsTheListAtStartUp)
{
    ASSERT_TRUE (failedplugins::listFile().replaceWithText ("/p/Old.vst3\tIt failed its scan."));
    failedplugins::loadAtStartUp();
    const auto marker = failedplugins::markerFile();
    ASSERT_EQ (marker, zell::dataFolder().getChildFile ("PluginTrouble.txt"));

    // Code of the gain plugin's module blames its bundle; code of the program's own blames nothing.
    const auto gain = engine::test::testVst3 ("ZellTestGain");
    void* module = ::dlopen (gain.getChildFile ("Contents/x86_64-linux/ZellTestGain.so").getFullPathName().toRawUTF8(),
                             RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << ::dlerror();
    const uintptr_t ours[] = {reinterpret_cast<uintptr_t> (&failedplugins::loadAtStartUp)};
    const uintptr_t plugins[] = {ours[0], reinterpret_cast<uintptr_t> (::dlsym (module, "GetPluginFactory"))};
    char blamed[4096];
    const juce::String reason ("It crashed Zellbox (SIGSEGV) on 2 Jan.");

    EXPECT_FALSE (failedplugins::blameCodeAt (ours, 1, reason.toRawUTF8(), (size_t)reason.length(), blamed,
                                              sizeof (blamed)));
    EXPECT_FALSE (marker.exists());
    ASSERT_TRUE (failedplugins::blameCodeAt (plugins, 2, reason.toRawUTF8(), (size_t)reason.length(), blamed,
                                             sizeof (blamed)));
    EXPECT_EQ (juce::String (blamed), gain.getFullPathName());
    EXPECT_EQ (marker.loadFileAsString(), gain.getFullPathName() + "\t" + reason + "\n");
    ::dlclose (module);

    // The next start: the earlier list, then what was blamed, each with its reason.
    for (const auto& file : zell::pluginScanState().getFailed())
        zell::pluginScanState().removeFailed (file);

    const auto newlyBlamed = failedplugins::loadAtStartUp();
    EXPECT_EQ (describe (newlyBlamed), gain.getFullPathName() + " | " + reason);
    EXPECT_FALSE (marker.exists());
    EXPECT_TRUE (failedplugins::isFailed (gain.getFullPathName()));
    EXPECT_EQ (failedplugins::reasonFor (gain.getFullPathName()), reason);
    EXPECT_EQ (describe (failedplugins::read (failedplugins::listFile())),
               "/p/Old.vst3 | It failed its scan.\n" + gain.getFullPathName() + " | " + reason);

    // Turned on again it leaves the list for good; put back, it has its reason again.
    failedplugins::remove (gain.getFullPathName());
    EXPECT_FALSE (failedplugins::isFailed (gain.getFullPathName()));
    EXPECT_EQ (describe (failedplugins::read (failedplugins::listFile())), "/p/Old.vst3 | It failed its scan.");
    failedplugins::add ({gain.getFullPathName(), reason});
    EXPECT_EQ (failedplugins::reasonFor (gain.getFullPathName()), reason);
}

// A freeze that ends on its own takes back what this run blamed, never what an earlier run left.
TEST_F (FailedPluginsTest, ForgettingABlameLeavesWhatAnEarlierRunLeft)
{
    const auto marker = zell::dataFolder().getChildFile ("PluginTrouble.txt");
    const auto gain = engine::test::testVst3 ("ZellTestGain");
    void* module = ::dlopen (gain.getChildFile ("Contents/x86_64-linux/ZellTestGain.so").getFullPathName().toRawUTF8(),
                             RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << ::dlerror();
    const uintptr_t code[] = {reinterpret_cast<uintptr_t> (::dlsym (module, "GetPluginFactory"))};
    char blamed[4096];

    // This run's blame goes.
    failedplugins::loadAtStartUp();
    ASSERT_TRUE (failedplugins::blameCodeAt (code, 1, "stuck", 5, blamed, sizeof (blamed)));
    ASSERT_TRUE (marker.existsAsFile());
    failedplugins::forgetBlame();
    EXPECT_FALSE (marker.exists());

    // The list cannot be written (a folder stands in its place), so an earlier run's marker stays, with this run's
    // blame after it.
    ASSERT_TRUE (marker.replaceWithText ("/p/Earlier.vst3\tIt stopped Zellbox responding.\n"));
    ASSERT_TRUE (failedplugins::listFile().createDirectory());
    failedplugins::loadAtStartUp();
    EXPECT_TRUE (failedplugins::isFailed ("/p/Earlier.vst3"));
    ASSERT_TRUE (failedplugins::blameCodeAt (code, 1, "stuck", 5, blamed, sizeof (blamed)));
    failedplugins::forgetBlame();
    EXPECT_TRUE (marker.loadFileAsString().startsWith ("/p/Earlier.vst3\t"));
    failedplugins::listFile().deleteRecursively();
    ::dlclose (module);
}
