/*
 * Passes a list of strings from a second start of an executable to the first over a Unix socket.
 * Both sides derive the same socket path from the executable, and a lock beside it decides who
 * listens. The sender frames its fields, writes them and shuts its side down, which is how the
 * listener knows the message is whole. The listener's thread takes one connection at a time,
 * decodes it and posts the fields to the message thread. A pipe wakes that thread for shutdown,
 * and a shared flag silences callbacks still queued by then.
 */
#include "platform/InstanceChannel.h"

#include "platform/CallSlot.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zell::platform
{
namespace
{
const char* const messageTag = "ZellboxHandOver";

bool isPrivateFolder (const char* path)
{
    struct stat info
    {
    };
    // lstat doesn't follow links, so a symbolic link fails the folder test below even when its
    // target would pass.
    if (lstat (path, &info) != 0)
        return false;
    // The mask 077 covers all group and other bits: mode 0700 passes, while 0750 leaves 050 and is
    // refused.
    return S_ISDIR (info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

bool makePrivateFolder (const juce::String& path)
{
    // A folder that already exists is fine here, but its owner and mode are unknown, so it still
    // has to pass the check below.
    if (mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateFolder (path.toRawUTF8());
}

bool fillAddress (const juce::File& socketFile, sockaddr_un& address)
{
    const auto path = socketFile.getFullPathName().toStdString();
    // A path as long as the array is refused too, because the terminating zero needs the last
    // byte. Zeroing the address below supplies that zero.
    if (socketFile == juce::File() || path.size() >= sizeof (address.sun_path))
        return false;

    address = {};
    address.sun_family = AF_UNIX;
    std::copy (path.begin(), path.end(), address.sun_path);
    return true;
}

int connectTo (const juce::File& socketFile)
{
    sockaddr_un address{};
    if (!fillAddress (socketFile, address))
        return -1;

    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;

    // Fails when the socket file is missing and also when a file is left over but nobody listens
    // on it.
    if (connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
    {
        close (fd);
        return -1;
    }
    return fd;
}

bool peerIsSameUser (int fd)
{
    ucred credentials{};
    socklen_t size = sizeof (credentials);
    // The kernel fills in these credentials for the connected peer, so the sender can't choose the
    // user ID it is judged by.
    if (getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}
} // namespace

juce::File InstanceChannel::socketFolder()
{
    // An unset, empty or relative value, or a folder that isn't private, leads to the fall-back
    // under /tmp. User ID 1000 then gets /tmp/zellbox-1000.
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/')
    {
        if (isPrivateFolder (runtime))
        {
            const auto folder = juce::String (juce::CharPointer_UTF8 (runtime)) + "/zellbox";
            if (makePrivateFolder (folder))
                return juce::File (folder);
        }
    }

    const auto folder = "/tmp/zellbox-" + juce::String (static_cast<juce::int64> (getuid()));
    if (makePrivateFolder (folder))
        return juce::File (folder);

    return {};
}

juce::File InstanceChannel::socketFileFor (const juce::File& executable)
{
    const auto folder = socketFolder();
    if (folder == juce::File())
        return {};

    juce::String realPath = executable.getFullPathName();
    // Resolving links lets a start through a symbolic link meet one through the real path. When
    // realpath fails, the unresolved full path is used. The buffer comes from malloc, so it is
    // copied and then freed.
    if (char* resolved = realpath (realPath.toRawUTF8(), nullptr))
    {
        realPath = juce::String (juce::CharPointer_UTF8 (resolved));
        std::free (resolved);
    }

    // FNV-1a over the path's bytes: stable across runs and short enough for a socket address.
    juce::uint64 hash = 14695981039346656037ull;
    for (auto* p = realPath.toRawUTF8(); *p != 0; ++p)
    {
        // The cast keeps bytes above 127 from being sign-extended, which would flip the upper bits
        // of the hash.
        hash ^= static_cast<unsigned char> (*p);
        hash *= 1099511628211ull;
    }
    return folder.getChildFile ("instance-" + juce::String::toHexString (static_cast<juce::int64> (hash)) + ".sock");
}

//==============================================================================
InstanceChannel::Connection::Connection (int socketFd)
    : fd (socketFd)
{
}

InstanceChannel::Connection::~Connection()
{
    // Closes a connection that was never sent on; after a send, fd is already -1.
    if (fd >= 0)
        close (fd);
}

bool InstanceChannel::Connection::sendAndClose (const juce::StringArray& fields)
{
    const auto message = encodeMessage (fields);
    return sendBytesAndClose (message.getData(), message.getSize());
}

// Works once per connection, as a second call finds fd at -1 and returns false. Zero bytes count
// as success, and the listener then sees a connection without a message.
bool InstanceChannel::Connection::sendBytesAndClose (const void* bytes, size_t numBytes)
{
    if (fd < 0)
        return false;

    const auto* data = static_cast<const char*> (bytes);
    size_t remaining = numBytes;
    bool ok = true;

    while (remaining > 0)
    {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
        // reader into an error return instead of a SIGPIPE that would end the process.
        const auto written = send (fd, data, remaining, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            ok = false;
            break;
        }
        data += written;
        remaining -= static_cast<size_t> (written);
    }

    shutdown (fd, SHUT_WR);
    close (fd);
    fd = -1;
    return ok;
}

// The fields "a" and "bc" become "ZellboxHandOver 2", a line break, "1", a line break, "a2", a
// line break and "bc". Nothing separates a field from the next length, so the lengths must count
// UTF-8 bytes, not characters.
juce::MemoryBlock InstanceChannel::encodeMessage (const juce::StringArray& fields)
{
    juce::MemoryOutputStream out;
    out << messageTag << " " << fields.size() << "\n";

    for (const auto& field : fields)
    {
        out << juce::String ((juce::int64)field.getNumBytesAsUTF8()) << "\n";
        out.write (field.toRawUTF8(), field.getNumBytesAsUTF8());
    }

    return out.getMemoryBlock();
}

std::optional<juce::StringArray> InstanceChannel::decodeMessage (const void* bytes, size_t numBytes)
{
    const auto* data = static_cast<const char*> (bytes);
    const auto* const end = data + numBytes;

    // A decimal number ended by a line break; nothing when the bytes hold none.
    const auto readNumber = [&data, end]() -> std::optional<size_t>
    {
        size_t value = 0;
        const auto* start = data;

        // Stopping after ten digits bounds the value; an eleventh digit then stands where the line
        // break must be, and the number is rejected.
        while (data < end && *data >= '0' && *data <= '9' && data - start < 10)
            value = value * 10 + static_cast<size_t> (*data++ - '0');

        if (data == start || data >= end || *data != '\n')
            return std::nullopt;

        ++data;
        return value;
    };

    const auto tagLength = std::strlen (messageTag);

    // The length is checked first, so that neither the comparison nor the look at the following
    // space reads past the end.
    if (numBytes < tagLength + 1 || std::memcmp (data, messageTag, tagLength) != 0 || data[tagLength] != ' ')
        return std::nullopt;

    data += tagLength + 1;
    const auto count = readNumber();

    // Each field needs at least two bytes, a digit and a line break, so a count above the message
    // size can't be genuine.
    if (!count || *count > numBytes)
        return std::nullopt;

    juce::StringArray fields;

    for (size_t i = 0; i < *count; ++i)
    {
        const auto length = readNumber();

        // Comparing with the bytes left, rather than advancing the pointer first, keeps data from
        // ever passing end.
        if (!length || *length > static_cast<size_t> (end - data))
            return std::nullopt;

        fields.add (juce::String::fromUTF8 (data, static_cast<int> (*length)));
        data += *length;
    }

    // Left-over bytes make the whole message invalid, even when all the counted fields were read.
    if (data != end)
        return std::nullopt;

    return fields;
}

std::unique_ptr<InstanceChannel::Connection> InstanceChannel::connectToRunningInstance (const juce::File& executable,
                                                                                        int waitMs)
{
    const auto socketFile = socketFileFor (executable);
    // A negative wait counts as zero. The deadline is tested after an attempt, so there is always
    // at least one; a wait of 50 ms allows tries at roughly 0, 20, 40 and 60 ms.
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, waitMs));

    for (;;)
    {
        if (const int fd = connectTo (socketFile); fd >= 0)
            return std::unique_ptr<Connection> (new Connection (fd));

        if (juce::Time::getMillisecondCounter() >= deadline)
            return nullptr;

        juce::Thread::sleep (20);
    }
}

//==============================================================================
InstanceChannel::Listener::Listener (const juce::File& executable, Callback callback)
    : juce::Thread ("Instance hand-over")
    , socketFile (socketFileFor (executable))
    , onMessage (std::move (callback))
    , alive (std::make_shared<std::atomic<bool>> (true))
{
    // Each early return below leaves listenFd at -1, which is what isListening() reports as
    // failure.
    sockaddr_un address{};
    if (!fillAddress (socketFile, address))
        return;

    // The lock decides which of two starts is the instance; it goes when its process does, however that ends.
    const auto lockPath = socketFile.getFullPathName() + ".lock";
    // O_NOFOLLOW refuses a symbolic link in the lock's place, and O_CLOEXEC keeps the lock from
    // living on in a program this process starts.
    lockFd = open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0)
        return;

    if (flock (lockFd, LOCK_EX | LOCK_NB) != 0)
    {
        // errno must be read before close, which may change it. Only EWOULDBLOCK means that
        // another holder has the lock; other errors leave the flag false.
        claimedElsewhere = errno == EWOULDBLOCK;
        close (lockFd);
        lockFd = -1;
        return;
    }

    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;

    // Holding the lock, any socket file there is left over from a process that died.
    unlink (socketFile.getFullPathName().toRawUTF8());

    const bool bound = bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;

    // The order matters: the mode is narrowed before listen, and until listen runs, connection
    // attempts are refused. The pipe comes last, so wakeFds stays at -1 when an earlier step
    // fails.
    if (!bound || chmod (socketFile.getFullPathName().toRawUTF8(), 0600) != 0 || listen (fd, 8) != 0 ||
        pipe2 (wakeFds, O_CLOEXEC) != 0)
    {
        if (bound)
            unlink (socketFile.getFullPathName().toRawUTF8());
        close (fd);
        return;
    }

    // Set before the thread starts, because run() polls this descriptor at once.
    listenFd = fd;
    startThread();
}

InstanceChannel::Listener::~Listener()
{
    // Callbacks already queued check this flag, so when the listener is destroyed on the message
    // thread, none of them runs afterwards.
    alive->store (false);

    // run() may be waiting in poll without a time limit, where it can't notice an exit request.
    // The byte is never read, so the pipe stays readable for the polls in both run() and
    // handleConnection().
    if (wakeFds[1] >= 0)
    {
        const char wake = 1;
        [[maybe_unused]] const auto ignored = write (wakeFds[1], &wake, 1);
    }
    stopThread (3000);

    if (listenFd >= 0)
    {
        close (listenFd);
        // The socket file goes while the lock is still held. With the lock released first, a new
        // instance could have made its own socket here, and this would delete it.
        unlink (socketFile.getFullPathName().toRawUTF8());
    }
    for (int fd : wakeFds)
        if (fd >= 0)
            close (fd);

    if (lockFd >= 0)
        close (lockFd);
}

void InstanceChannel::Listener::run()
{
    while (!threadShouldExit())
    {
        pollfd fds[2]{{listenFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
        if (poll (fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Shutdown is looked at before the socket, so a waiting connection can't delay it.
        if ((fds[1].revents & POLLIN) != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;

        const int client = accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;

        // A connection from another user is closed unread and causes no callback. Others wait in
        // the backlog while one is handled, for at most about maxMessageMs.
        if (peerIsSameUser (client))
            handleConnection (client);
        close (client);
    }
}

void InstanceChannel::Listener::handleConnection (int clientFd)
{
    // A sender gets a little time to say what it has; a silent or slow one only brings the window forward.
    juce::MemoryBlock received;
    // One deadline covers the whole message, so a sender that trickles bytes can't extend it.
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (maxMessageMs);
    char buffer[4096];
    bool ended = false;

    // Exactly 1048576 bytes still get another read to find the end; one byte more leaves the loop
    // with ended false, so the message is dropped.
    while (static_cast<int> (received.getSize()) <= maxMessageBytes)
    {
        const auto now = juce::Time::getMillisecondCounter();
        // This test also keeps deadline - now above zero, as the unsigned difference would
        // otherwise wrap.
        if (now >= deadline || threadShouldExit())
            break;

        pollfd fds[2]{{clientFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
        if (poll (fds, 2, static_cast<int> (deadline - now)) <= 0 || (fds[1].revents & POLLIN) != 0)
            break;

        const auto count = read (clientFd, buffer, sizeof (buffer));
        if (count < 0 && errno == EINTR)
            continue;
        // Only a read of zero, the sender's shutdown, marks the message as complete. Time-out,
        // error, size limit and wake-up all leave ended false.
        if (count == 0)
            ended = true;
        if (count <= 0)
            break;

        received.append (buffer, static_cast<size_t> (count));
    }

    juce::StringArray fields;

    // No bytes at all is a plain request to come forward and isn't logged.
    if (received.getSize() > 0)
    {
        const auto decoded = ended ? decodeMessage (received.getData(), received.getSize()) : std::nullopt;

        if (decoded)
            fields = *decoded;
        else
            juce::Logger::writeToLog ("Instance hand-over: a message of " +
                                      juce::String ((juce::int64)received.getSize()) +
                                      " bytes was cut off or malformed; nothing from it is opened.");
    }

    // Posted for whole, broken and empty messages alike. The lambda holds copies and the shared
    // flag instead of this, since the listener may be gone when it runs.
    juce::MessageManager::callAsync (
        [flag = alive, callback = onMessage, fields]
        {
            if (flag->load())
                zell::callSlot (callback, fields);
        });
}
} // namespace zell::platform
