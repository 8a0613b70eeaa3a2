#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace engine
{
class AudioTrack;
}

/** The browser panel's rules, testable without a window. Message thread unless marked. */
namespace zell::browser
{
/** The extensions the browser shows and searches: audio and MIDI files. */
inline constexpr const char* browsableExtensions = "wav;aif;aiff;flac;mp3;ogg;m4a;mid;midi";

/** [any] Whether a file has one of the browsable extensions (letter case ignored). */
bool isBrowsableFile (const juce::File&);

/** The folder the browser opens: the stored one when it is a folder, else the music folder when it is one, else
    home. */
juce::File chooseBrowsedFolder (const juce::String& stored, const juce::File& music, const juce::File& home);

/** The most results a file search keeps. */
inline constexpr int maxSearchResults = 1000;

/** The browsable files below root whose names hold the query (letter case ignored), in the file system's order,
    at most limit of them. Links are followed, but each folder is entered once, so a link cycle ends the walk.
    Empty for a query of blanks or a root that is not a folder. */
juce::Array<juce::File> searchFiles (const juce::File& root, const juce::String& query, int limit = maxSearchResults);

/** The plugin list's views, as the view selector's ids. */
enum PluginView
{
    allPlugins = 1,
    instrumentsOnly = 2,
    effectsOnly = 3,
    failedToScan = 4
};

/** The indices into types shown in a plugin view, in list order: instruments or effects only as the view says,
    and with a search text (trimmed) only those whose name or manufacturer holds it, letter case ignored. */
juce::Array<int> filterPluginRows (const juce::Array<juce::PluginDescription>& types, int view,
                                   const juce::String& search);

/** The failed entries shown for a search text (trimmed): all for none, else those whose file name, or else whole
    path, holds it, letter case ignored. */
juce::StringArray filterFailedRows (const juce::StringArray& failed, const juce::String& search);

/** A failed entry's name as its row shows it: the part after its last slash, the whole entry without one. */
juce::String failedEntryName (const juce::String& entry);

/** The program and arguments that open the folder holding a file in the desktop's file manager: run as an
    argument list, never through a shell, so no character of a folder's name is taken as a command. */
juce::StringArray revealArguments (const juce::File&);

/** The toast that ends a scan. */
juce::String scanCompleteText (int known, int failed);

/** The plugins tab's status line when no scan runs. */
juce::String pluginStatusText (int known, int failed);

/** The retry button's text. */
juce::String retryButtonText (int failed);

/** What the progress view names while a failed plugin is scanned again: its file name without the extension. */
juce::String retryDisplayName (const juce::String& file);

/** The folders Scan System searches: the VST3 format's default locations, each once. */
juce::FileSearchPath systemVst3Folders();

/** Where a new plugin goes on a track: instruments first, effects in front of the track's fader (its last volume
    and pan), appended when it has none. */
int pluginInsertIndex (const engine::AudioTrack&, bool isInstrument);

/** The message boxes and the toast of a double-click on a plugin. */
juce::String noTrackTitle();
juce::String noTrackText();
juce::String couldNotLoadTitle();
juce::String couldNotLoadText (const juce::String& pluginName);
} // namespace zell::browser
