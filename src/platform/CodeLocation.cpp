/*
 * Turns raw addresses into module offsets or symbol names by asking the loader through dladdr,
 * whose zero result means that no module matched.
 */
#include "platform/CodeLocation.h"

#include <dlfcn.h>

namespace zell::platform
{
void CodeLocation::append (SignalSafeText& text, uintptr_t address) noexcept
{
    Dl_info info{};

    if (address != 0 && dladdr (reinterpret_cast<void*> (address), &info) != 0 && info.dli_fbase != nullptr &&
        info.dli_fname != nullptr && info.dli_fname[0] != 0)
    {
        // The offset doesn't depend on where the module was loaded: address 0x7f0000001234 with
        // base 0x7f0000000000 ends in "+0x1234".
        text.text (fileNameOf (info.dli_fname))
            .text ("+0x")
            .hex (address - reinterpret_cast<uintptr_t> (info.dli_fbase));
        return;
    }

    text.text ("0x").hex (address);
}

juce::String CodeLocation::describe (uintptr_t address)
{
    char storage[512];
    SignalSafeText text (storage, sizeof (storage));
    append (text, address);
    return juce::String (juce::CharPointer_UTF8 (text.data()), text.size());
}

bool CodeLocation::isInsideModule (uintptr_t address) noexcept
{
    Dl_info info{};
    return address != 0 && dladdr (reinterpret_cast<void*> (address), &info) != 0 && info.dli_fbase != nullptr;
}

bool CodeLocation::findSymbol (uintptr_t address, Symbol& symbol) noexcept
{
    Dl_info info{};

    // dladdr can succeed with a module but no symbol, so the symbol fields need their own check;
    // on false the caller's struct is left untouched.
    if (address == 0 || dladdr (reinterpret_cast<void*> (address), &info) == 0 || info.dli_sname == nullptr ||
        info.dli_saddr == nullptr)
        return false;

    symbol.moduleName = info.dli_fname != nullptr ? fileNameOf (info.dli_fname) : "";
    symbol.name = info.dli_sname;
    symbol.displacement = address - reinterpret_cast<uintptr_t> (info.dli_saddr);
    return true;
}

const char* CodeLocation::fileNameOf (const char* path) noexcept
{
    // The result points into the given path and lives only as long as it. "/usr/lib/a.so" gives
    // "a.so", a path without a slash comes back whole, and one ending in a slash gives "".
    const char* name = path;

    for (const char* p = path; *p != 0; ++p)
        if (*p == '/')
            name = p + 1;

    return name;
}
} // namespace zell::platform
