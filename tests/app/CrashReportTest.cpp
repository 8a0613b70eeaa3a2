/*
 * Crashes child processes in several ways and checks the reports they leave in the crash log,
 * while the test process itself lives on. A crash test notes the log's size, starts a child by
 * forking or by running the real program, waits for its end and reads the text added since.
 * Reports are compared line by line from the blank first line down to the frame lists, and the
 * faulting address is matched with the function that caused it. The last test crashes nothing and
 * checks how raw frame names are made readable.
 */
#include "app/CrashReport.h"
#include "app/DataFolder.h"

#include "ChildProcessSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>

namespace
{
juce::File crashLog()
{
    return zell::dataFolder().getChildFile ("CrashLog.txt");
}

// Finds where the module holding the address is loaded. Subtracting this base turns an address
// into a module offset, the form in which the report prints it. The result is 0 when the address
// belongs to no module.
uintptr_t moduleBaseOf (const void* address)
{
    Dl_info info{};
    return dladdr (address, &info) != 0 ? reinterpret_cast<uintptr_t> (info.dli_fbase) : 0;
}

juce::String programFileName()
{
    // The link leads to the running executable, so the name is right however the test program is
    // called.
    return juce::File ("/proc/self/exe").getLinkedTarget().getFileName();
}

// Recurses until the stack overflows. The volatile array makes every call take at least 512 bytes,
// and the addition after the call keeps it from being a tail call, which an optimiser could turn
// into a loop that uses no more stack.
__attribute__ ((noinline)) int recurseWithoutEnd (int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char> (depth);
    return recurseWithoutEnd (depth + 1) + frame[0];
}

void divideByZero()
{
    volatile int numerator = 7; // unknown to the compiler, so it cannot turn the division into a comparison
    volatile int zero = 0;
    // Stored in a volatile so that the division is not dropped as unused.
    volatile int result = numerator / zero;
    (void)result;
}

struct Case
{
    const char* name;
    // A plain function pointer, so the lambdas given here cannot capture anything.
    void (*crash)();
    int signal;
    const char* signalLine; // the start of the line after "Version ..."
    bool onMessageThread;
};

/** Runs a crash in a child of its own and returns the part of the crash log that it added. */
juce::String crashInChild (const Case& c, childtest::Ending& ending)
{
    const auto log = crashLog();
    // A log that does not exist yet counts as empty, so the whole file is then taken as new.
    const auto before = log.existsAsFile() ? log.getSize() : 0;

    // The handler is installed in the child, which leaves the parent's signal handling as it was.
    // If the crash function returned, the child would exit with 0 and the test would see no
    // signal.
    const auto child = childtest::forkChild (
        [&c]
        {
            zell::setCrashReportVersion ("9.8.7-test");
            zell::installCrashReportHandler();

            // The thread that installs the handler is the one reported as the message thread. For
            // the other case the crash happens in a new thread while this one waits in join.
            if (c.onMessageThread)
                c.crash();
            else
                std::thread (c.crash).join();
        });

    // A child still running after 30 s is killed and reported as not ended. The log is read after
    // the wait, when the child can no longer write to it.
    ending = childtest::waitForChild (child, 30000);
    return childtest::fileTextFrom (log, before);
}
} // namespace

TEST (CrashReport, EachCrashAppendsOneReportAndEndsWithItsSignal)
{
    // A stack overflow and a bad access both arrive as SIGSEGV, and the report has to tell them
    // apart. Where the code or address is not fixed, the expected text stops before it.
    const Case cases[] = {
        {"access violation", [] { zell::raiseTestCrash(); }, SIGSEGV,
         "Signal 11 (SIGSEGV) (access violation), code 1, fault address 0x0 at ", true},
        {"stack overflow", [] { recurseWithoutEnd (0); }, SIGSEGV, "Signal 11 (SIGSEGV) (stack overflow), code ", true},
        {"abort", [] { std::abort(); }, SIGABRT, "Signal 6 (SIGABRT), code -6 at ", true},
        {"division by zero", divideByZero, SIGFPE, "Signal 8 (SIGFPE), code 1, fault address 0x", true},
        {"trap", [] { __builtin_trap(); }, SIGILL, "Signal 4 (SIGILL), code ", true},
        {"another thread", [] { zell::raiseTestCrash(); }, SIGSEGV, "Signal 11 (SIGSEGV) (access violation)", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        childtest::Ending ending;
        const auto text = crashInChild (c, ending);

        ASSERT_TRUE (ending.ended);
        EXPECT_TRUE (ending.bySignal);
        EXPECT_EQ (ending.signal, c.signal);

        // The report opens with an empty line that parts it from earlier text, so the heading is
        // lines[1] below and not lines[0].
        EXPECT_TRUE (text.startsWith ("\r\n===== Zellbox crash ")) << text;
        EXPECT_TRUE (childtest::hasOnlyCrLfLineEnds (text));
        // The heading starts at index 2, after CR and LF. Searching from 3 passes over it, so a
        // hit would be a second report.
        EXPECT_EQ (text.indexOf (3, "===== Zellbox crash"), -1) << "one report per crash";

        juce::StringArray lines;
        lines.addLines (text.replace ("\r\n", "\n"));
        ASSERT_GE (lines.size(), 6) << text;
        EXPECT_TRUE (lines[1].endsWith (" =====")) << lines[1];
        EXPECT_EQ (lines[2], "Version 9.8.7-test");
        EXPECT_TRUE (lines[3].startsWith (c.signalLine)) << lines[3];
        EXPECT_TRUE (lines[4].startsWith ("Thread "));
        EXPECT_TRUE (lines[4].endsWith (c.onMessageThread ? " (message thread)" : " (not the message thread)"))
            << lines[4];
        EXPECT_EQ (lines[5], "Crashing stack (module+offset):");

        // A heading that is missing gives -1 and fails the order checks below. The gaps they ask
        // for leave room for at least one crashing frame and one line under the frames heading.
        const int addresses = lines.indexOf ("Zellbox addresses on the crashing stack:");
        const int frames =
            lines.indexOf ("Frames (module+offset - decode with addr2line -C -f -e and the cut's Zellbox binary):");
        const int named = lines.indexOf ("Named frames:");
        ASSERT_GT (addresses, 6) << text; // at least one crashing frame
        ASSERT_GT (frames, addresses);
        ASSERT_GT (named, frames + 1);

        EXPECT_TRUE (lines[6].startsWith ("  0: ") && lines[6].contains ("+0x")) << text;
        EXPECT_TRUE (lines[frames + 1].startsWith ("  0: ")) << text;
        EXPECT_TRUE (text.contains ("\r\n\r\n") && text.endsWith ("\r\n\r\n")) << "named frames end with a blank line";
    }
}

// The first crashing frame is the faulting instruction itself, and the stack scan finds this program's code.
TEST (CrashReport, FaultingInstructionAndProgramAddresses)
{
    // The signal line is left empty because this test does not read it.
    const Case testCrash{"test crash", [] { zell::raiseTestCrash(); }, SIGSEGV, "", true};
    childtest::Ending ending;
    const auto text = crashInChild (testCrash, ending).replace ("\r\n", "\n");
    ASSERT_TRUE (ending.bySignal);

    juce::StringArray lines;
    lines.addLines (text);
    const auto at = lines[3].fromFirstOccurrenceOf (" at ", false, false);
    // Both texts have the form module+0xoffset, so they can be compared as they are.
    EXPECT_EQ ("  0: " + at, lines[6]) << "the signal line names the same place as frame 0";

    // The offset is taken in this process, but it holds for the child too: a forked child has the
    // same modules at the same addresses.
    const auto functionOffset = reinterpret_cast<uintptr_t> (&zell::raiseTestCrash) -
                                moduleBaseOf (reinterpret_cast<void*> (&zell::raiseTestCrash));
    const auto faultOffset = static_cast<uintptr_t> (at.fromFirstOccurrenceOf ("+0x", false, false).getHexValue64());
    // The fault has to lie in the first 64 bytes from the start of raiseTestCrash. An address in
    // the handler or in a caller would fall outside.
    EXPECT_GE (faultOffset, functionOffset);
    EXPECT_LT (faultOffset, functionOffset + 0x40);

    // Takes the text between the two headings, so that a match in another list of the report does
    // not count.
    const auto scan = text.fromFirstOccurrenceOf ("Zellbox addresses on the crashing stack:\n", false, false)
                          .upToFirstOccurrenceOf ("Frames (", false, false);
    EXPECT_TRUE (scan.startsWith ("  sp+")) << text;
    EXPECT_TRUE (scan.contains (": " + programFileName() + "+0x")) << text;

    // libc's exported functions are among the handler's own frames, by name.
    const auto named = text.fromFirstOccurrenceOf ("Named frames:\n", false, false);
    EXPECT_TRUE (named.contains (": libc.so.6: ") && named.contains (" + 0x")) << text;
}

// The real program with ZELLBOX_TEST_CRASH=1 crashes at start-up and leaves its report.
TEST (CrashReportProgram, TestCrashAtStartUp)
{
    // The started program inherits this process's environment and so writes to the same log.
    const auto log = crashLog();
    const auto before = log.existsAsFile() ? log.getSize() : 0;

    const auto child = childtest::startProgram (ZELLBOX_APP_PATH, {"ZELLBOX_TEST_CRASH=1"});
    ASSERT_GT (child, 0);
    const auto ending = childtest::waitForChild (child, 30000);

    ASSERT_TRUE (ending.ended) << "the program did not end";
    EXPECT_TRUE (ending.bySignal);
    EXPECT_EQ (ending.signal, SIGSEGV);

    // Line ends are reduced to a line feed so that one pattern can run across several lines.
    const auto text = childtest::fileTextFrom (log, before).replace ("\r\n", "\n");
    EXPECT_TRUE (text.startsWith ("\n===== Zellbox crash ")) << text;
    EXPECT_TRUE (text.contains ("\nVersion 1.0.11\n")) << text;
    EXPECT_TRUE (text.contains ("\nSignal 11 (SIGSEGV) (access violation), code 1, fault address 0x0 at Zellbox+0x"))
        << text;
    EXPECT_TRUE (text.contains (" (message thread)\nCrashing stack (module+offset):\n  0: Zellbox+0x")) << text;

    // The next start names the frames readably, keeping the raw names, before anything else (here it crashes too).
    const auto next = childtest::startProgram (ZELLBOX_APP_PATH, {"ZELLBOX_TEST_CRASH=1"});
    ASSERT_GT (next, 0);
    ASSERT_TRUE (childtest::waitForChild (next, 30000).ended);

    // Read from the same offset as before, because the names to check are in the first report,
    // while the second start adds a report of its own.
    const auto named = childtest::fileTextFrom (log, before).replace ("\r\n", "\n");
    EXPECT_TRUE (named.contains ("Zellbox: zell::raiseTestCrash() + 0x")) << named;
    EXPECT_TRUE (named.contains (" [_ZN4zell14raiseTestCrashEv]\n")) << named;
    EXPECT_TRUE (named.contains ("Zellbox: ZellboxApplication::initialise(juce::String const&) + 0x")) << named;
}

TEST (CrashReport, FrameNamesAreDemangledOnceKeepingTheRawNameAndTheLineEnds)
{
    // A plain C name, a name that merely looks mangled, and a line after the blank one that ends
    // the section must stay as they are. Mangled names are replaced with or without a module
    // before them, and the mixed line ends have to survive.
    const juce::String report = "Frames (module+offset):\n  0: Zellbox+0x1234\n"
                                "Named frames:\n"
                                "0: libc.so.6: raise + 0x10\r\n"
                                "1: Zellbox: _ZN4zell14raiseTestCrashEv + 0x1a\r\n"
                                "2: _ZN18ZellboxApplication10initialiseERKN4juce6StringE + 0x2f\r\n"
                                "3: Zellbox: _Znot_a_name + 0x4\r\n"
                                "\n"
                                "After: _ZN4zell14raiseTestCrashEv + 0x1\n";
    const juce::String expected = "Frames (module+offset):\n  0: Zellbox+0x1234\n"
                                  "Named frames:\n"
                                  "0: libc.so.6: raise + 0x10\r\n"
                                  "1: Zellbox: zell::raiseTestCrash() + 0x1a [_ZN4zell14raiseTestCrashEv]\r\n"
                                  "2: ZellboxApplication::initialise(juce::String const&) + 0x2f "
                                  "[_ZN18ZellboxApplication10initialiseERKN4juce6StringE]\r\n"
                                  "3: Zellbox: _Znot_a_name + 0x4\r\n"
                                  "\n"
                                  "After: _ZN4zell14raiseTestCrashEv + 0x1\n";

    const auto named = zell::withReadableFrameNames (report);
    EXPECT_EQ (named, expected);
    // A second pass must change nothing, or the raw names kept in brackets would be expanded
    // again.
    EXPECT_EQ (zell::withReadableFrameNames (named), expected);
}
