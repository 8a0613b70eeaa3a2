/*
 * Picks the program counter and stack pointer out of the ucontext_t that an SA_SIGINFO handler
 * receives as its third argument. The register fields differ by architecture, so the preprocessor
 * chooses them: x86 indexes gregs, while aarch64 has named members. A null context gives 0, as
 * does another architecture, so callers must treat 0 as "no address" before they use the result.
 */
#pragma once

#include <cstdint>
#include <ucontext.h>

namespace zell::platform
{
/** The interrupted instruction and stack pointers in a signal handler's context (0 where unknown). */
struct SignalContext
{
    static uintptr_t instructionPointer (const void* context) noexcept
    {
        if (context == nullptr)
            return 0;
        const auto& machine = static_cast<const ucontext_t*> (context)->uc_mcontext;
#if defined(__x86_64__)
        return static_cast<uintptr_t> (machine.gregs[REG_RIP]);
#elif defined(__i386__)
        return static_cast<uintptr_t> (machine.gregs[REG_EIP]);
#elif defined(__aarch64__)
        return static_cast<uintptr_t> (machine.pc);
#else
        (void)machine;
        return 0;
#endif
    }

    static uintptr_t stackPointer (const void* context) noexcept
    {
        if (context == nullptr)
            return 0;
        const auto& machine = static_cast<const ucontext_t*> (context)->uc_mcontext;
#if defined(__x86_64__)
        return static_cast<uintptr_t> (machine.gregs[REG_RSP]);
#elif defined(__i386__)
        return static_cast<uintptr_t> (machine.gregs[REG_ESP]);
#elif defined(__aarch64__)
        return static_cast<uintptr_t> (machine.sp);
#else
        (void)machine;
        return 0;
#endif
    }
};
} // namespace zell::platform
