/*
 * Records file syncs and renames in the order they happen and judges whether a file was replaced
 * durably. Functions with the C library's own names take the process's calls, pass them on to the
 * real ones and report them to the live recorder, if there is one. A parser builds the same kind
 * of events from the text of an strace log. The final check works on either list, and it relies
 * purely on the order of the events.
 */
#include "engine/FileSyncRecorder.h"

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Null while no recorder is alive, in which case calls are passed on without being noted. There is
// one slot, so only one recorder can be active at a time.
std::atomic<engine::test::ScopedFileSyncRecorder*> recorder{nullptr};

// Asks the proc file system which path a descriptor has open. readlink adds no terminator, so the
// returned length is used; when it fails, the text is for example "fd 5".
juce::String pathOf (int fd)
{
    char path[4096] = {};
    const auto length = ::readlink (("/proc/self/fd/" + std::to_string (fd)).c_str(), path, sizeof (path) - 1);
    return length > 0 ? juce::String::fromUTF8 (path, (int)length) : juce::String ("fd " + juce::String (fd));
}

// Gives an absolute path. A relative name is resolved against the folder's descriptor, or against
// the working directory for AT_FDCWD.
juce::String pathAt (int folderFd, const char* path)
{
    if (path == nullptr || path[0] == '/' || folderFd == AT_FDCWD)
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path)).getFullPathName();

    return pathOf (folderFd) + "/" + juce::String::fromUTF8 (path);
}

void record (const char* call, const juce::String& path, const juce::String& to = {})
{
    if (auto* r = recorder.load())
        r->add ({call, path, to});
}

// RTLD_NEXT looks up the name in the objects loaded after this one. A plain call would reach the
// wrapper itself again and recurse without end.
template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

extern "C"
{
    int fsync (int fd)
    {
        static const auto real = next<int (*) (int)> ("fsync");
        const auto result = real (fd);
        record ("fsync", pathOf (fd));
        return result;
    }

    int fdatasync (int fd)
    {
        static const auto real = next<int (*) (int)> ("fdatasync");
        const auto result = real (fd);
        record ("fdatasync", pathOf (fd));
        return result;
    }

    int rename (const char* from, const char* to) noexcept
    {
        static const auto real = next<int (*) (const char*, const char*)> ("rename");
        const auto result = real (from, to);

        if (result == 0)
            record ("rename", pathAt (AT_FDCWD, from), pathAt (AT_FDCWD, to));

        return result;
    }

    // Recorded under the name "rename", so the check need not tell the two calls apart.
    int renameat (int fromFolder, const char* from, int toFolder, const char* to) noexcept
    {
        static const auto real = next<int (*) (int, const char*, int, const char*)> ("renameat");
        const auto result = real (fromFolder, from, toFolder, to);

        if (result == 0)
            record ("rename", pathAt (fromFolder, from), pathAt (toFolder, to));

        return result;
    }
}

namespace engine::test
{

ScopedFileSyncRecorder::ScopedFileSyncRecorder()
{
    recorder = this;
}

ScopedFileSyncRecorder::~ScopedFileSyncRecorder()
{
    recorder = nullptr;
}

// Returns a copy made under the lock, since other threads may still be adding events.
std::vector<FileSyncEvent> ScopedFileSyncRecorder::getEvents() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return events;
}

void ScopedFileSyncRecorder::add (FileSyncEvent event)
{
    const std::lock_guard<std::mutex> lock (mutex);
    events.push_back (std::move (event));
}

std::vector<FileSyncEvent> parseStraceLog (const juce::String& log)
{
    std::vector<FileSyncEvent> events;

    for (const auto& line : juce::StringArray::fromLines (log))
    {
        // "1234  fsync(5</path>) = 0" and "1234  rename("/from", "/to") = 0"; failed calls are left out.
        if (!line.contains (") = 0"))
            continue;

        // The bracket in the search text belongs to the match and is cut off for the event's name.
        // "fdatasync(" does not contain "fsync(", so one call is not counted twice.
        for (const auto* call : {"fsync(", "fdatasync("})
            if (line.contains (call))
                events.push_back (
                    {juce::String (call).dropLastCharacters (1),
                     line.fromFirstOccurrenceOf ("<", false, false).upToLastOccurrenceOf (">", false, false)});

        // Also matches renameat and its kin, whose extra arguments are unquoted. A sync line whose
        // path merely contains the word has no quoted names and adds nothing.
        if (line.contains ("rename"))
        {
            juce::StringArray quoted;
            auto rest = line.fromFirstOccurrenceOf ("(", false, false);

            // Each round drops the text through an opening quote, takes what precedes the closing
            // one and drops that too: ("/a", "/b") yields /a, then /b.
            while (rest.contains ("\""))
            {
                rest = rest.fromFirstOccurrenceOf ("\"", false, false);
                quoted.add (rest.upToFirstOccurrenceOf ("\"", false, false));
                rest = rest.fromFirstOccurrenceOf ("\"", false, false);
            }

            if (quoted.size() == 2)
                events.push_back ({"rename", quoted[0], quoted[1]});
        }
    }

    return events;
}

// Returns an empty string when the replace was done in the durable order, otherwise the first
// reason found. For events 0 sync of the new file, 1 rename, 2 sync of the folder, the rename is
// at 1 and both searches succeed.
juce::String checkSyncedReplace (const std::vector<FileSyncEvent>& events, const juce::File& target)
{
    const auto isSyncOf = [] (const FileSyncEvent& e, const juce::String& path)
    { return (e.call == "fsync" || e.call == "fdatasync") && e.path == path; };

    int renamed = -1;

    // Runs to the end without stopping, so the last rename onto the target is the one judged.
    for (int i = 0; i < (int)events.size(); ++i)
        if (events[(size_t)i].call == "rename" && events[(size_t)i].to == target.getFullPathName())
            renamed = i;

    if (renamed < 0)
        return "nothing was renamed over " + target.getFullPathName();

    const auto& from = events[(size_t)renamed].path;

    // A rename replaces its target atomically only within one file system, which a file in the
    // same folder ensures.
    if (juce::File (from).getParentDirectory() != target.getParentDirectory())
        return from + " is not a sibling of the target";

    bool syncedBefore = false, folderAfter = false;

    // Only syncs ahead of the rename count: otherwise a crash could leave the new name on contents
    // that never reached the disk.
    for (int i = 0; i < renamed; ++i)
        syncedBefore = syncedBefore || isSyncOf (events[(size_t)i], from);

    // The rename itself is a change to the folder, so the folder needs its own sync afterwards to
    // make the new entry last.
    for (int i = renamed + 1; i < (int)events.size(); ++i)
        folderAfter = folderAfter || isSyncOf (events[(size_t)i], target.getParentDirectory().getFullPathName());

    if (!syncedBefore)
        return from + " was not synced before its rename";

    if (!folderAfter)
        return "the folder was not synced after the rename";

    return {};
}

} // namespace engine::test
