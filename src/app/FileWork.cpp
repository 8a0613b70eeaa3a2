#include "app/FileWork.h"

#include "platform/WholeFileReader.h"
#include "platform/WholeFileWriter.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace zell
{
namespace
{
constexpr int copyBlockSize = 1024 * 1024;
constexpr int compareBlockSize = 4096;

/** The worker of a progress window: runs the work once and shows its reports in the window. */
class Runner : public juce::ThreadWithProgressWindow, public FileWorkProgress
{
public:
    Runner (const juce::String& title, const std::function<void (FileWorkProgress&)>& workToRun)
        // No cancel button, and no time limit when the window is closed from outside: a worker killed in the
        // middle of a write would leave a broken file, so the window always waits for the work to return.
        : juce::ThreadWithProgressWindow (title, true, false, -1)
        , work (workToRun)
    {
    }

    void run() override { work (*this); }

    void report (double fraction, const juce::String& status) override
    {
        setProgress (fraction);

        if (status.isNotEmpty())
            setStatusMessage (status);
    }

private:
    const std::function<void (FileWorkProgress&)>& work;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Runner)
};

/** The sink of work that runs in place: there is no window to show anything in. */
class Inline : public FileWorkProgress
{
public:
    void report (double, const juce::String&) override {}
};

/** Gives a file the modification time of another to the nanosecond (the framework's own call keeps seconds). */
bool copyModificationTime (const juce::File& from, const juce::File& to)
{
    struct stat info = {};

    if (::stat (from.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    const timespec times[2]{{0, UTIME_OMIT}, info.st_mtim};
    return ::utimensat (AT_FDCWD, to.getFullPathName().toRawUTF8(), times, 0) == 0;
}

enum class CopyResult
{
    copied,
    failed,
    stopped
};

CopyResult copyOne (const FileCopy& copy, const juce::String& status, juce::int64 totalBytes, juce::int64& bytesSoFar,
                    char* buffer, FileWorkProgress& progress)
{
    // A pipe or a device would hold the copy for ever.
    if (!platform::isRegularFile (copy.source))
        return CopyResult::failed;

    juce::FileInputStream in (copy.source);

    if (!in.openedOk())
        return CopyResult::failed;

    if (!copy.destination.getParentDirectory().createDirectory())
        return CopyResult::failed;

    // Written beside the destination and renamed over it when whole, so a failed copy leaves an older file as it
    // was; the temporary file goes with this object unless it was moved into place.
    platform::PartFile temporary (copy.destination);

    if (!temporary.isValid())
        return CopyResult::failed;

    bool everyBlockWritten = true;
    bool stopped = false;

    {
        juce::FileOutputStream out (temporary.getFile());

        if (!out.openedOk())
            return CopyResult::failed;

        for (;;)
        {
            if (juce::Thread::currentThreadShouldExit())
            {
                stopped = true;
                break;
            }

            const auto got = in.read (buffer, copyBlockSize);

            if (got <= 0)
                break;

            if (!out.write (buffer, (size_t)got))
            {
                everyBlockWritten = false;
                break;
            }

            bytesSoFar += got;
            const double fraction = totalBytes > 0 ? juce::jmin (1.0, (double)bytesSoFar / (double)totalBytes) : -1.0;
            progress.report (fraction, status);
        }

        out.flush();

        if (out.getStatus().failed())
            everyBlockWritten = false;
    }

    if (stopped)
        return CopyResult::stopped;

    if (!everyBlockWritten || in.getStatus().failed() || temporary.getFile().getSize() != copy.source.getSize())
        return CopyResult::failed;

    if (!copyModificationTime (copy.source, temporary.getFile()))
        temporary.getFile().setLastModificationTime (copy.source.getLastModificationTime());

    return temporary.replaceTarget() ? CopyResult::copied : CopyResult::failed;
}
} // namespace

void runFileWork (const juce::String& title, const std::function<void (FileWorkProgress&)>& work, bool runInline)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (!runInline && messageManager != nullptr && messageManager->isThisTheMessageThread())
    {
        Runner runner (title, work);
        runner.runThread();
        return;
    }

    Inline progress;
    work (progress);
}

juce::String copyStatusText (const juce::File& source, int index, int count)
{
    auto status = "Copying " + source.getFileName();

    if (count > 1)
        status << "  (" << (index + 1) << " of " << count << ")";

    return status;
}

void copyFiles (std::vector<FileCopy>& copies, juce::int64 totalBytes, FileWorkProgress& progress)
{
    juce::HeapBlock<char> buffer ((size_t)copyBlockSize);
    juce::int64 bytesSoFar = 0;
    const auto count = (int)copies.size();
    bool stopped = false;

    for (int i = 0; i < count; ++i)
    {
        auto& copy = copies[(size_t)i];
        copy.ok = false;

        if (stopped)
            continue;

        const auto result =
            copyOne (copy, copyStatusText (copy.source, i, count), totalBytes, bytesSoFar, buffer.get(), progress);
        copy.ok = result == CopyResult::copied;
        stopped = result == CopyResult::stopped;
    }
}

void copyFilesWithProgress (std::vector<FileCopy>& copies, const juce::String& title)
{
    if (copies.empty())
        return;

    juce::int64 totalBytes = 0;

    for (const auto& copy : copies)
        if (copy.source.existsAsFile())
            totalBytes += juce::jmax ((juce::int64)0, copy.source.getSize());

    runFileWork (
        title, [&] (FileWorkProgress& progress) { copyFiles (copies, totalBytes, progress); },
        totalBytes < fileWorkWindowThreshold);
}

bool filesAreIdentical (const juce::File& a, const juce::File& b)
{
    if (a.getFullPathName().isEmpty() || b.getFullPathName().isEmpty())
        return false;

    if (!platform::isRegularFile (a) || !platform::isRegularFile (b))
        return false;

    if (a.getSize() != b.getSize())
        return false;

    // Linux paths differ by case, so only the very same path is the same file without reading it. Size and time
    // alone are not enough: another take of the same length recorded within seconds would pass for this one.
    if (a == b)
        return true;

    juce::FileInputStream inA (a);
    juce::FileInputStream inB (b);

    if (!inA.openedOk() || !inB.openedOk())
        return false;

    char blockA[compareBlockSize];
    char blockB[compareBlockSize];

    for (;;)
    {
        const auto gotA = inA.read (blockA, compareBlockSize);
        const auto gotB = inB.read (blockB, compareBlockSize);

        if (inA.getStatus().failed() || inB.getStatus().failed())
            return false;

        if (gotA != gotB || (gotA > 0 && std::memcmp (blockA, blockB, (size_t)gotA) != 0))
            return false;

        if (gotA <= 0)
            return true;
    }
}
} // namespace zell
