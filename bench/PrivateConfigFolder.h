#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace benchsupport
{
/** Points the per-user config folder of this process at a folder of its own before anything resolves the data
    folder, so the benchmarks never write into the real user's settings or data folder. */
struct PrivateConfigFolder
{
    PrivateConfigFolder()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("zellbox-bench-config", {}, false);
        folder.createDirectory();
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~PrivateConfigFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

/** One for the whole benchmark run, made while the program starts. */
inline const PrivateConfigFolder privateConfig;
} // namespace benchsupport
