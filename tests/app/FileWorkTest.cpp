/*
 * Exercises the file-copy helpers, the runner that puts long work behind a progress window, and
 * the file comparison. Copy tests build sources under a scratch folder, run copyFiles with a
 * RecordingProgress, then check the ok flags, the bytes on disk and that no temporary file is
 * left. Window tests start a ModalWatcher before the blocking call, because its timer is their
 * only way to see or act on the window while that call runs. Stop requests travel through
 * juce::Thread's exit flag, so work that must be stopped runs on a WorkThread or on the runner's
 * own thread.
 */
#include <gtest/gtest.h>

#include "app/FileWork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <thread>
#include <utility>

namespace
{
// The same size and seed always give the same bytes, so a test can tell two sources apart by
// giving them different seeds.
juce::MemoryBlock patternBytes (size_t size, int seed)
{
    juce::MemoryBlock block (size);
    juce::Random random (seed);
    random.fillBitsRandomly (block.getData(), block.getSize());
    return block;
}

/** Records every report, and can ask its thread to stop at a given report. */
class RecordingProgress : public zell::FileWorkProgress
{
public:
    void report (double fraction, const juce::String& status) override
    {
        fractions.add (fraction);
        statuses.add (status);

        // Counts from one: the list already holds this report, so the default 0 never matches. The
        // flag is set from inside the report, on the working thread itself, which makes the
        // stopping point exact. Off a juce::Thread there is no current thread and nothing happens.
        if (stopAtReport == fractions.size())
            if (auto* thread = juce::Thread::getCurrentThread())
                thread->signalThreadShouldExit();
    }

    juce::Array<double> fractions;
    juce::StringArray statuses;
    int stopAtReport = 0;
};

/** Runs a function on a juce::Thread of its own, so the work can be asked to exit. */
class WorkThread : public juce::Thread
{
public:
    explicit WorkThread (std::function<void()> f)
        : juce::Thread ("file work test")
        , body (std::move (f))
    {
    }
    void run() override { body(); }

    void runAndWait()
    {
        startThread();
        // -1 waits without a limit, so whatever the function captured by reference outlives its
        // use.
        waitForThreadToExit (-1);
    }

private:
    std::function<void()> body;
};

/** Watches the modal loop of a progress window from the message thread. */
class ModalWatcher : private juce::Timer
{
public:
    explicit ModalWatcher (juce::String titleToFind)
        : title (std::move (titleToFind))
    {
        // The timer fires only while the message thread runs its loop, so `ticks` also tells
        // whether a blocking call ran that loop at all.
        startTimer (5);
    }
    ~ModalWatcher() override { stopTimer(); }

    int ticks = 0;
    bool sawWindow = false;
    std::function<void()> onWindow;

private:
    void timerCallback() override
    {
        // Counted before the search, so a tick shows even when no window matches.
        ++ticks;
        auto& modal = *juce::ModalComponentManager::getInstance();

        // The count is read again each round because onWindow may close windows; an index past the
        // end gives null, which the cast passes on as null.
        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (auto* window = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
                if (window->getName() == title && window->isShowing())
                {
                    sawWindow = true;

                    // std::exchange empties onWindow before the call, so it runs once however many
                    // ticks still find the window.
                    if (onWindow != nullptr)
                        std::exchange (onWindow, nullptr)();
                }
    }

    juce::String title;
};

/** Holds a connection to the display that makes the atoms a window manager would have made. Without a window
    manager the framework finds no WM_STATE or WM_PROTOCOLS atom, and Xlib ends a process that is not a JUCE
    application on the first window property it sets. The atoms live while some connection stays open. */
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
        : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;

        // The last argument 0 (only_if_exists) makes the server create a missing atom instead of
        // answering None.
        for (const auto* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                 "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
            XInternAtom (display, name, 0);

        XSync (display, 0);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // A copy would close the same connection twice.
    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    Display* display;
};

class FileWorkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Picks a name not yet taken, so a folder left by another run is neither reused nor
        // deleted. If the folder can't be made, the fatal assertion keeps the test body from
        // running.
        root = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                   .getNonexistentChildFile ("zellbox-filework", {}, false);
        ASSERT_TRUE (root.createDirectory());
    }

    // Removes the whole tree, so tests keep everything they write below `root`.
    void TearDown() override { root.deleteRecursively(); }

    juce::File makeSource (const juce::String& name, size_t size, int seed = 1)
    {
        // An existing source of the same name is overwritten, which lets a test call this in a
        // loop with growing sizes.
        const auto f = root.getChildFile ("sources").getChildFile (name);
        f.getParentDirectory().createDirectory();
        const auto bytes = patternBytes (size, seed);

        // The framework's replaceWithData deletes the file for no data; an empty file is made by create().
        EXPECT_TRUE (size == 0 ? (f.deleteFile() && f.create().wasOk())
                               : f.replaceWithData (bytes.getData(), bytes.getSize()));
        return f;
    }

    static bool sameBytes (const juce::File& a, const juce::File& b)
    {
        juce::MemoryBlock x, y;
        // A file that can't be read makes this false, so a missing destination never counts as
        // equal.
        return a.loadFileAsData (x) && b.loadFileAsData (y) && x == y;
    }

    static long long modificationNanos (const juce::File& f)
    {
        // juce::Time holds whole milliseconds, so stat is used to compare the full timestamp. The
        // structure starts zeroed, so a failed stat gives 0.
        struct stat info = {};
        ::stat (f.getFullPathName().toRawUTF8(), &info);
        // For example, 5 s and 250 ns become 5000000250.
        return (long long)info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    }

    /** Files the copy made and did not rename into place. */
    juce::StringArray leftovers() const
    {
        juce::StringArray names;

        // Searches all subfolders and includes hidden files. Files that the tests create
        // themselves must not have "_temp" in their names, or they would be counted.
        for (const auto& f : root.findChildFiles (juce::File::findFiles, true, "*"))
            if (f.getFileName().contains ("_temp"))
                names.add (f.getFullPathName());

        return names;
    }

    // Tells only that the variable is set, not that the display can be opened.
    static bool haveDisplay() { return std::getenv ("DISPLAY") != nullptr; }

    juce::File root;
};
} // namespace

TEST_F (FileWorkTest, StatusNamesTheFileAndItsPlaceOnlyAmongSeveral)
{
    const juce::File source ("/songs/Take 3.wav");
    EXPECT_EQ (zell::copyStatusText (source, 0, 3), "Copying Take 3.wav  (1 of 3)");
    // The index passed in counts from zero and the text from one, so 2 becomes "3 of 3".
    EXPECT_EQ (zell::copyStatusText (source, 2, 3), "Copying Take 3.wav  (3 of 3)");
    EXPECT_EQ (zell::copyStatusText (source, 0, 1), "Copying Take 3.wav");
}

TEST_F (FileWorkTest, CopiesEveryFileWholeReportingEachMegabyte)
{
    // 2.5 MiB, or 2621440 bytes: two full blocks of 1048576 and a last one of 524288.
    const auto big = makeSource ("big.wav", 2 * 1024 * 1024 + 512 * 1024, 1);
    const auto empty = makeSource ("empty.wav", 0);
    const auto small = makeSource ("small.wav", 1000, 2);
    // A time far from now shows whether the copy keeps it; a fresh destination would otherwise
    // carry the time of the copy. Months count from zero, so this is 2 January.
    ASSERT_TRUE (big.setLastModificationTime (juce::Time (2024, 0, 2, 3, 4, 5)));

    // One destination in folders that do not exist yet, one over an older file.
    const auto older = root.getChildFile ("out/small.wav");
    ASSERT_TRUE (older.getParentDirectory().createDirectory() && older.replaceWithText ("older"));

    std::vector<zell::FileCopy> copies{{big, root.getChildFile ("out/new/deeper/big.wav")},
                                       {empty, root.getChildFile ("out/empty.wav")},
                                       {small, older}};
    // 2621440 + 1000 = 2622440 bytes; the empty file adds nothing.
    const auto total = big.getSize() + small.getSize();
    RecordingProgress progress;
    zell::copyFiles (copies, total, progress);

    for (const auto& copy : copies)
    {
        SCOPED_TRACE (copy.source.getFileName());
        EXPECT_TRUE (copy.ok);
        EXPECT_TRUE (sameBytes (copy.source, copy.destination));
        EXPECT_EQ (modificationNanos (copy.destination), modificationNanos (copy.source));
    }

    // Three blocks of the big file, none for the empty one, one for the small one.
    ASSERT_EQ (progress.fractions.size(), 4);
    // The place is the entry's position in the list, so the empty file still uses up number 2
    // although it reports nothing.
    EXPECT_EQ (progress.statuses, juce::StringArray ({"Copying big.wav  (1 of 3)", "Copying big.wav  (1 of 3)",
                                                      "Copying big.wav  (1 of 3)", "Copying small.wav  (3 of 3)"}));
    // Fractions run over all files together and don't start again for each one: about 0.3998 after
    // the first block, 0.9996 after the big file and 1.0 after the small one.
    EXPECT_DOUBLE_EQ (progress.fractions[0], 1048576.0 / (double)total);
    EXPECT_DOUBLE_EQ (progress.fractions[2], (double)big.getSize() / (double)total);
    EXPECT_DOUBLE_EQ (progress.fractions[3], 1.0);
    EXPECT_TRUE (leftovers().isEmpty()) << leftovers().joinIntoString (", ");

    // Without a known total the bar has no end.
    std::vector<zell::FileCopy> again{{small, root.getChildFile ("again.wav")}};
    RecordingProgress endless;
    // A total of 0 can't be divided by, so the report is -1, which a JUCE progress bar shows as
    // activity of unknown length.
    zell::copyFiles (again, 0, endless);
    EXPECT_TRUE (again[0].ok);
    EXPECT_EQ (endless.fractions, juce::Array<double> ({-1.0}));
}

TEST_F (FileWorkTest, AFailedEntryIsNotOkLeavesAnOlderDestinationAndTheOthersGoOn)
{
    const auto first = makeSource ("first.wav", 3000, 1);
    const auto last = makeSource ("last.wav", 3000, 2);
    // A plain file in the place of a parent folder makes creating that folder fail even for root,
    // which a permission change would not.
    const auto blocker = root.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));
    // Only the last case aims at this file, but its content is checked after each of them.
    const auto keptDestination = root.getChildFile ("out/kept.wav");
    ASSERT_TRUE (keptDestination.getParentDirectory().createDirectory() && keptDestination.replaceWithText ("old"));

    struct Case
    {
        const char* name;
        juce::File source, destination;
    };

    const Case failures[] = {
        {"source vanished after the sizes were summed", root.getChildFile ("sources/gone.wav"),
         root.getChildFile ("out/gone.wav")},
        {"destination folder cannot be made", first, blocker.getChildFile ("first.wav")},
        {"source cannot be read (a folder)", root.getChildFile ("sources"), keptDestination},
    };

    for (const auto& failure : failures)
    {
        SCOPED_TRACE (failure.name);
        // The failing entry sits between two good ones, so the test sees both that earlier work is
        // kept and that later work still happens.
        std::vector<zell::FileCopy> copies{{first, root.getChildFile ("out/first.wav")},
                                           {failure.source, failure.destination},
                                           {last, root.getChildFile ("out/last.wav")}};
        RecordingProgress progress;
        // 6000 is the two good files of 3000 bytes each; the failing entry isn't counted.
        zell::copyFiles (copies, 6000, progress);

        EXPECT_TRUE (copies[0].ok);
        EXPECT_FALSE (copies[1].ok);
        EXPECT_TRUE (copies[2].ok);
        EXPECT_TRUE (sameBytes (last, root.getChildFile ("out/last.wav")));
        EXPECT_EQ (keptDestination.loadFileAsString(), "old");
        EXPECT_FALSE (root.getChildFile ("out/gone.wav").exists());
        EXPECT_TRUE (leftovers().isEmpty()) << leftovers().joinIntoString (", ");
    }
}

TEST_F (FileWorkTest, AWriteThatFailsPartWayLeavesTheOlderDestinationWhole)
{
    const auto source = makeSource ("long take.wav", 3 * 1024 * 1024);
    const auto destination = root.getChildFile ("out/long take.wav");
    ASSERT_TRUE (destination.getParentDirectory().createDirectory() && destination.replaceWithText ("older take"));

    // A file-size limit stops the write after 1.5 MiB, even for a test run as root.
    rlimit old{};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit return an
    // error that the copy can handle.
    auto* oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // 1572864 bytes: the first 1 MiB block fits and the second, ending at 2097152, does not. Only
    // the soft limit is lowered, since an ordinary user could not raise a lowered hard limit
    // again.
    small.rlim_cur = 1536 * 1024;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);

    std::vector<zell::FileCopy> copies{{source, destination}};
    RecordingProgress progress;
    zell::copyFiles (copies, source.getSize(), progress);

    ::setrlimit (RLIMIT_FSIZE, &old);
    // Limit and handler are process-wide, so both go back before the checks; a failed check then
    // can't cut the restore short or write its message under the limit.
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (copies[0].ok);
    EXPECT_EQ (destination.loadFileAsString(), "older take");
    EXPECT_TRUE (leftovers().isEmpty()) << leftovers().joinIntoString (", ");
}

TEST_F (FileWorkTest, AStopRequestEndsTheCopyAtTheNextBlock)
{
    const auto first = makeSource ("first.wav", 3 * 1024 * 1024, 1);
    const auto second = makeSource ("second.wav", 1000, 2);
    const auto destination = root.getChildFile ("out/first.wav");
    ASSERT_TRUE (destination.getParentDirectory().createDirectory() && destination.replaceWithText ("older"));

    std::vector<zell::FileCopy> copies{{first, destination}, {second, root.getChildFile ("out/second.wav")}};
    RecordingProgress progress;
    // Stops during the report for the first of three blocks, so exactly one report is expected and
    // the second file is never begun.
    progress.stopAtReport = 1;
    WorkThread worker ([&] { zell::copyFiles (copies, first.getSize() + second.getSize(), progress); });
    worker.runAndWait();

    EXPECT_EQ (progress.fractions.size(), 1);
    EXPECT_FALSE (copies[0].ok);
    EXPECT_FALSE (copies[1].ok);
    EXPECT_EQ (destination.loadFileAsString(), "older");
    EXPECT_FALSE (root.getChildFile ("out/second.wav").exists());
    EXPECT_TRUE (leftovers().isEmpty()) << leftovers().joinIntoString (", ");
}

TEST_F (FileWorkTest, RunsInPlaceWhenAskedOrOffTheMessageThread)
{
    // Makes this thread the message thread, so the first call runs in place because of its `true`
    // argument and not because of the thread it is on.
    juce::ScopedJuceInitialiser_GUI gui;
    const auto caller = std::this_thread::get_id();

    std::thread::id ranOn;
    zell::runFileWork (
        "In place",
        [&] (zell::FileWorkProgress& p)
        {
            ranOn = std::this_thread::get_id();
            // There is no window to show this; the call only has to be accepted.
            p.report (0.5, "ignored");
        },
        true);
    EXPECT_EQ (ranOn, caller);

    // Another thread never gets a window, whatever it asks for.
    std::thread::id otherThread, workThread;
    std::thread other (
        [&]
        {
            otherThread = std::this_thread::get_id();
            zell::runFileWork (
                "Elsewhere", [&] (zell::FileWorkProgress&) { workThread = std::this_thread::get_id(); }, false);
        });
    // The join comes before the ids are compared, so the plain variables are never read while the
    // other thread writes them.
    other.join();
    EXPECT_EQ (workThread, otherThread);
}

TEST_F (FileWorkTest, CopiesUnderEightMebibytesRunInPlaceAndFromThereBehindAWindow)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs a display (DISPLAY is not set)";

    // Declared before the JUCE initialiser so that the atoms exist when the framework looks them
    // up, and outlive it, as locals are destroyed in reverse order.
    WindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI gui;

    struct Case
    {
        juce::int64 size;
        bool window;
    };

    // The two sizes around the threshold pin the boundary: one byte less runs in place, exactly
    // the threshold already gets a window.
    for (const auto& c : {Case{3 * 1024 * 1024, false}, Case{zell::fileWorkWindowThreshold - 1, false},
                          Case{zell::fileWorkWindowThreshold, true}})
    {
        SCOPED_TRACE (juce::String (c.size) + " bytes");
        const auto source = makeSource ("take.wav", (size_t)c.size);
        std::vector<zell::FileCopy> copies{{source, root.getChildFile ("out/take.wav")}};
        const juce::String title ("Saving - copying recordings into the song folder");

        // Has to exist before the copy starts, because the next call returns only when the copy is
        // over.
        ModalWatcher watcher (title);
        zell::copyFilesWithProgress (copies, title);

        EXPECT_TRUE (copies[0].ok);
        EXPECT_TRUE (sameBytes (source, copies[0].destination));
        EXPECT_EQ (watcher.sawWindow, c.window);

        // In place nothing runs the message loop while the copy works.
        if (!c.window)
            EXPECT_EQ (watcher.ticks, 0);

        // Each round starts without a destination, so sameBytes can't pass on a file from the
        // round before.
        ASSERT_TRUE (root.getChildFile ("out").deleteRecursively());
    }

    // An empty list does nothing, not even a window.
    std::vector<zell::FileCopy> none;
    ModalWatcher watcher ("Nothing");
    zell::copyFilesWithProgress (none, "Nothing");
    EXPECT_EQ (watcher.ticks, 0);
}

TEST_F (FileWorkTest, AWindowClosedFromOutsideWaitsForTheWorkToEnd)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs a display (DISPLAY is not set)";

    WindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI gui;
    const auto messageThread = std::this_thread::get_id();

    // Set on the work thread and read on the message thread, hence atomic.
    std::atomic<bool> sawStopRequest{false}, workReturned{false};
    std::thread::id ranOn;
    ModalWatcher watcher ("Converting");
    // Dismisses the window from the first tick that finds it, without its own button being
    // involved.
    watcher.onWindow = [] { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); };

    zell::runFileWork (
        "Converting",
        [&] (zell::FileWorkProgress& progress)
        {
            ranOn = std::this_thread::get_id();

            // Work that honours a stop request; the time limit only keeps a broken test finite.
            for (int i = 0; i < 2000 && !juce::Thread::currentThreadShouldExit(); ++i)
            {
                progress.report (-1.0, "Converting take.wav");
                juce::Thread::sleep (10);
            }

            // False here would mean that the loop ran out, after some 20 s (2000 rounds of 10 ms),
            // with no stop request arriving.
            sawStopRequest = juce::Thread::currentThreadShouldExit();
            juce::Thread::sleep (200); // work that takes a while to wind down is still waited for
            workReturned = true;
        },
        false);

    EXPECT_TRUE (watcher.sawWindow);
    EXPECT_NE (ranOn, messageThread);
    EXPECT_TRUE (sawStopRequest);
    // True only if runFileWork waited for the work's last statement. The work refers to locals of
    // this test, so an earlier return would leave it using dead variables.
    EXPECT_TRUE (workReturned);
}

TEST_F (FileWorkTest, IdenticalFilesByPathOrBytes)
{
    const auto base = juce::Time (2024, 5, 1, 12, 0, 0);
    const auto bytes = patternBytes (10000, 7);
    auto other = bytes;
    // Byte 9000 lies past 8192, in the last block, which holds only 1808 of the 10000 bytes; a
    // comparison that skips a partial block would miss it.
    static_cast<char*> (other.getData())[9000] ^= 1; // differs only in the third 4096-byte block

    // Times are offsets from one fixed base, so the gap between two files is exact and doesn't
    // depend on how fast the test runs.
    auto write = [&] (const juce::String& name, const juce::MemoryBlock& data, int secondsLater)
    {
        const auto f = root.getChildFile (name);
        EXPECT_TRUE (f.replaceWithData (data.getData(), data.getSize()));
        EXPECT_TRUE (f.setLastModificationTime (base + juce::RelativeTime::seconds (secondsLater)));
        return f;
    };

    const auto a = write ("a.wav", bytes, 0);
    const auto sameBytesLater = write ("copy.wav", bytes, 3);
    // Close in time, equal in size and different in content: neither time nor size may stand in
    // for the bytes.
    const auto differentSoon = write ("other-soon.wav", other, 2);
    const auto differentLater = write ("other-later.wav", other, 3);
    // The first 9999 bytes of a.wav, so nothing but the length tells them apart.
    const auto shorter = write ("shorter.wav", juce::MemoryBlock (bytes.getData(), 9999), 0);
    // Needs a file system that tells case apart; elsewhere this would overwrite a.wav.
    const auto caseTwin = write ("A.wav", other, 3);

    struct Case
    {
        const char* name;
        juce::File x, y;
        bool identical;
    };

    const Case cases[] = {
        {"same bytes, 3 s apart", a, sameBytesLater, true},
        {"other bytes, 2 s apart", a, differentSoon, false},
        {"other bytes, 3 s apart", a, differentLater, false},
        {"other sizes, same time", a, shorter, false},
        {"itself", a, a, true},
        {"a name differing only in case is another file", a, caseTwin, false},
        {"a path of other case that does not exist", a, root.getChildFile ("A.WAV"), false},
        {"a folder is not a file", root, root, false},
        {"missing", a, root.getChildFile ("missing.wav"), false},
        {"empty path", juce::File(), a, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (zell::filesAreIdentical (c.x, c.y), c.identical);
        // The answer must not depend on which file comes first, so the missing, empty and folder
        // cases are tried on both sides.
        EXPECT_EQ (zell::filesAreIdentical (c.y, c.x), c.identical);
    }
}
