/*
 * Copies memory by letting the kernel read it: write() takes the source bytes into a pipe, and
 * read() brings them back out into the destination. The public read() cuts the range at page
 * borders and stops at the first short piece, and readWord() accepts only a full 8 bytes.
 */
#include "platform/SafeMemoryReader.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zell::platform
{
namespace
{
constexpr uintptr_t pageSize = 4096;
}

SafeMemoryReader::SafeMemoryReader() noexcept
{
    int ends[2];

    if (pipe2 (ends, O_CLOEXEC | O_NONBLOCK) == 0)
    {
        readEnd = ends[0];
        writeEnd = ends[1];
    }
}

SafeMemoryReader::~SafeMemoryReader()
{
    if (writeEnd >= 0)
    {
        ::close (readEnd);
        ::close (writeEnd);
    }
}

// The caller keeps size within one page. Whatever write() accepted is read back at once, so the
// pipe is empty again for the next piece. errno is restored because this may run in a signal
// handler.
size_t SafeMemoryReader::readWithinPage (uintptr_t address, char* destination, size_t size) noexcept
{
    const int savedErrno = errno;
    ssize_t written;

    do
        written = ::write (writeEnd, reinterpret_cast<const void*> (address), size);
    while (written < 0 && errno == EINTR);

    size_t copied = 0;

    while (written > 0 && copied < static_cast<size_t> (written))
    {
        const auto got = ::read (readEnd, destination + copied, static_cast<size_t> (written) - copied);

        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;

        copied += static_cast<size_t> (got);
    }

    errno = savedErrno;
    return copied;
}

size_t SafeMemoryReader::read (uintptr_t address, void* destination, size_t size) noexcept
{
    if (!isValid() || address == 0)
        return 0;

    auto* target = static_cast<char*> (destination);
    size_t done = 0;

    while (done < size)
    {
        const uintptr_t from = address + done;

        if (from < address) // wrapped past the end of the address space
            break;

        // For 100 bytes at 0x1ff0, the first piece is 4096 - 4080 = 16 bytes and the second is the
        // other 84, from 0x2000.
        const size_t inPage = static_cast<size_t> (pageSize - (from & (pageSize - 1)));
        const size_t wanted = size - done < inPage ? size - done : inPage;
        const size_t got = readWithinPage (from, target + done, wanted);
        done += got;

        if (got < wanted)
            break;
    }
    return done;
}

bool SafeMemoryReader::readWord (uintptr_t address, uint64_t& word) noexcept
{
    return read (address, &word, sizeof (word)) == sizeof (word);
}
} // namespace zell::platform
