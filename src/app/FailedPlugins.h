#pragma once

#include <juce_core/juce_core.h>

namespace engine
{
class ExternalPlugin;
}

#include <cstdint>
#include <vector>

namespace zell
{
/** A plugin kept from loading: its file (a VST3 bundle's full path, as the known-plugin list names it) and why. */
struct FailedPlugin
{
    juce::String file, reason;
};

/** The plugins that must not load: the plugin scanner's failed list, kept as "PluginScanFailed.txt" beside
    "known_plugins.xml" in the data folder, one plugin file a line, each optionally followed by a tab and why.

    A plugin that crashes the program, or stops it responding until it is ended, is blamed where it happened: the
    crash handler and the freeze watch write its file to a small marker in the data folder ("PluginTrouble.txt"),
    and the next start moves it onto the failed list. Its instances then load turned off: they keep their settings
    and place, pass the sound through, and can be turned on again. The list itself is the scan state's
    (pluginScanState()); this adds the reasons and the file. Any thread unless marked. */
namespace failedplugins
{
/** "PluginScanFailed.txt" beside the known-plugin list file. */
juce::File listFileBeside (const juce::File& knownPluginList);

/** The data folder's list file. */
juce::File listFile();

/** The entries of a list file: lines that hold nothing but white space dropped, a tab parting file and reason;
    empty when the file is missing or cannot be read. */
std::vector<FailedPlugin> read (const juce::File&);

/** Writes the entries through a temporary file (CR LF between lines), or deletes the file when there are none. */
bool write (const juce::File&, const std::vector<FailedPlugin>&);

/** [message] At start-up: makes the data folder's list the scan state's failed list, adds what the last run
    blamed (then the marker goes and the list file is rewritten) and makes the marker ready for this run's crash
    handler and freeze watch. Returns the plugins newly blamed. */
std::vector<FailedPlugin> loadAtStartUp();

/** Makes a list file's entries the scan state's failed list (a tool renders with the user's list). */
void useList (const juce::File&);

/** The failed list's entry a plugin instance falls under (its stored file, else the file of its known-list entry);
    empty when it is on the list under neither. */
juce::String failedFileOf (const engine::ExternalPlugin&);

/** Whether the plugin file is on the failed list, and why (empty reason when it is on it without one). */
bool isFailed (const juce::String& file);
juce::String reasonFor (const juce::String& file);

/** [message] Puts a plugin on the list with its reason, or takes it off, and saves the data folder's list. */
void add (const FailedPlugin&);
void remove (const juce::String& file);

/** Takes a plugin off the list and forgets its reason, without saving (a scan empties the list, then saves). */
void forget (const juce::String& file);

/** [message] Writes the list with its reasons to the data folder's list file, or deletes that file when the list
    is empty. */
bool save();

/** The VST3 bundle that holds the code at an address (the path up to and including ".vst3"), written into out;
    false when the code is in no bundle. Allocates nothing: a signal handler may call it. */
bool bundleHoldingCode (uintptr_t address, char* out, size_t capacity) noexcept;

/** Blames the bundle holding the code at the first of the addresses that lies in one: appends its file and the
    reason to the marker and gives the file in blamed (NUL-terminated). Allocates nothing and takes no lock: a
    signal handler may call it. False when no address lies in a bundle or the marker cannot be written. */
bool blameCodeAt (const uintptr_t* addresses, int count, const char* reason, size_t reasonLength, char* blamed,
                  size_t blamedCapacity) noexcept;

/** Removes what this run blamed (a freeze that ended on its own); what an earlier run left stays. */
void forgetBlame();

/** The marker file (empty before loadAtStartUp). */
juce::File markerFile();
} // namespace failedplugins
} // namespace zell
