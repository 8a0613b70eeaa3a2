#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>

#include "platform/X11TestDisplay.h"

// Every test process gets a home, XDG config, runtime and temporary folder of its own, so the data folder, settings,
// logs and scratch files of one test never meet another's (two processes picking the same "nonexistent" name in a
// shared /tmp would delete each other's files), and nothing touches the real user's files. Tests run in parallel
// under CTest.
static std::filesystem::path makeIsolatedHome()
{
    auto base = std::filesystem::temp_directory_path() / "zellbox-test-XXXXXX";
    std::string pattern = base.string();
    if (mkdtemp (pattern.data()) == nullptr)
        return {};

    const std::filesystem::path home (pattern);
    std::filesystem::create_directories (home / ".config");
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    std::filesystem::create_directories (home / "run");
    std::filesystem::permissions (home / "run", std::filesystem::perms::owner_all);
    setenv ("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    // Others may pass through (not list) the home, so a test that drops to another user reaches its scratch folder.
    std::filesystem::permissions (home, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                            std::filesystem::perms::others_exec);
    std::filesystem::create_directories (home / "tmp");
    setenv ("TMPDIR", (home / "tmp").c_str(), 1);
    unsetenv ("ZELLBOX_STARTUP_LOG");
    unsetenv ("ZELLBOX_UPDATE_FEED");
    unsetenv ("ZELLBOX_TEST_CRASH");
    unsetenv ("ZELLBOX_TEST_FREEZE");
    unsetenv ("ZELLBOX_TEST_STEPS");

    // Opening any audio device scans JACK, so every engine in every parallel test would knock on the test server.
    // Only the JACK tests use it: they take its name back from ZELLBOX_TEST_JACK_SERVER.
    if (const char* server = std::getenv ("JACK_DEFAULT_SERVER"); server != nullptr && *server != 0)
        setenv ("ZELLBOX_TEST_JACK_SERVER", server, 1);
    else
        unsetenv ("ZELLBOX_TEST_JACK_SERVER");

    setenv ("JACK_DEFAULT_SERVER", "zellbox-no-server", 1);
    return home;
}

int main (int argc, char** argv)
{
    const auto home = makeIsolatedHome();
    x11test::ignoreXErrorsLikeTheApplication();

    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();

    // JUCE's process-wide singletons go before exit, so the leak detector only reports real leaks.
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();

    if (! home.empty() && std::getenv ("ZELLBOX_KEEP_TEST_HOME") == nullptr)
    {
        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    }
    return result;
}
