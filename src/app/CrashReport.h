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

/** Raises an invalid memory access, to exercise the crash report (ZELLBOX_TEST_CRASH=1). */
[[noreturn]] void raiseTestCrash();
} // namespace zell
