/*
 * Reads regular files under a size cap and turns failures into short phrases for a message.
 * readWholeFile opens the path first and then judges the open descriptor, while checkRegularFile
 * judges the path by stat alone; both share checkKind and describeOpenError, so their wording
 * agrees. readWholeTextFile decodes what readWholeFile returned. On failure the output is left
 * empty.
 */
#include "platform/WholeFileReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zell::platform
{
namespace
{
juce::String describeKind (mode_t mode)
{
    if (S_ISDIR (mode))
        return "a folder";
    if (S_ISFIFO (mode))
        return "a pipe";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "a device";
    if (S_ISSOCK (mode))
        return "a socket";
    return "not a plain file";
}

// Whole megabytes are rounded down: 1572864 bytes gives "1 MB", while 1048575 stays "1048575
// bytes".
juce::String describeSize (juce::int64 bytes)
{
    return bytes >= 1024 * 1024 ? juce::String (bytes / (1024 * 1024)) + " MB" : juce::String (bytes) + " bytes";
}

juce::String describeOpenError (int error)
{
    return error == ENOENT ? juce::String ("there is no such file")
                           : "it cannot be opened (" + juce::String (std::strerror (error)) + ")";
}

juce::Result checkKind (const struct stat& info)
{
    return S_ISREG (info.st_mode)
               ? juce::Result::ok()
               : juce::Result::fail ("it is " + describeKind (info.st_mode) + ", not a regular file");
}
} // namespace

juce::Result checkRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return juce::Result::fail ("no file was named");

    struct stat info
    {
    };

    // stat, unlike lstat, follows symbolic links, so a link is judged by what it leads to and a
    // dangling one reports ENOENT.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return juce::Result::fail (describeOpenError (errno));

    return checkKind (info);
}

bool isRegularFile (const juce::File& file)
{
    return checkRegularFile (file).wasOk();
}

juce::Result readWholeFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& contents)
{
    contents.reset();

    if (file == juce::File())
        return juce::Result::fail ("no file was named");

    // Opening without waiting: a pipe with no writer would otherwise hold open() until one comes.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
        return juce::Result::fail (describeOpenError (errno));

    struct stat info
    {
    };
    juce::Result result = juce::Result::ok();

    // Asking the descriptor rather than the path ties the answer to the very file being read, even
    // if the path is renamed or replaced meanwhile.
    if (::fstat (fd, &info) != 0)
        result = juce::Result::fail ("it cannot be read (" + juce::String (std::strerror (errno)) + ")");
    else
        result = checkKind (info);

    // Refuses an oversized file before reading a byte, and can name its size; the check after the
    // loop knows just that the cap was passed.
    if (result.wasOk() && (juce::int64)info.st_size > maxBytes)
        result = juce::Result::fail ("it is " + describeSize ((juce::int64)info.st_size) + ", more than the " +
                                     describeSize (maxBytes) + " read from such a file");

    // The non-blocking flag served the open alone; it is cleared so that the reads below wait for
    // data in the ordinary way.
    if (result.wasOk())
    {
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);

        // One byte more than the cap is asked for, so a file that grew past it since fstat is still refused.
        juce::MemoryOutputStream out (contents, false);
        char buffer[65536];

        for (;;)
        {
            // With maxBytes 100000, the first full read takes 65536 and the next asks for 34465. A
            // longer file fills all 100001 bytes and wanted becomes 0; a file of exactly 100000
            // leaves 1 to ask for, and that read returns 0 at the end.
            const auto wanted = (size_t)juce::jmin<juce::int64> ((juce::int64)sizeof (buffer),
                                                                 maxBytes + 1 - (juce::int64)out.getDataSize());
            if (wanted == 0)
                break;

            const auto got = ::read (fd, buffer, wanted);

            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
            {
                result = juce::Result::fail ("it cannot be read (" + juce::String (std::strerror (errno)) + ")");
                break;
            }

            if (got == 0)
                break;

            out.write (buffer, (size_t)got);
        }

        // The stream grows the block ahead of need; flushing trims it to the bytes written, which
        // the size check below relies on.
        out.flush();

        if (result.wasOk() && (juce::int64)contents.getSize() > maxBytes)
            result = juce::Result::fail ("it is more than the " + describeSize (maxBytes) + " read from such a file");
    }

    ::close (fd);

    // A read that broke off or passed the cap must not leave its partial bytes with the caller.
    if (result.failed())
        contents.reset();

    return result;
}

juce::Result readWholeTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text)
{
    text = {};
    juce::MemoryBlock bytes;
    const auto result = readWholeFile (file, maxBytes, bytes);

    if (result.wasOk())
        text = juce::String::createStringFromData (bytes.getData(), (int)bytes.getSize());

    return result;
}
} // namespace zell::platform
