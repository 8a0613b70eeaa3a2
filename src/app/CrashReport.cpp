/*
 * Writes a text report when one of five fatal signals arrives, then lets that signal end the
 * process. Installation prepares the log path, time offset, program address range, memory reader
 * and alternate stack in file-level variables, because the handler may not allocate. At a crash,
 * the first thread to claim the report state fills the fixed buffers with the signal, both stacks
 * and a blamed plugin, and appends them to the log, while other crashing threads wait for it.
 * Names are written mangled and made readable by the next installation, which rewrites the log.
 */
#include "app/CrashReport.h"

#include "app/DataFolder.h"
#include "app/FailedPlugins.h"
#include "platform/CodeLocation.h"
#include "platform/SafeMemoryReader.h"
#include "platform/SignalContext.h"
#include "platform/SignalSafeText.h"
#include "platform/SignalStackTrace.h"
#include "platform/WholeFileReader.h"
#include "platform/WholeFileWriter.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <fcntl.h>
#include <link.h>
#include <memory>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace zell
{
namespace
{
using platform::CodeLocation;
using platform::SignalSafeText;

constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int maxCrashingFrames = 40;
// Limits the plain list of the handler's own frames only; the named list runs through all captured
// frames, up to maxNamedFrames.
constexpr int maxOwnFrames = 62;
constexpr int maxNamedFrames = 128;
constexpr size_t maxNameLength = 255;
// With 8-byte words this scans at most 16 KiB upwards from the stack pointer.
constexpr int maxStackWords = 2048;
constexpr int maxAddressLines = 40;
constexpr size_t wordsPerPage = 4096 / sizeof (uint64_t);

// Everything the handler touches is made before a crash: it may not allocate.
char versionText[64] = ZELLBOX_VERSION;
// An empty path means no log can be written: the handler still builds the report and blames a
// plugin, but opens no file.
char crashLogPath[4096] = {};
pid_t messageThreadId = 0;
long utcOffsetSeconds = 0;
// The range is half-open: programStart belongs to the program, programEnd is the first address
// after it. While both are 0, the stack scan matches nothing.
uintptr_t programStart = 0;
uintptr_t programEnd = 0;
platform::SafeMemoryReader* memoryReader = nullptr;

// After a stack overflow the normal stack has no room for the handler's own frames, so it needs
// memory set aside beforehand.
alignas (64) char alternateStack[128 * 1024];
// The buffers from here on are shared without a lock. Only the thread that moves reportState from
// 0 to 1 writes to them.
char reportStorage[128 * 1024];
char blameStorage[512];
char blamedBundle[4096];
uintptr_t ownFrames[maxNamedFrames];
uintptr_t crashingFrames[maxCrashingFrames];
uint64_t stackWords[wordsPerPage];

std::atomic<int> reportState{0}; // 0 none, 1 being written, 2 written

const char* signalName (int sig) noexcept
{
    switch (sig)
    {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

bool isStackOverflow (const siginfo_t& info, uintptr_t stackPointer) noexcept
{
    // A push or a new frame that ran into the guard page below the stack faults at, or just below, the stack
    // pointer.
    const auto fault = reinterpret_cast<uintptr_t> (info.si_addr);
    // For a stack pointer of 0x20000 this accepts faults from 0x10000 to 0x20100. Adding 65536 to
    // the fault, rather than subtracting it from the stack pointer, keeps a small stack pointer
    // from wrapping below zero.
    return stackPointer != 0 && fault <= stackPointer + 256 && fault + 65536 >= stackPointer;
}

// Lists every stack word that falls inside the program's address range. These may be return
// addresses the unwinder missed, but also stale values or plain data, so the list is a hint and
// not a call chain. Reading goes through memoryReader, as the stack may end or be damaged
// anywhere.
void appendStackScan (SignalSafeText& text, uintptr_t stackPointer) noexcept
{
    if (stackPointer == 0 || memoryReader == nullptr)
        return;

    int lines = 0;

    for (int word = 0; word < maxStackWords && lines < maxAddressLines;)
    {
        const auto from = stackPointer + static_cast<uintptr_t> (word) * sizeof (uint64_t);
        const auto wanted = std::min<size_t> (wordsPerPage, static_cast<size_t> (maxStackWords - word));
        // Dividing the result by the word size drops a partly read last word.
        const auto got = memoryReader->read (from, stackWords, wanted * sizeof (uint64_t)) / sizeof (uint64_t);

        for (size_t i = 0; i < got && lines < maxAddressLines; ++i)
        {
            const auto value = static_cast<uintptr_t> (stackWords[i]);

            if (value >= programStart && value < programEnd)
            {
                // The offset is in bytes from the stack pointer: the word at index 3 of the second
                // block of 512 is (512 + 3) * 8 = sp+4120.
                text.text ("  sp+").decimal ((static_cast<uint64_t> (word) + i) * sizeof (uint64_t)).text (": ");
                CodeLocation::append (text, value);
                text.text ("\n");
                ++lines;
            }
        }

        // A short read means the readable memory ended, so the words already looked at are the
        // last ones.
        if (got < wanted)
            break;

        word += static_cast<int> (got);
    }
}

void writeReport (int sig, const siginfo_t* info, void* context) noexcept
{
    SignalSafeText text (reportStorage, sizeof (reportStorage));
    const auto ip = platform::SignalContext::instructionPointer (context);
    const auto sp = platform::SignalContext::stackPointer (context);

    text.text ("\n===== Zellbox crash ")
        .localDateTime (static_cast<int64_t> (::time (nullptr)), utcOffsetSeconds)
        .text (" =====\n")
        .text ("Version ")
        .text (versionText)
        .text ("\n");

    // The signal stands where the exception code and address would: number, name, si_code, fault address.
    text.text ("Signal ").decimal (static_cast<uint64_t> (sig)).text (" (").text (signalName (sig)).text (")");

    if (info != nullptr)
    {
        // A positive si_code comes from the kernel; raise() and kill() give zero or less, and then
        // si_addr holds no fault address. SIGABRT is left out because it never stands for a
        // faulting access.
        const bool fromHardware = info->si_code > 0 && sig != SIGABRT;

        if (sig == SIGSEGV && fromHardware)
            text.text (isStackOverflow (*info, sp) ? " (stack overflow)" : " (access violation)");

        text.text (", code ").signedDecimal (info->si_code);

        if (fromHardware)
            text.text (", fault address 0x").hex (reinterpret_cast<uintptr_t> (info->si_addr));
    }

    text.text (" at ");
    CodeLocation::append (text, ip);
    text.text ("\n");

    // This is the stack as seen from inside the handler. It also serves as input for finding the
    // interrupted frames below.
    const int captured = platform::SignalStackTrace::capture (ownFrames, maxNamedFrames);
    int crashing = 0;

    if (context != nullptr)
    {
        const auto threadId = static_cast<pid_t> (::syscall (SYS_gettid));
        text.text ("Thread ")
            .decimal (static_cast<uint64_t> (threadId))
            .text (threadId == messageThreadId ? " (message thread)" : " (not the message thread)")
            .text ("\nCrashing stack (module+offset):\n");

        // Without a reader the count stays 0, so the crashing list is empty and blame falls to the
        // handler's own frames.
        if (memoryReader != nullptr)
            crashing = platform::SignalStackTrace::interruptedFrames (ownFrames, captured, ip, sp, *memoryReader,
                                                                      crashingFrames, maxCrashingFrames);

        for (int i = 0; i < crashing; ++i)
        {
            text.text ("  ").decimal (static_cast<uint64_t> (i)).text (": ");
            CodeLocation::append (text, crashingFrames[i]);
            text.text ("\n");
        }

        text.text ("Zellbox addresses on the crashing stack:\n");
        appendStackScan (text, sp);
    }

    // A plugin's code on the crashing stack is blamed, so the next start loads it turned off.
    SignalSafeText reason (blameStorage, sizeof (blameStorage));
    reason.text ("It crashed Zellbox (")
        .text (signalName (sig))
        .text (") on ")
        .localDateTime (static_cast<int64_t> (::time (nullptr)), utcOffsetSeconds)
        .text (".");

    // The order matters: the crashing stack is tried first, and the handler's own frames are
    // searched only when that blames nothing.
    if (failedplugins::blameCodeAt (crashingFrames, crashing, reason.data(), reason.size(), blamedBundle,
                                    sizeof (blamedBundle)) ||
        failedplugins::blameCodeAt (ownFrames, captured, reason.data(), reason.size(), blamedBundle,
                                    sizeof (blamedBundle)))
        text.text ("Plugin running when it crashed: ")
            .text (blamedBundle)
            .text (" (the next start loads it turned off)\n");

    text.text ("Frames (module+offset - decode with addr2line -C -f -e and the cut's Zellbox binary):\n");

    for (int i = 0; i < captured && i < maxOwnFrames; ++i)
    {
        text.text ("  ").decimal (static_cast<uint64_t> (i)).text (": ");
        CodeLocation::append (text, ownFrames[i]);
        text.text ("\n");
    }

    text.text ("Named frames:\n");

    for (int i = 0; i < captured; ++i)
    {
        // Frames without a symbol are skipped but keep their number, so a number here means the
        // same frame as in the list above.
        CodeLocation::Symbol symbol;

        if (!CodeLocation::findSymbol (ownFrames[i], symbol))
            continue;

        text.decimal (static_cast<uint64_t> (i)).text (": ");

        if (symbol.moduleName != nullptr && symbol.moduleName[0] != 0)
            text.text (symbol.moduleName).text (": ");

        // withReadableFrameNames() parses this line, relying on the ": " before the name and the "
        // + 0x" after it. Change both places together.
        text.text (symbol.name, maxNameLength).text (" + 0x").hex (symbol.displacement).text ("\r\n");
    }

    text.text ("\n");

    if (crashLogPath[0] == 0)
        return;

    // Appending keeps earlier reports in the log. open() and close() are among the calls allowed
    // in a signal handler.
    const int fd = ::open (crashLogPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);

    if (fd >= 0)
    {
        text.writeTo (fd);
        ::close (fd);
    }
}

void handleCrash (int sig, siginfo_t* info, void* context)
{
    int expected = 0;

    // The exchange succeeds for one thread only, so a second crash cannot mix its text into the
    // shared buffers.
    if (reportState.compare_exchange_strong (expected, 1))
    {
        writeReport (sig, info, context);
        reportState = 2;
    }
    else
    {
        // Another thread crashed first; let it finish its report before the process goes.
        for (int i = 0; i < 500 && reportState.load() != 2; ++i)
        {
            // Each pause is 10 ms, so 500 rounds wait about 5 seconds; a report that hangs cannot
            // keep the process alive for ever.
            timespec pause{0, 10000000};
            ::nanosleep (&pause, nullptr);
        }
    }

    // End with the signal itself. It stays blocked until this handler returns, then the default action ends
    // the process, whether the signal came from the hardware or from raise() or abort().
    struct sigaction byDefault
    {
    };
    byDefault.sa_handler = SIG_DFL;
    sigemptyset (&byDefault.sa_mask);
    ::sigaction (sig, &byDefault, nullptr);
    ::raise (sig);
}

int findProgramRange (dl_phdr_info* info, size_t, void*)
{
    // The first object the loader lists is the program itself.
    uintptr_t start = UINTPTR_MAX;
    uintptr_t end = 0;

    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const auto& header = info->dlpi_phdr[i];

        if (header.p_type != PT_LOAD)
            continue;

        // Segment addresses in the header are relative to where the loader placed the object,
        // hence the added base. The range spans from the lowest segment start to the highest
        // segment end, gaps included.
        const auto segmentStart = static_cast<uintptr_t> (info->dlpi_addr + header.p_vaddr);
        start = std::min (start, segmentStart);
        end = std::max (end, static_cast<uintptr_t> (segmentStart + header.p_memsz));
    }

    // With no loadable segment, start stays at its maximum and end at 0, and the stored range is
    // left as it was.
    if (end > start)
    {
        programStart = start;
        programEnd = end;
    }
    // A nonzero result stops dl_iterate_phdr, so libraries listed later cannot overwrite the
    // range.
    return 1;
}
} // namespace

void setCrashReportVersion (const juce::String& version)
{
    // The handler needs plain bytes in fixed memory, so text too long for the 64-byte buffer is
    // cut.
    version.copyToUTF8 (versionText, sizeof (versionText));
}

juce::String crashReportVersion()
{
    return juce::String::fromUTF8 (versionText);
}

// Goes through the text line by line and copies whatever it does not rename unchanged, endings
// included. Running it twice therefore gives the same text, which lets the caller detect that
// nothing needs writing.
juce::String withReadableFrameNames (const juce::String& reportText)
{
    const auto text = reportText.toStdString();
    std::string result;
    result.reserve (text.size() + text.size() / 4);
    bool inNamedFrames = false;

    for (size_t start = 0; start < text.size();)
    {
        const auto newline = text.find ('\n', start);
        const auto end = newline == std::string::npos ? text.size() : newline + 1;
        const auto whole = text.substr (start, end - start);
        start = end;

        // The line without its ending, which stays as the handler wrote it (LF or CR LF).
        const auto last = whole.find_last_not_of ("\r\n");
        const auto line = last == std::string::npos ? std::string() : whole.substr (0, last + 1);
        const auto lineEnding = whole.substr (line.size());

        // The heading switches renaming on and the next blank line switches it off, so several
        // reports in one log are each handled.
        if (line == "Named frames:" || line.empty())
            inNamedFrames = !line.empty();

        // "<n>: [<module>: ]<name> + 0x<displacement>", as the handler wrote it; a line named already has "[".
        const auto plus = line.rfind (" + 0x");
        // In "3: Zellbox: _ZN1aEv + 0x1a" the last ": " before the plus is the one after the
        // module, so the name starts at "_ZN1aEv" whether or not a module is given.
        const auto nameStart = plus == std::string::npos ? std::string::npos : line.rfind (": ", plus);

        // The npos test must come before compare(), since npos + 2 would wrap round to 1.
        if (!inNamedFrames || nameStart == std::string::npos || line.find ('[') != std::string::npos ||
            line.compare (nameStart + 2, 2, "_Z") != 0)
        {
            result += whole;
            continue;
        }

        const auto rawName = line.substr (nameStart + 2, plus - nameStart - 2);
        int status = 0;
        // The demangler returns memory from malloc, so it must be released with free, not delete.
        const std::unique_ptr<char, decltype (&std::free)> demangled (
            abi::__cxa_demangle (rawName.c_str(), nullptr, nullptr, &status), &std::free);

        if (status != 0 || demangled == nullptr)
        {
            result += whole;
            continue;
        }

        result +=
            line.substr (0, nameStart + 2) + demangled.get() + line.substr (plus) + " [" + rawName + "]" + lineEnding;
    }

    return juce::String::fromUTF8 (result.data(), (int)result.size());
}

void nameCrashLogFrames()
{
    const auto log = dataFolder().getChildFile ("CrashLog.txt");
    juce::String text;

    if (!log.existsAsFile() || platform::readWholeTextFile (log, 64 * 1024 * 1024, text).failed())
        return;

    // An unchanged log is not rewritten.
    if (const auto named = withReadableFrameNames (text); named != text)
        platform::writeWholeFile (log, named.toRawUTF8(), named.getNumBytesAsUTF8());
}

void installCrashReportHandler()
{
    nameCrashLogFrames();

    const auto path = dataFolder().getChildFile ("CrashLog.txt").getFullPathName().toStdString();

    // The path needs room for its terminating zero. One that is too long is dropped whole, as a
    // cut path would name a different file.
    if (path.size() < sizeof (crashLogPath))
        std::copy (path.c_str(), path.c_str() + path.size() + 1, crashLogPath);
    else
        crashLogPath[0] = 0;

    messageThreadId = static_cast<pid_t> (::syscall (SYS_gettid));

    // The handler cannot read the time zone; the offset in force now will do for its header.
    const time_t now = ::time (nullptr);
    tm local{};

    // If the conversion fails, the offset keeps its value, which is 0 (UTC) at first.
    if (localtime_r (&now, &local) != nullptr)
        utcOffsetSeconds = local.tm_gmtoff;

    dl_iterate_phdr (&findProgramRange, nullptr);

    // A repeated installation keeps the reader it already has.
    if (memoryReader == nullptr)
        memoryReader = new platform::SafeMemoryReader(); // lives as long as the process

    // The first unwind and module lookup load and set up what they need; later ones only read.
    platform::SignalStackTrace::prepare();
    CodeLocation::describe (reinterpret_cast<uintptr_t> (&installCrashReportHandler));

    // An alternate stack belongs to the calling thread alone. Other threads run the handler on
    // their own stack unless they set one up themselves.
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof (alternateStack);
    stack.ss_flags = 0;
    ::sigaltstack (&stack, nullptr);

    struct sigaction action
    {
    };
    action.sa_sigaction = &handleCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset (&action.sa_mask);

    // All five signals are blocked while the handler runs. A fault inside the report then makes
    // the kernel end the process instead of entering the handler again.
    for (const int sig : crashSignals)
        sigaddset (&action.sa_mask, sig);

    // Handlers go in last, once everything they read is ready.
    for (const int sig : crashSignals)
        ::sigaction (sig, &action, nullptr);
}

[[noreturn]] void raiseTestCrash()
{
    // Through a volatile pointer, so the compiler cannot see the null and replace the write with a trap.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    std::abort();
}
} // namespace zell
