#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

namespace engine::test
{

/** One call that moves a file towards the disk: "fsync" or "fdatasync" of a path, or "rename" of path to `to`. */
struct FileSyncEvent
{
    juce::String call, path, to;
};

/** Records, while it lives, every fsync, fdatasync and rename of the process on any thread. The test program defines
    these functions itself and hands each call on to the C library with dlsym (RTLD_NEXT). One at a time. */
class ScopedFileSyncRecorder
{
public:
    ScopedFileSyncRecorder();
    ~ScopedFileSyncRecorder();

    std::vector<FileSyncEvent> getEvents() const;
    void add (FileSyncEvent);

private:
    mutable std::mutex mutex;
    std::vector<FileSyncEvent> events;
};

/** The calls an strace log (-f -y) shows, in order. */
std::vector<FileSyncEvent> parseStraceLog (const juce::String& log);

/** Empty when the events show a sibling of target synced, then renamed over target, then target's folder synced;
    otherwise what is missing. */
juce::String checkSyncedReplace (const std::vector<FileSyncEvent>& events, const juce::File& target);

} // namespace engine::test
