#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace zell::platform
{
/** The channel between two starts of the same executable, standing in for the desktop's window enumeration and
    broadcast message.

    The running instance listens on a Unix socket in a per-user folder of mode 0700 ($XDG_RUNTIME_DIR/zellbox, or
    /tmp/zellbox-<uid> when there is no runtime folder); the socket's name is made from the executable's real path,
    so only starts of the same executable meet. A connection from another user is refused.

    A second start connects (that alone asks the running instance to come to the front), sends its text, if any,
    and closes. The listener hands each connection's text to its callback on the message thread; an empty text is a
    plain request to come to the front.
*/
class InstanceChannel
{
public:
    /** The per-user folder that holds the sockets, created with mode 0700 when missing; an invalid file when no
        safe folder can be had (one that another user owns, or that is open to others). */
    static juce::File socketFolder();

    /** The socket for an executable, named from its real path. */
    static juce::File socketFileFor (const juce::File& executable);

    /** A connection to a running instance; sends one text and closes. */
    class Connection
    {
    public:
        ~Connection();

        /** Sends the text and closes the connection; false when it could not all be written. */
        bool sendAndClose (const juce::String& text);

    private:
        friend class InstanceChannel;
        explicit Connection (int socketFd);
        int fd = -1;

        JUCE_DECLARE_NON_COPYABLE (Connection)
    };

    /** Connects to the running instance of an executable; none when no instance listens. */
    static std::unique_ptr<Connection> connectToRunningInstance (const juce::File& executable);

    /** The listening side. Accepts on its own thread and calls onMessage on the message thread. */
    class Listener : private juce::Thread
    {
    public:
        /** Starts listening for the executable; isListening() tells whether the socket could be made. */
        Listener (const juce::File& executable, std::function<void (const juce::String&)> onMessage);
        ~Listener() override;

        bool isListening() const noexcept { return listenFd >= 0; }
        juce::File getSocketFile() const { return socketFile; }

        /** Texts longer than this are cut off; a hand-over is a few paths. */
        static constexpr int maxMessageBytes = 1 << 20;

    private:
        void run() override;
        void handleConnection (int clientFd);

        juce::File socketFile;
        std::function<void (const juce::String&)> onMessage;
        int listenFd = -1;
        int wakeFds[2] { -1, -1 };
        std::shared_ptr<std::atomic<bool>> alive;

        JUCE_DECLARE_NON_COPYABLE (Listener)
    };
};
} // namespace zell::platform
