#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace zell::testing
{
/** A tiny HTTP server on 127.0.0.1 for tests: one connection at a time, one request per connection, each answered
    by a handler from the request's path. It stops by itself after a bounded lifetime and number of connections,
    and a reply can be held back to play a server that does not answer. */
class LoopbackHttpServer : private juce::Thread
{
public:
    struct Reply
    {
        int status = 200;
        juce::String body;
        /** Sent as the Location header when not empty. */
        juce::String location;
        /** The reply waits this long (or until the client leaves or the server stops) before it is sent. */
        int holdMs = 0;
    };

    using Handler = std::function<Reply (const juce::String& path)>;

    explicit LoopbackHttpServer (Handler handlerToUse, int lifetimeMs = 30000, int maxConnections = 64)
        : juce::Thread ("Loopback HTTP")
        , handler (std::move (handlerToUse))
        , lifetime (lifetimeMs)
        , connectionLimit (maxConnections)
    {
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~LoopbackHttpServer() override
    {
        signalThreadShouldExit();
        stopThread (10000);
    }

    bool isListening() const { return isThreadRunning() && listener.getBoundPort() > 0; }

    /** The address of a path on this server. */
    juce::String address (const juce::String& path) const
    {
        return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path;
    }

    /** Requests served so far. */
    int requestCount() const { return requests.load(); }

private:
    void run() override
    {
        const auto started = juce::Time::getMillisecondCounter();

        for (int connections = 0; connections < connectionLimit && !threadShouldExit() &&
                                  (int)(juce::Time::getMillisecondCounter() - started) < lifetime;)
        {
            if (listener.waitUntilReady (true, 50) != 1)
                continue;

            const std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

            if (client == nullptr)
                continue;

            ++connections;
            serve (*client);
        }

        listener.close();
    }

    void serve (juce::StreamingSocket& client)
    {
        juce::MemoryOutputStream head;
        const auto started = juce::Time::getMillisecondCounter();

        while (!head.toString().contains ("\r\n\r\n") && head.getDataSize() < 8192 &&
               juce::Time::getMillisecondCounter() - started < 2000 && !threadShouldExit())
        {
            if (client.waitUntilReady (true, 50) != 1)
                continue;

            char buffer[1024];
            const auto got = client.read (buffer, (int)sizeof (buffer), false);

            if (got <= 0)
                return;

            head.write (buffer, (size_t)got);
        }

        const auto requestLine = head.toString().upToFirstOccurrenceOf ("\r\n", false, false);
        const auto path =
            requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
        ++requests;

        const auto reply = handler (path);

        if (reply.holdMs > 0 && !holdBack (client, reply.holdMs))
            return;

        const auto body = reply.body.toStdString();
        juce::String response;
        response << "HTTP/1.1 " << reply.status
                 << (reply.status < 300   ? " OK"
                     : reply.status < 400 ? " Found"
                                          : " Error")
                 << "\r\nContent-Type: application/json\r\nContent-Length: " << (int)body.size()
                 << "\r\nConnection: close\r\n";

        if (reply.location.isNotEmpty())
            response << "Location: " << reply.location << "\r\n";

        response << "\r\n";
        const auto headText = response.toStdString();
        client.write (headText.data(), (int)headText.size());
        client.write (body.data(), (int)body.size());
    }

    // Waits, and answers false when the client went away or the server is stopping.
    bool holdBack (juce::StreamingSocket& client, int holdMs)
    {
        const auto started = juce::Time::getMillisecondCounter();

        while ((int)(juce::Time::getMillisecondCounter() - started) < holdMs)
        {
            if (threadShouldExit())
                return false;

            if (client.waitUntilReady (true, 20) == 1)
            {
                char ignored[256];

                if (client.read (ignored, (int)sizeof (ignored), false) <= 0)
                    return false;
            }
        }

        return true;
    }

    Handler handler;
    const int lifetime, connectionLimit;
    juce::StreamingSocket listener;
    std::atomic<int> requests{0};
};
} // namespace zell::testing
