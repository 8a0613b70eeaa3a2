#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

namespace zell::platform
{
/** The channel between two starts of the same executable, standing in for the desktop's window enumeration and
    broadcast message.

    The running instance listens on a Unix socket in a per-user folder of mode 0700 ($XDG_RUNTIME_DIR/zellbox, or
    /tmp/zellbox-<uid> when there is no runtime folder); the socket's name is made from the executable's real path,
    so only starts of the same executable meet. A connection from another user is refused.

    The instance is claimed with a lock file beside the socket, taken before anything else is made, so that of two
    starts close together exactly one listens and the other hands over. A second start connects (that alone asks
    the running instance to come to the front), sends its fields, if any, and closes. Each field is framed by its
    length, so any text (a path holding a line break) arrives whole; the listener hands a message to its callback
    on the message thread only when it ended properly, and a message cut off (by the sender, the time limit or the
    size limit) is logged and delivered as no fields: a plain request to come to the front.
*/
class InstanceChannel
{
public:
    /** The per-user folder that holds the sockets, created with mode 0700 when missing; an invalid file when no
        safe folder can be had (one that another user owns, or that is open to others). */
    static juce::File socketFolder();

    /** The socket for an executable, named from its real path. */
    static juce::File socketFileFor (const juce::File& executable);

    /** A message's bytes on the wire: "ZellboxHandOver <count>\n", then each field as "<bytes>\n<UTF-8 bytes>". */
    static juce::MemoryBlock encodeMessage (const juce::StringArray& fields);

    /** The fields of a whole message; nothing when the bytes are not exactly one properly ended message. */
    static std::optional<juce::StringArray> decodeMessage (const void* data, size_t numBytes);

    /** A connection to a running instance; sends one message and closes. */
    class Connection
    {
    public:
        ~Connection();

        /** Sends the fields as one message and closes the connection; false when it could not all be written. */
        bool sendAndClose (const juce::StringArray& fields);

        /** Sends raw bytes and closes, as a sender that breaks off would. */
        bool sendBytesAndClose (const void* data, size_t numBytes);

    private:
        friend class InstanceChannel;
        explicit Connection (int socketFd);
        int fd = -1;

        JUCE_DECLARE_NON_COPYABLE (Connection)
    };

    /** Connects to the running instance of an executable; none when no instance listens. When waitMs is above
        zero, a socket not yet made or not yet listening is tried again until then (an instance that has just
        claimed the channel listens a moment later). */
    static std::unique_ptr<Connection> connectToRunningInstance (const juce::File& executable, int waitMs = 0);

    /** The listening side. Accepts on its own thread and calls onMessage on the message thread. */
    class Listener : private juce::Thread
    {
    public:
        using Callback = std::function<void (const juce::StringArray&)>;

        /** Claims the channel for the executable and listens; isListening() tells whether it could,
            isClaimedElsewhere() whether another process holds it. */
        Listener (const juce::File& executable, Callback onMessage);
        ~Listener() override;

        bool isListening() const noexcept { return listenFd >= 0; }
        bool isClaimedElsewhere() const noexcept { return claimedElsewhere; }
        juce::File getSocketFile() const { return socketFile; }

        /** Messages longer than this are cut off, and so not delivered; a hand-over is a few paths. */
        static constexpr int maxMessageBytes = 1 << 20;

        /** How long a sender has to send its whole message. */
        static constexpr int maxMessageMs = 2000;

    private:
        void run() override;
        void handleConnection (int clientFd);

        juce::File socketFile;
        Callback onMessage;
        int lockFd = -1;
        bool claimedElsewhere = false;
        int listenFd = -1;
        int wakeFds[2] { -1, -1 };
        std::shared_ptr<std::atomic<bool>> alive;

        JUCE_DECLARE_NON_COPYABLE (Listener)
    };
};
} // namespace zell::platform
