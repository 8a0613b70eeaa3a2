#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace zell
{

/** The plugin scan's shared record: the cancel flag, progress, the plugin being scanned and the failed list. */
struct PluginScanState
{
    std::atomic<bool> cancel{false};
    std::atomic<int> done{0}, total{0};

    /** Guards currentPlugin and the failed list. */
    juce::CriticalSection lock;
    juce::String currentPlugin;

    /** Adds a plugin file or identifier once (letter case counts). */
    void addFailed (const juce::String& fileOrIdentifier);
    void removeFailed (const juce::String& fileOrIdentifier);
    juce::StringArray getFailed() const;

private:
    juce::StringArray failed;
};

/** The process's one record, made on first use. Any thread. */
PluginScanState& pluginScanState();

/** Examines each plugin in a child process of its own: the program started as
    `<executable> --scan-plugin <format> <result file> <plugin>`, polled every 30 ms, killed and reaped on cancel or
    past its time limit. A crash, hang or unreadable result puts the plugin on the failed list and answers true, so
    the scan goes on; a clean result takes it off. A cancel answers true with no result, so the plugin goes on no
    list and a later scan examines it again. Runs on the scan thread. */
class ZellPluginScanner : public juce::KnownPluginList::CustomScanner
{
public:
    /** The executable defaults to this program's own. */
    explicit ZellPluginScanner (int timeLimitMilliseconds, juce::File executable = {});

    bool findPluginTypesFor (juce::AudioPluginFormat&, juce::OwnedArray<juce::PluginDescription>& results,
                             const juce::String& fileOrIdentifier) override;

    const int timeLimitMs;

    static constexpr int pollIntervalMs = 30;

    /** A new, empty result file made under a fresh name in the Temp folder ("zellscan<n>.xml"), created exclusively
        so no other scan or program can share it; {} when none can be made. */
    static juce::File createResultFile();

private:
    juce::File executable;
};

/** The largest result document read from a scan child; a bundle of hundreds of plugins writes well under a
    megabyte. */
inline constexpr juce::int64 maxPluginScanResultBytes = 32 * 1024 * 1024;

/** Adds the descriptions of a scan child's "PLUGINS" document to results, read through the guarded XML parse: the
    child runs a plugin's code and may have left anything in the file's place. The failure names the file and why.
    Any thread. */
juce::Result readPluginScanResult (const juce::File& resultFile, juce::OwnedArray<juce::PluginDescription>& results);

/** The child's side: examines one plugin with the VST3 format only and writes a "PLUGINS" document of its
    descriptions (declaration, CR LF, wrapped at 60) through a temporary file. Arguments: "--scan-plugin", format
    name, result file, plugin. False when there were too few arguments or the document could not be written. */
bool writePluginScanResult (const juce::StringArray& arguments);

/** Closes every descriptor above 2 that the process inherited; a scan child calls it first, so a hung child holds
    none of the parent's devices or sockets. */
void closeInheritedDescriptors();

} // namespace zell
