/*
 * Remembers which plugin files must stay off, and why, across runs and crashes. In memory the scan
 * state holds the files and a locked map holds the reasons; on disk both become one list,
 * rewritten whole from memory after a change. A crash handler cannot use those, so blameCodeAt
 * appends to a separate marker file with a fixed buffer and plain system calls. loadAtStartUp
 * moves the marker's entries onto the list at the next start and sets the marker's path, so it
 * must run before any blame can be recorded.
 */
#include "app/FailedPlugins.h"

#include "app/DataFolder.h"
#include "app/PluginScanner.h"
#include "engine/plugins/ExternalPlugin.h"
#include "platform/WholeFileReader.h"
#include "platform/WholeFileWriter.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace zell::failedplugins
{
namespace
{
constexpr juce::int64 maxListBytes = 4 * 1024 * 1024;
constexpr const char* markerName = "PluginTrouble.txt";

// Written once at start-up, read by a signal handler.
char markerPath[4096] = {};
// Whether the marker holds only what this run blamed, and whether it blamed anything.
std::atomic<bool> markerIsThisRuns{false}, blamedThisRun{false};

// Guards the reasons map alone; the failed files are kept by the scan state.
juce::CriticalSection reasonsLock;
std::map<juce::String, juce::String>& reasons()
{
    static std::map<juce::String, juce::String> map; // by plugin file, exactly
    return map;
}

// Keeps one entry per file at its first position, and the last reason that is not empty wins:
// "crashed", then "", then "froze" for one file leaves "froze".
void append (std::vector<FailedPlugin>& list, const FailedPlugin& entry)
{
    for (auto& known : list)
        if (known.file == entry.file)
        {
            if (entry.reason.isNotEmpty())
                known.reason = entry.reason;

            return;
        }

    list.push_back (entry);
}

// The scan state decides which files are listed. A reason whose file is not marked as failed is
// therefore never written out.
std::vector<FailedPlugin> current()
{
    std::vector<FailedPlugin> list;
    const juce::ScopedLock sl (reasonsLock);

    for (const auto& file : pluginScanState().getFailed())
    {
        const auto found = reasons().find (file);
        list.push_back ({file, found != reasons().end() ? found->second : juce::String()});
    }

    return list;
}

// An entry without a reason still marks the file as failed but does not wipe a reason already
// known.
void take (const FailedPlugin& entry)
{
    pluginScanState().addFailed (entry.file);
    const juce::ScopedLock sl (reasonsLock);

    if (entry.reason.isNotEmpty() || reasons().count (entry.file) == 0)
        reasons()[entry.file] = entry.reason;
}

// A write may take fewer bytes than offered: if 4 of 10 go out, the loop goes on at the fifth with
// 6 left. Zero counts as failure, so the loop cannot spin.
bool writeAll (int fd, const char* text, size_t length) noexcept
{
    while (length > 0)
    {
        const auto written = ::write (fd, text, length);

        if (written <= 0)
            return false;

        text += written;
        length -= (size_t)written;
    }

    return true;
}
} // namespace

juce::File listFileBeside (const juce::File& knownPluginList)
{
    return knownPluginList.getSiblingFile ("PluginScanFailed.txt");
}

juce::File listFile()
{
    return listFileBeside (dataFolder().getChildFile ("known_plugins.xml"));
}

// Gives an empty File until loadAtStartUp has stored a path.
juce::File markerFile()
{
    return markerPath[0] != 0 ? juce::File (juce::CharPointer_UTF8 (markerPath)) : juce::File();
}

// A missing and an unreadable file both give an empty list, so the caller cannot tell them apart.
std::vector<FailedPlugin> read (const juce::File& file)
{
    std::vector<FailedPlugin> list;
    juce::String text;

    if (!file.existsAsFile() || platform::readWholeTextFile (file, maxListBytes, text).failed())
        return list;

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        if (line.trim().isEmpty())
            continue;

        // A line without a tab is all path and has no reason. The path is kept untrimmed, because
        // files are compared exactly.
        const auto path = line.upToFirstOccurrenceOf ("\t", false, false);
        append (list, {path, line.fromFirstOccurrenceOf ("\t", false, false).trim()});
    }

    return list;
}

bool write (const juce::File& file, const std::vector<FailedPlugin>& list)
{
    // An empty list is stored as no file at all, and a file already absent counts as success.
    if (list.empty())
        return !file.exists() || file.deleteFile();

    juce::StringArray lines;

    for (const auto& entry : list)
        lines.add (entry.reason.isNotEmpty() ? entry.file + "\t" + entry.reason : entry.file);

    const auto text = lines.joinIntoString ("\r\n");
    file.getParentDirectory().createDirectory();
    return platform::writeWholeFile (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Adds to what is in memory and saves nothing.
void useList (const juce::File& file)
{
    for (const auto& entry : read (file))
        take (entry);
}

std::vector<FailedPlugin> loadAtStartUp()
{
    // The list goes in before the marker, so a newer reason from the marker replaces the stored
    // one.
    useList (listFile());

    const auto marker = dataFolder().getChildFile (markerName);
    std::vector<FailedPlugin> blamed;

    for (const auto& entry : read (marker))
        if (entry.file.isNotEmpty())
            append (blamed, entry);

    for (const auto& entry : blamed)
        take (entry);

    // Only once the list holds them does the marker go: a start that fails now finds them again.
    if (!blamed.empty() && write (listFile(), current()))
        marker.deleteFile();

    const auto path = marker.getFullPathName().toStdString();

    // The terminating zero must fit too: 4095 bytes are stored, 4096 are not. The path then stays
    // empty, which turns blaming off for this run.
    if (path.size() < sizeof (markerPath))
        std::memcpy (markerPath, path.c_str(), path.size() + 1);

    // True when no marker is left, so one that appears later holds only this run's blame and
    // forgetBlame may delete it.
    markerIsThisRuns = !marker.exists();
    return blamed;
}

// The path stored with the plugin is tried before the one in the known list. The path returned is
// the one on the failed list, ready for reasonFor or remove.
juce::String failedFileOf (const engine::ExternalPlugin& plugin)
{
    if (const auto stored = plugin.getPluginDescription().fileOrIdentifier; isFailed (stored))
        return stored;

    if (const auto known = plugin.findKnownDescription(); known && isFailed (known->fileOrIdentifier))
        return known->fileOrIdentifier;

    return {};
}

bool isFailed (const juce::String& file)
{
    return file.isNotEmpty() && pluginScanState().getFailed().contains (file);
}

// An empty result means either an unknown file or one that failed without a reason.
juce::String reasonFor (const juce::String& file)
{
    const juce::ScopedLock sl (reasonsLock);
    const auto found = reasons().find (file);
    return found != reasons().end() ? found->second : juce::String();
}

void add (const FailedPlugin& entry)
{
    take (entry);
    write (listFile(), current());
}

void remove (const juce::String& file)
{
    forget (file);
    save();
}

// Changes memory only, so several files can be dropped before one save; remove does both for a
// single file.
void forget (const juce::String& file)
{
    pluginScanState().removeFailed (file);
    const juce::ScopedLock sl (reasonsLock);
    reasons().erase (file);
}

bool save()
{
    return write (listFile(), current());
}

// Asks the loader which binary holds the address and cuts its path after the bundle name:
// "/p/.vst3/Foo.vst3/Contents/x/Foo.so" gives "/p/.vst3/Foo.vst3". On false the buffer is left
// untouched.
bool bundleHoldingCode (uintptr_t address, char* out, size_t capacity) noexcept
{
    Dl_info info{};

    if (address == 0 || capacity == 0 || dladdr (reinterpret_cast<void*> (address), &info) == 0 ||
        info.dli_fname == nullptr)
        return false;

    // The binary lies in the bundle's "Contents" folder; the user's own plugin folder is "~/.vst3" itself.
    const char* end = std::strstr (info.dli_fname, ".vst3/Contents/");

    if (end == nullptr)
        return false;

    const auto length = static_cast<size_t> (end - info.dli_fname) + 5; // through ".vst3"

    // One byte more is needed for the terminator: a path of 20 bytes needs a capacity of 21.
    if (length + 1 > capacity)
        return false;

    std::memcpy (out, info.dli_fname, length);
    out[length] = 0;
    return true;
}

// The first address that lies in a bundle takes the blame and the rest are not looked at, so the
// order of the addresses decides. False means that no complete line was written.
bool blameCodeAt (const uintptr_t* addresses, int count, const char* reason, size_t reasonLength, char* blamed,
                  size_t blamedCapacity) noexcept
{
    if (markerPath[0] == 0)
        return false;

    for (int i = 0; i < count; ++i)
    {
        if (!bundleHoldingCode (addresses[i], blamed, blamedCapacity))
            continue;

        // Appending keeps the lines of an earlier run that have not yet reached the list.
        const int fd = ::open (markerPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);

        if (fd < 0)
            return false;

        // Writes the form that read() takes apart: path, tab, reason, line end. The first failed
        // part stops the rest.
        const auto ok = writeAll (fd, blamed, std::strlen (blamed)) && writeAll (fd, "\t", 1) &&
                        writeAll (fd, reason, reasonLength) && writeAll (fd, "\n", 1);
        ::close (fd);
        blamedThisRun = true;
        return ok;
    }

    return false;
}

// The exchange comes last in the test, so the flag is cleared only when the marker may be deleted,
// and a second call does nothing until something is blamed again.
void forgetBlame()
{
    // What an earlier run blamed, and could not yet move onto the list, stays.
    if (const auto marker = markerFile(); marker != juce::File() && markerIsThisRuns && blamedThisRun.exchange (false))
        marker.deleteFile();
}
} // namespace zell::failedplugins
