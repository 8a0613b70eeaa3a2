/*
 * Reads memory through SafeMemoryReader across the border between readable and unreadable pages,
 * where a plain copy would end the process with a signal. GuardedPages sets up that border at a
 * known offset, and the test compares the number of bytes read and their values on both sides of
 * it.
 */
#include "platform/SafeMemoryReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/mman.h>
#include <vector>

using zell::platform::SafeMemoryReader;

namespace
{
constexpr size_t page = 4096;

/** Three pages: the first two readable and filled with a pattern, the third not readable. */
struct GuardedPages
{
    GuardedPages()
    {
        // One mapping for all three pages, so that the unreadable page follows the readable ones
        // without a gap.
        memory = static_cast<unsigned char*> (
            mmap (nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (memory == MAP_FAILED)
        {
            // MAP_FAILED is not a null pointer; storing null lets the test and the destructor
            // check for one value.
            memory = nullptr;
            return;
        }
        for (size_t i = 0; i < 2 * page; ++i)
            memory[i] = static_cast<unsigned char> (i * 7);
        mprotect (memory + 2 * page, page, PROT_NONE);
    }

    ~GuardedPages()
    {
        if (memory != nullptr)
            munmap (memory, 3 * page);
    }

    uintptr_t at (size_t offset) const { return reinterpret_cast<uintptr_t> (memory + offset); }

    unsigned char* memory = nullptr;
};
} // namespace

TEST (SafeMemoryReader, StopsExactlyAtTheFirstUnreadablePage)
{
    GuardedPages pages;
    ASSERT_NE (pages.memory, nullptr);
    SafeMemoryReader reader;
    ASSERT_TRUE (reader.isValid());

    std::vector<unsigned char> copy (3 * page, 0);
    const size_t from = 100;

    // Asks for 12288 bytes from offset 100 and gets the 8192 - 100 = 8092 that lie before the
    // border.
    EXPECT_EQ (reader.read (pages.at (from), copy.data(), copy.size()), 2 * page - from);
    EXPECT_EQ (std::memcmp (copy.data(), pages.memory + from, 2 * page - from), 0);

    EXPECT_EQ (reader.read (pages.at (2 * page), copy.data(), 16), 0u);
    EXPECT_EQ (reader.read (0, copy.data(), 16), 0u);

    uint64_t word = 0;
    // The word covers offsets 8184 to 8191, the last eight readable bytes.
    EXPECT_TRUE (reader.readWord (pages.at (2 * page - 8), word));
    EXPECT_FALSE (reader.readWord (pages.at (2 * page - 4), word)); // half in the unreadable page
    EXPECT_FALSE (reader.readWord (pages.at (2 * page + 8), word));

    // Still usable after failed reads: nothing is left behind in the pipe.
    EXPECT_EQ (reader.read (pages.at (0), copy.data(), 64), 64u);
    EXPECT_EQ (std::memcmp (copy.data(), pages.memory, 64), 0);
}
