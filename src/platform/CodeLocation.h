#pragma once

#include "platform/SignalSafeText.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace zell::platform
{
/** Code locations of the crash and freeze reports, found through the dynamic loader (dladdr).

    The text of an address is the module's file name (without its folder) + "+0x" + the offset from the module's
    base in lower-case hexadecimal, or "0x" + the address when it lies in no loaded module. That is what
    addr2line and gdb need to decode it against the build's binaries. Everything but describe() allocates
    nothing and may be called in a signal handler. Any thread.
*/
class CodeLocation
{
public:
    /** Appends the code location text of the address. */
    static void append (SignalSafeText& text, uintptr_t address) noexcept;

    /** The code location text of the address. */
    static juce::String describe (uintptr_t address);

    /** Whether the address lies inside any loaded module. */
    static bool isInsideModule (uintptr_t address) noexcept;

    /** A named symbol around an address; the texts belong to the loader. */
    struct Symbol
    {
        const char* moduleName = nullptr; // file name without its folder; may be empty
        const char* name = nullptr;
        uintptr_t displacement = 0;
    };

    /** Finds the exported symbol that holds the address; false when there is none. */
    static bool findSymbol (uintptr_t address, Symbol& symbol) noexcept;

    /** The part of a path after its last '/'. */
    static const char* fileNameOf (const char* path) noexcept;
};
} // namespace zell::platform
