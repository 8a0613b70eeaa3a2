/*
 * capture() takes the handler's whole stack, and interruptedFrames() then cuts away the handler's
 * own frames by finding where the interrupted code begins. It looks for the instruction pointer
 * first and falls back to the return address on the stack.
 */
#include "platform/SignalStackTrace.h"

#include <execinfo.h>

namespace zell::platform
{
void SignalStackTrace::prepare() noexcept
{
    // The first backtrace() loads libgcc_s, which allocates; in a handler that could deadlock.
    uintptr_t frames[4];
    capture (frames, 4);
}

int SignalStackTrace::capture (uintptr_t* frames, int maxFrames) noexcept
{
    static_assert (sizeof (void*) == sizeof (uintptr_t));
    return maxFrames > 0 ? ::backtrace (reinterpret_cast<void**> (frames), maxFrames) : 0;
}

int SignalStackTrace::interruptedFrames (const uintptr_t* captured, int capturedCount, uintptr_t instructionPointer,
                                         uintptr_t stackPointer, SafeMemoryReader& reader, uintptr_t* out,
                                         int maxOut) noexcept
{
    if (instructionPointer == 0 || maxOut <= 0)
        return 0;

    // Copies the rest of the capture from start, up to a zero frame or a full out, and returns the
    // new count.
    auto copyFrom = [&] (int start, int written)
    {
        for (int i = start; i < capturedCount && written < maxOut && captured[i] != 0; ++i)
            out[written++] = captured[i];
        return written;
    };

    // With a capture of h, k, ip, a, b the result is ip, a, b.
    for (int i = 0; i < capturedCount; ++i)
        if (captured[i] == instructionPointer)
            return copyFrom (i, 0);

    out[0] = instructionPointer;
    uint64_t returnAddress = 0;

    if (maxOut < 2 || stackPointer == 0 || !reader.readWord (stackPointer, returnAddress) || returnAddress == 0)
        return 1;

    // With a capture of h, k, r, b, where r is the word at the stack pointer, the result is ip, r,
    // b.
    for (int i = 0; i < capturedCount; ++i)
        if (captured[i] == returnAddress)
            return copyFrom (i, 1);

    out[1] = static_cast<uintptr_t> (returnAddress);
    return 2;
}
} // namespace zell::platform
