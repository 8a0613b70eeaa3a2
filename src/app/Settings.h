#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace zell::settings
{
/** Typed access to "Zellbox.settings" in the data folder (XML, key names with case). Each call reads the file
    afresh; each set is saved before it returns. A settings file that is not a regular file or cannot be read
    reads as no settings. Message thread. */
bool getBool (const juce::String& key, bool defaultValue);
void setBool (const juce::String& key, bool value);
juce::String getString (const juce::String& key, const juce::String& defaultValue);
void setString (const juce::String& key, const juce::String& value);
double getDouble (const juce::String& key, double defaultValue);
void setDouble (const juce::String& key, double value);

/** A window's stored state text under "win_" + windowName; "" when none. */
juce::String restoreWindowState (const juce::String& windowName);
/** Stores a window's state text; an empty text is not stored. */
void saveWindowState (const juce::String& windowName, const juce::String& state);

/** The last browse folder when it still exists, else the user's Music folder. */
juce::File lastBrowseFolder();
/** Remembers a folder, or a file's parent folder, when that folder exists. */
void rememberBrowseFolder (const juce::File& fileOrFolder);

/** "uiScale" clamped to 1 .. 1.75. */
float uiScale();
/** "waveformZoom" read once per process, clamped to 1 .. 8; callers change it in place and store it themselves. */
float& waveformZoom();

//==============================================================================
/** "Zellbox.settings" in the data folder. */
juce::File settingsFile();

/** Where a settings file that could not be read is kept when the next set replaces it:
    "Zellbox.settings.unreadable" beside it. */
juce::File unreadableSettingsFile();
} // namespace zell::settings
