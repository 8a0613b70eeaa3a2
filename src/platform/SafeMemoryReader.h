#pragma once

#include <cstddef>
#include <cstdint>

namespace zell::platform
{
/** Copies memory of this process that may be unmapped or unreadable, without faulting.

    The bytes pass through a private pipe: write(2) reports an unreadable source as an error instead of raising a
    signal. Reads go a page at a time, so a copy stops exactly at the first unreadable page. read() allocates
    nothing and is async-signal-safe; one thread at a time per object.
*/
class SafeMemoryReader
{
public:
    SafeMemoryReader() noexcept;
    ~SafeMemoryReader();

    /** Whether the pipe could be made; without it every read copies nothing. */
    bool isValid() const noexcept { return writeEnd >= 0; }

    /** Copies up to size bytes from address to destination; returns how many were copied before the first
        unreadable byte. */
    size_t read (uintptr_t address, void* destination, size_t size) noexcept;

    /** Reads one 8-byte word; false when it is not readable. */
    bool readWord (uintptr_t address, uint64_t& word) noexcept;

    SafeMemoryReader (const SafeMemoryReader&) = delete;
    SafeMemoryReader& operator= (const SafeMemoryReader&) = delete;

private:
    size_t readWithinPage (uintptr_t address, char* destination, size_t size) noexcept;

    int readEnd = -1;
    int writeEnd = -1;
};
} // namespace zell::platform
