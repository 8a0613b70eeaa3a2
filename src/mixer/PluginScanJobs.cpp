/*
 * Runs the directory scan and the retry scan of plugin files against a known-plugin list, and
 * saves, clears and reloads what they leave behind. The jobs meet the rest of the program in the
 * shared scan state: the run functions write its counts and current name and read its cancel flag,
 * while the prepare functions empty its failed list. The order is prepare, run, then
 * saveScanResults. currentProgress reads the same counts while a run goes on.
 */
#include "mixer/PluginScanJobs.h"

#include "app/DataFolder.h"
#include "app/FailedPlugins.h"
#include "app/PluginScanner.h"
#include "mixer/BrowserRules.h"
#include "platform/WholeFileWriter.h"

namespace zell::pluginscan
{
namespace
{
// The name is a string, which cannot be read and written at once from two threads, so it changes
// only under the state's lock.
void setCurrentName (const juce::String& name)
{
    auto& state = pluginScanState();
    const juce::ScopedLock sl (state.lock);
    state.currentPlugin = name;
}

void emptyFailedList()
{
    for (const auto& file : pluginScanState().getFailed())
        failedplugins::forget (file);
}
} // namespace

juce::File knownPluginsFile()
{
    return dataFolder().getChildFile ("known_plugins.xml");
}

juce::File crashMarkerFile()
{
    return tempFolder().getChildFile ("Zellbox_scan.xml");
}

void prepareDirectoryScan (juce::KnownPluginList& list)
{
    list.clearBlacklistedFiles();
    // JUCE's directory scanner blacklists the files named in this marker when it is constructed,
    // so a leftover marker would undo the clearing above.
    crashMarkerFile().deleteFile();
    emptyFailedList();
}

void runDirectoryScan (juce::KnownPluginList& list, juce::AudioPluginFormatManager& formats,
                       const juce::StringArray& folders)
{
    auto& state = pluginScanState();
    juce::FileSearchPath path;

    for (const auto& folder : folders)
        path.addIfNotAlreadyThere (juce::File (folder));

    for (auto* format : formats.getFormats())
    {
        if (state.cancel.load())
            return;

        // The count the progress is measured against; the directory scanner finds the same files.
        state.done = 0;
        state.total = format->searchPathsForPlugins (path, true, false).size();
        juce::PluginDirectoryScanner scanner (list, *format, path, true, crashMarkerFile(), false);
        juce::String name;

        while (!state.cancel.load())
        {
            const auto more = scanner.scanNextFile (true, name);
            // The loop calls the scanner once even when a format has no files; the cap then keeps
            // done at 0 of 0 instead of 1 of 0.
            state.done = juce::jmin (state.done.load() + 1, state.total.load());
            setCurrentName (name);

            if (!more)
                break;
        }
    }
}

juce::StringArray prepareRetry (juce::KnownPluginList& list)
{
    // Copied before the failed list is emptied below, since the caller needs these paths for
    // runRetryScan.
    const auto files = pluginScanState().getFailed();

    if (files.isEmpty())
        return {};

    list.clearBlacklistedFiles();
    emptyFailedList();
    return files;
}

void runRetryScan (juce::KnownPluginList& list, juce::AudioPluginFormatManager& formats, const juce::StringArray& files)
{
    auto& state = pluginScanState();
    state.done = 0;
    state.total = files.size();

    for (const auto& file : files)
    {
        if (state.cancel.load())
            break;

        setCurrentName (browser::retryDisplayName (file));

        for (auto* format : formats.getFormats())
        {
            juce::OwnedArray<juce::PluginDescription> found;
            list.scanAndAddFile (file, true, found, *format);
        }

        // Counted once per file, after every format has tried it, to match a total that counts
        // files.
        ++state.done;
    }

    // A cancelled retry also ends as full: stopped after 3 of 8 files, done goes from 3 to 8.
    state.done = state.total.load();
}

bool saveScanResults (juce::KnownPluginList& list)
{
    const auto file = knownPluginsFile();
    file.getParentDirectory().createDirectory();
    bool saved = false;

    if (const auto xml = list.createXml())
    {
        const auto text = xml->toString();
        saved = platform::writeWholeFile (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // save() stands first so that the failed list is written even when the known list could not
    // be; the other way round, && would skip it.
    return failedplugins::save() && saved;
}

void clearAll (juce::KnownPluginList& list)
{
    list.clear();
    knownPluginsFile().deleteFile();
    emptyFailedList();
    failedplugins::save();
}

void loadFailedList()
{
    const auto file = failedplugins::listFile();

    if (!file.existsAsFile())
        return;

    emptyFailedList();
    failedplugins::useList (file);
}

double currentProgress()
{
    const auto& state = pluginScanState();
    const auto total = state.total.load();
    // A total of 0 gives 0 and avoids the division; 3 of 12 gives 0.25. The two counts are loaded
    // separately and may belong to different moments, which the limit absorbs. In a directory scan
    // the value starts again at 0 for each format.
    return total > 0 ? juce::jlimit (0.0, 1.0, (double)state.done.load() / total) : 0.0;
}
} // namespace zell::pluginscan
