#pragma once

#include "platform/SafeMemoryReader.h"

#include <cstdint>

namespace zell::platform
{
/** Call stacks taken inside a signal handler, through the unwinder behind backtrace(3). */
struct SignalStackTrace
{
    /** Loads the unwinder now, so that later captures allocate nothing. Call once outside any signal handler. */
    static void prepare() noexcept;

    /** The calling thread's return addresses, innermost first (a handler's own frames included). */
    static int capture (uintptr_t* frames, int maxFrames) noexcept;

    /** From a capture made inside a handler, the frames of the interrupted code, starting at the interrupted
        instruction. When the unwinder did not get past the signal frame, the interrupted function is taken as a
        leaf: its return address is read at the stack pointer, and the capture goes on from there when it holds
        that address. Nothing when the instruction pointer is 0. Returns the number written to out. */
    static int interruptedFrames (const uintptr_t* captured, int capturedCount, uintptr_t instructionPointer,
                                  uintptr_t stackPointer, SafeMemoryReader& reader, uintptr_t* out,
                                  int maxOut) noexcept;
};
} // namespace zell::platform
