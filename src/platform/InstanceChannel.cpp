#include "platform/InstanceChannel.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zell::platform
{
namespace
{
bool isPrivateFolder (const char* path)
{
    struct stat info {};
    if (lstat (path, &info) != 0)
        return false;
    return S_ISDIR (info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

bool makePrivateFolder (const juce::String& path)
{
    if (mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateFolder (path.toRawUTF8());
}

bool fillAddress (const juce::File& socketFile, sockaddr_un& address)
{
    const auto path = socketFile.getFullPathName().toStdString();
    if (socketFile == juce::File() || path.size() >= sizeof (address.sun_path))
        return false;

    address = {};
    address.sun_family = AF_UNIX;
    std::copy (path.begin(), path.end(), address.sun_path);
    return true;
}

int connectTo (const juce::File& socketFile)
{
    sockaddr_un address {};
    if (! fillAddress (socketFile, address))
        return -1;

    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;

    if (connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
    {
        close (fd);
        return -1;
    }
    return fd;
}

bool peerIsSameUser (int fd)
{
    ucred credentials {};
    socklen_t size = sizeof (credentials);
    if (getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}
} // namespace

juce::File InstanceChannel::socketFolder()
{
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
    if (char* resolved = realpath (realPath.toRawUTF8(), nullptr))
    {
        realPath = juce::String (juce::CharPointer_UTF8 (resolved));
        std::free (resolved);
    }

    // FNV-1a over the path's bytes: stable across runs and short enough for a socket address.
    juce::uint64 hash = 14695981039346656037ull;
    for (auto* p = realPath.toRawUTF8(); *p != 0; ++p)
    {
        hash ^= static_cast<unsigned char> (*p);
        hash *= 1099511628211ull;
    }
    return folder.getChildFile ("instance-" + juce::String::toHexString (static_cast<juce::int64> (hash)) + ".sock");
}

//==============================================================================
InstanceChannel::Connection::Connection (int socketFd) : fd (socketFd) {}

InstanceChannel::Connection::~Connection()
{
    if (fd >= 0)
        close (fd);
}

bool InstanceChannel::Connection::sendAndClose (const juce::String& text)
{
    if (fd < 0)
        return false;

    const char* data = text.toRawUTF8();
    size_t remaining = text.getNumBytesAsUTF8();
    bool ok = true;

    while (remaining > 0)
    {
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

std::unique_ptr<InstanceChannel::Connection> InstanceChannel::connectToRunningInstance (const juce::File& executable)
{
    const int fd = connectTo (socketFileFor (executable));
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<Connection> (new Connection (fd));
}

//==============================================================================
InstanceChannel::Listener::Listener (const juce::File& executable, std::function<void (const juce::String&)> callback)
    : juce::Thread ("Instance hand-over")
    , socketFile (socketFileFor (executable))
    , onMessage (std::move (callback))
    , alive (std::make_shared<std::atomic<bool>> (true))
{
    sockaddr_un address {};
    if (! fillAddress (socketFile, address))
        return;

    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;

    auto tryBind = [&] { return bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0; };

    bool bound = tryBind();
    if (! bound && errno == EADDRINUSE)
    {
        // A socket file without a listener is left over from a process that died; one with a listener is not ours.
        if (const int other = connectTo (socketFile); other >= 0)
        {
            close (other);
        }
        else
        {
            unlink (socketFile.getFullPathName().toRawUTF8());
            bound = tryBind();
        }
    }

    if (! bound || chmod (socketFile.getFullPathName().toRawUTF8(), 0600) != 0 || listen (fd, 8) != 0
        || pipe2 (wakeFds, O_CLOEXEC) != 0)
    {
        if (bound)
            unlink (socketFile.getFullPathName().toRawUTF8());
        close (fd);
        return;
    }

    listenFd = fd;
    startThread();
}

InstanceChannel::Listener::~Listener()
{
    alive->store (false);

    if (wakeFds[1] >= 0)
    {
        const char wake = 1;
        [[maybe_unused]] const auto ignored = write (wakeFds[1], &wake, 1);
    }
    stopThread (3000);

    if (listenFd >= 0)
    {
        close (listenFd);
        unlink (socketFile.getFullPathName().toRawUTF8());
    }
    for (int fd : wakeFds)
        if (fd >= 0)
            close (fd);
}

void InstanceChannel::Listener::run()
{
    while (! threadShouldExit())
    {
        pollfd fds[2] { { listenFd, POLLIN, 0 }, { wakeFds[0], POLLIN, 0 } };
        if (poll (fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if ((fds[1].revents & POLLIN) != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;

        const int client = accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;

        if (peerIsSameUser (client))
            handleConnection (client);
        close (client);
    }
}

void InstanceChannel::Listener::handleConnection (int clientFd)
{
    // A sender gets two seconds to say what it has; a silent or slow one only brings the window forward.
    juce::MemoryBlock received;
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    char buffer[4096];

    while (static_cast<int> (received.getSize()) < maxMessageBytes)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline || threadShouldExit())
            break;

        pollfd fds[2] { { clientFd, POLLIN, 0 }, { wakeFds[0], POLLIN, 0 } };
        if (poll (fds, 2, static_cast<int> (deadline - now)) <= 0 || (fds[1].revents & POLLIN) != 0)
            break;

        const auto count = read (clientFd, buffer, sizeof (buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;

        received.append (buffer, static_cast<size_t> (juce::jmin<ssize_t> (count, maxMessageBytes - (ssize_t) received.getSize())));
    }

    auto text = juce::String::fromUTF8 (static_cast<const char*> (received.getData()), static_cast<int> (received.getSize()));
    juce::MessageManager::callAsync ([flag = alive, callback = onMessage, text]
                                     {
                                         if (flag->load() && callback)
                                             callback (text);
                                     });
}
} // namespace zell::platform
