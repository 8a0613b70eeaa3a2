#pragma once

#include <juce_core/juce_core.h>

namespace zell
{
/** Keeps the version text that crash reports name; call before installCrashReportHandler. */
void setCrashReportVersion (const juce::String& version);

/** The version text of the crash and freeze reports (ZELLBOX_VERSION until set). */
juce::String crashReportVersion();

/** Installs the crash report handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate signal stack.
    The report goes to "CrashLog.txt" in the data folder; then the process ends with the signal.
    Call on the message thread: reports name it, and its stack overflows are caught on the alternate stack. */
void installCrashReportHandler();

/** A report's text with each mangled C++ name of its "Named frames" readable, the raw name kept beside it in
    brackets ("3: Zellbox: zell::raiseTestCrash() + 0x1a [_ZN4zell14raiseTestCrashEv]"). The crash handler cannot
    demangle (that allocates), so this runs when the report is read back. Lines already named are left as they are. */
juce::String withReadableFrameNames (const juce::String& reportText);

/** Rewrites "CrashLog.txt" with readable frame names when it holds any mangled ones; installCrashReportHandler
    calls it, so the report of a crash is readable from the next start on. */
void nameCrashLogFrames();

/** Raises an invalid memory access, to exercise the crash report (ZELLBOX_TEST_CRASH=1). */
[[noreturn]] void raiseTestCrash();
} // namespace zell
