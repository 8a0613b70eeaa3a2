/*
 * Opens an address through a small script found on PATH and compares what the script wrote down
 * with what was sent. The opener is a process of its own, so the test waits for its record to
 * appear.
 */
#include "platform/WebBrowser.h"

#include <gtest/gtest.h>

#include <cstdlib>

// A stand-in for xdg-open, first on PATH, records what it was given; the address must arrive as one argument and
// untouched, whatever shell characters it holds.
TEST (WebBrowser, HandsTheAddressOverAsOneArgumentWithoutAShell)
{
    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto record = folder.getChildFile ("opened.txt");
    const auto marker = folder.getChildFile ("ran-a-command");
    const auto opener = folder.getChildFile ("xdg-open");
    // Writes the argument count and the first argument to a .part file, then renames it, so the
    // record is never seen half written.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + record.getFullPathName() +
                                             ".part\"\nmv \"" + record.getFullPathName() + ".part\" \"" +
                                             record.getFullPathName() + "\"\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    const juce::String oldPath (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "");
    setenv ("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    // A shell would expand the $(...) part and create the marker file; ${IFS} gives it a blank
    // without one standing in the address.
    const auto address = "https://zellbox.org/a?b=1&c=$(touch${IFS}" + marker.getFullPathName() + ")#\"x";
    const bool started = zell::platform::openInWebBrowser (address);
    // Restored before the first assertion that could leave the test early.
    setenv ("PATH", oldPath.toRawUTF8(), 1);
    ASSERT_TRUE (started);

    for (int i = 0; i < 200 && !record.existsAsFile(); ++i)
        juce::Thread::sleep (10);

    ASSERT_TRUE (record.existsAsFile());
    EXPECT_EQ (record.loadFileAsString(), "1\n" + address + "\n");
    EXPECT_FALSE (marker.exists());
    folder.deleteRecursively();
}

TEST (WebBrowser, EmptyAddressOpensNothing)
{
    EXPECT_FALSE (zell::platform::openInWebBrowser ({}));
}
