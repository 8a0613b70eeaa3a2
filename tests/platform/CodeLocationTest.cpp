/*
 * Checks how addresses are turned into text, using a function of this program, one from libc and a
 * heap block. The expected offsets are worked out separately from the loader's own list of
 * modules. Symbol lookup is tested with a known distance from the start of an exported function.
 */
#include "platform/CodeLocation.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <link.h>
#include <memory>
#include <unistd.h>

using zell::platform::CodeLocation;

namespace
{
__attribute__ ((noinline)) int functionOfThisProgram (int x)
{
    asm volatile("");
    return x * 3;
}

uintptr_t programBase()
{
    uintptr_t base = 0;
    // dlpi_addr is the address the module was loaded at, and a nonzero return ends the walk after
    // the first entry.
    dl_iterate_phdr (
        [] (dl_phdr_info* info, size_t, void* data)
        {
            *static_cast<uintptr_t*> (data) = static_cast<uintptr_t> (info->dlpi_addr);
            return 1; // the program comes first
        },
        &base);
    return base;
}

juce::String programFileName()
{
    return juce::File ("/proc/self/exe").getLinkedTarget().getFileName();
}

juce::String hexOf (uintptr_t value)
{
    return juce::String::toHexString (static_cast<juce::int64> (value));
}
} // namespace

TEST (CodeLocation, ModuleNameAndOffsetOrBareAddress)
{
    // Five bytes past the start, so the address need not be a function's entry point.
    const auto inProgram = reinterpret_cast<uintptr_t> (&functionOfThisProgram) + 5;
    EXPECT_EQ (CodeLocation::describe (inProgram), programFileName() + "+0x" + hexOf (inProgram - programBase()));

    const auto inLibc = reinterpret_cast<uintptr_t> (&::getpid);
    EXPECT_TRUE (CodeLocation::describe (inLibc).startsWith ("libc.so.6+0x")) << CodeLocation::describe (inLibc);

    auto heap = std::make_unique<int> (4);
    const auto onHeap = reinterpret_cast<uintptr_t> (heap.get());
    // Heap memory belongs to no module, so the bare address is expected.
    EXPECT_EQ (CodeLocation::describe (onHeap), "0x" + hexOf (onHeap));
    EXPECT_FALSE (CodeLocation::isInsideModule (onHeap));
    EXPECT_TRUE (CodeLocation::isInsideModule (inProgram));

    EXPECT_EQ (CodeLocation::describe (0), "0x0");
}

TEST (CodeLocation, ExportedSymbolWithDisplacement)
{
    const auto start = reinterpret_cast<uintptr_t> (&::getpid);
    CodeLocation::Symbol symbol;

    ASSERT_TRUE (CodeLocation::findSymbol (start + 3, symbol));
    EXPECT_STREQ (symbol.moduleName, "libc.so.6");
    // Only part of the name is checked because libc may export several names for the same address.
    EXPECT_TRUE (juce::String (symbol.name).contains ("getpid")) << symbol.name;
    EXPECT_EQ (symbol.displacement, 3u);

    EXPECT_FALSE (CodeLocation::findSymbol (0, symbol));
    EXPECT_STREQ (CodeLocation::fileNameOf ("/usr/lib/libfoo.so.1"), "libfoo.so.1");
    EXPECT_STREQ (CodeLocation::fileNameOf ("plain"), "plain");
}
