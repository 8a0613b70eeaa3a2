/*
 * Holds the browser's decisions as free functions that take their input as arguments: which files
 * and folders to show, which plugin rows match, where a plugin goes on a track, and what the
 * messages say. The file search walks the tree recursively through std::filesystem, sharing one
 * result list and one set of entered folders across the recursion. The filters build new arrays
 * and leave their input unchanged.
 */
#include "mixer/BrowserRules.h"

#include "engine/model/AudioTrack.h"
#include "mixer/MixerRackRules.h"

#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace zell::browser
{
bool isBrowsableFile (const juce::File& file)
{
    return file.hasFileExtension (browsableExtensions);
}

juce::File chooseBrowsedFolder (const juce::String& stored, const juce::File& music, const juce::File& home)
{
    // The absolute-path test comes first because an empty or relative setting is not a valid path
    // for juce::File; such a value falls through to the music folder or home.
    if (juce::File::isAbsolutePath (stored) && juce::File (stored).isDirectory())
        return juce::File (stored);

    return music.isDirectory() ? music : home;
}

namespace
{
/** The browsable extensions in lower case, with their dots. */
const juce::StringArray& extensionsWithDots()
{
    static const auto list = []
    {
        // Built once, on first use: "wav;aif" becomes ".wav" and ".aif", the form in which
        // std::filesystem returns an extension.
        auto parts = juce::StringArray::fromTokens (browsableExtensions, ";", "");

        for (auto& part : parts)
            part = "." + part;

        return parts;
    }();
    return list;
}

bool hasBrowsableExtension (const std::filesystem::path& name)
{
    // "Take.WAV" gives ".WAV", which matches because case is ignored. A file named just ".wav" has
    // no extension by the standard's rule and is left out.
    return extensionsWithDots().contains (juce::String (juce::CharPointer_UTF8 (name.extension().c_str())), true);
}

/** Walks one folder and those below it in the file system's order. Only the file type that the folder listing
    gives is read for most entries, so a keystroke costs little more than listing the tree. Each folder is entered
    once (by device and inode), so a link back up the tree cannot make the walk endless. */
void walk (const std::filesystem::path& folder, const juce::String& wanted, int limit, juce::Array<juce::File>& results,
           std::set<std::pair<dev_t, ino_t>>& entered)
{
    struct stat info
    {
    };

    // stat follows links, so a linked folder has the identity of its target and the second insert
    // fails. A folder that cannot be examined is skipped.
    if (::stat (folder.c_str(), &info) != 0 || !entered.insert ({info.st_dev, info.st_ino}).second)
        return;

    std::error_code error;

    // The error-code overloads do not throw for file system errors: an unreadable folder ends its
    // own loop, and results found so far are kept.
    for (std::filesystem::directory_iterator it (folder, error), end; !error && it != end; it.increment (error))
    {
        // Tested before each entry, also after a nested walk returns, so once the limit is reached
        // the whole recursion unwinds without adding more.
        if (results.size() >= limit)
            return;

        const auto& entry = *it;
        // Separate from the loop's error, so one entry whose type cannot be read, such as a
        // dangling link, does not end the listing.
        std::error_code typeError;

        if (entry.is_directory (typeError))
        {
            walk (entry.path(), wanted, limit, results, entered);
            continue;
        }

        const auto name = entry.path().filename();

        // The name tests come first because the file type may need another system call, for a link
        // for example.
        if (hasBrowsableExtension (name) &&
            juce::String (juce::CharPointer_UTF8 (name.c_str())).containsIgnoreCase (wanted) &&
            entry.is_regular_file (typeError))
            results.add (juce::File (juce::CharPointer_UTF8 (entry.path().c_str())));
    }
}
} // namespace

juce::Array<juce::File> searchFiles (const juce::File& root, const juce::String& query, int limit)
{
    juce::Array<juce::File> results;
    const auto wanted = query.trim();

    // An empty query must stop here, since an empty string is contained in every name and would
    // match the whole tree.
    if (wanted.isEmpty() || !root.isDirectory())
        return results;

    std::set<std::pair<dev_t, ino_t>> entered;
    walk (std::filesystem::path (root.getFullPathName().toStdString()), wanted, limit, results, entered);
    return results;
}

juce::Array<int> filterPluginRows (const juce::Array<juce::PluginDescription>& types, int view,
                                   const juce::String& search)
{
    juce::Array<int> rows;
    const auto text = search.trim();

    for (int i = 0; i < types.size(); ++i)
    {
        const auto& type = types.getReference (i);

        // A view other than these two lets both kinds through. For a synth, a reverb and a
        // sampler, instrumentsOnly gives rows {0, 2}.
        if ((view == instrumentsOnly && !type.isInstrument) || (view == effectsOnly && type.isInstrument))
            continue;

        if (text.isNotEmpty() && !type.name.containsIgnoreCase (text) &&
            !type.manufacturerName.containsIgnoreCase (text))
            continue;

        // The index is stored, not the description, so callers must look it up in the same list,
        // in the same order.
        rows.add (i);
    }

    return rows;
}

juce::StringArray filterFailedRows (const juce::StringArray& failed, const juce::String& search)
{
    juce::StringArray rows;
    const auto text = search.trim();

    for (const auto& entry : failed)
        if (text.isEmpty() || failedEntryName (entry).containsIgnoreCase (text) || entry.containsIgnoreCase (text))
            rows.add (entry);

    return rows;
}

juce::String failedEntryName (const juce::String& entry)
{
    // "/opt/vst3/Echo.vst3" gives "Echo.vst3".
    return entry.containsChar ('/') ? entry.fromLastOccurrenceOf ("/", false, false) : entry;
}

juce::StringArray revealArguments (const juce::File& file)
{
    // Names the parent folder, because xdg-open given the file itself would try to open that file.
    return {"xdg-open", file.getParentDirectory().getFullPathName()};
}

juce::String scanCompleteText (int known, int failed)
{
    auto text = "Plugin scan complete - " + juce::String (known) + " plugins";

    // With 12 known and 0 failed the text ends after "12 plugins"; with 3 failed it gains ", 3
    // failed (use Retry failed)".
    if (failed > 0)
        text << ", " << failed << " failed (use Retry failed)";

    return text;
}

juce::String pluginStatusText (int known, int failed)
{
    // 1 gives "1 plugin"; 0 and larger counts take the plural.
    auto text = juce::String (known) + (known == 1 ? " plugin" : " plugins");

    if (failed > 0)
        text << "  -  " << failed << " failed (Retry failed)";

    return text;
}

juce::String retryButtonText (int failed)
{
    return "Retry failed (" + juce::String (failed) + ")";
}

juce::String retryDisplayName (const juce::String& file)
{
    // "/opt/vst3/Echo.vst3" gives "Echo"; an entry that is not an absolute path is returned
    // unchanged, without being made into a juce::File.
    return juce::File::isAbsolutePath (file) ? juce::File (file).getFileNameWithoutExtension() : file;
}

juce::FileSearchPath systemVst3Folders()
{
    juce::FileSearchPath path;
    const auto defaults = juce::VST3PluginFormat().getDefaultLocationsToSearch();

    for (int i = 0; i < defaults.getNumPaths(); ++i)
        path.addIfNotAlreadyThere (defaults[i]);

    return path;
}

int pluginInsertIndex (const engine::AudioTrack& track, bool isInstrument)
{
    // Index 0 puts a new instrument ahead of everything on the track, including an instrument
    // already there.
    return isInstrument ? 0 : zell::mixer::faderIndex (track);
}

juce::String noTrackTitle()
{
    return "No track selected";
}

juce::String noTrackText()
{
    return "Click a track's header to select it first, then double-click a plugin.";
}

juce::String couldNotLoadTitle()
{
    return "Couldn't load plugin";
}

juce::String couldNotLoadText (const juce::String& pluginName)
{
    return "The engine couldn't create \"" + pluginName + "\".";
}
} // namespace zell::browser
