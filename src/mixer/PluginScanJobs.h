#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The browser's plugin scan jobs over a known-plugin list, without a window, so the panel and the scan tool run
    the same scan. Progress, the plugin being scanned, the cancel flag and the failed list are the scan state's
    (zell::pluginScanState); every plugin file goes through the list's custom scanner (a child process each). */
namespace zell::pluginscan
{
/** "known_plugins.xml" in the data folder. */
juce::File knownPluginsFile();

/** The crash marker "Zellbox_scan.xml" in the temp folder. */
juce::File crashMarkerFile();

/** [message] Readies a directory scan: clears the list's blacklist, deletes the crash marker and empties the
    failed list. */
void prepareDirectoryScan (juce::KnownPluginList&);

/** [scan thread] Scans the folders (recursively) with each format, skipping files that are listed and up to date;
    stops at the next file once the scan state's cancel flag is set. */
void runDirectoryScan (juce::KnownPluginList&, juce::AudioPluginFormatManager&, const juce::StringArray& folders);

/** [message] Readies a retry: the failed list's entries, after the list's blacklist and the failed list are
    cleared; nothing is cleared when the failed list is empty. */
juce::StringArray prepareRetry (juce::KnownPluginList&);

/** [scan thread] Examines each file again, in order, with each format; stops at the next file on cancel. */
void runRetryScan (juce::KnownPluginList&, juce::AudioPluginFormatManager&, const juce::StringArray& files);

/** [message] The end of a scan: writes "known_plugins.xml" and the failed list (deleted when empty) through
    temporary files. False when either could not be written. */
bool saveScanResults (juce::KnownPluginList&);

/** [message] Clear List: empties the known list and the failed list and deletes both files. */
void clearAll (juce::KnownPluginList&);

/** [message] Makes the data folder's failed list file the scan state's failed list; a missing file changes
    nothing. */
void loadFailedList();

/** [any] The scan's progress from the scan state, 0 to 1. */
double currentProgress();
} // namespace zell::pluginscan
