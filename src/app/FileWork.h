#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace zell
{
/** The progress sink handed to a piece of file work. On a progress window's worker it moves the window's bar and
    status line; inline it discards the reports. Called from the thread that runs the work. */
class FileWorkProgress
{
public:
    virtual ~FileWorkProgress() = default;

    /** fraction: 0 .. 1 for known progress, -1 for progress without a known end; an empty status keeps the last. */
    virtual void report (double fraction, const juce::String& status) = 0;
};

/** One copy job; ok is set by the copy to whether this file was copied completely. */
struct FileCopy
{
    juce::File source;
    juce::File destination;
    bool ok = false;
};

/** Runs file work and returns when it has returned. Unless runInline is set, and when called on the message
    thread of a running message manager, the work runs on a worker thread behind a modal progress window titled
    title (without a cancel button) while the caller waits in the window's loop; otherwise it runs at once on the
    calling thread. Work on the worker must touch no user-interface object but the progress sink; it may end early
    when juce::Thread::currentThreadShouldExit() turns true (the window was closed from outside). */
void runFileWork (const juce::String& title, const std::function<void (FileWorkProgress&)>& work, bool runInline);

/** Copies every entry and sets its ok flag, behind a progress window titled title when the sources together hold
    fileWorkWindowThreshold bytes or more, else on the calling thread. A destination is written under a temporary
    name beside it and renamed over it when complete, with the source's modification time; a failed copy leaves an
    older destination as it was. Reports no failure itself. */
void copyFilesWithProgress (std::vector<FileCopy>& copies, const juce::String& title);

/** Whether two existing files hold the same data: the same path, or the same size and equal bytes. */
bool filesAreIdentical (const juce::File& a, const juce::File& b);

//==============================================================================
/** Copies of this many bytes in total or more run behind a progress window (8 MiB). */
constexpr juce::int64 fileWorkWindowThreshold = 8 * 1024 * 1024;

/** The copy work behind copyFilesWithProgress on the calling thread, reporting to progress; totalBytes is the sum
    the fractions are measured against (0: no known end). Stops at the next block, leaving the unfinished entries
    not ok, when the calling thread is asked to exit. */
void copyFiles (std::vector<FileCopy>& copies, juce::int64 totalBytes, FileWorkProgress& progress);

/** The status line while entry index (from 0) of count is copied. */
juce::String copyStatusText (const juce::File& source, int index, int count);
} // namespace zell
