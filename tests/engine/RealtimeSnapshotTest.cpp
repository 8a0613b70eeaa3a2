#include "engine/RealtimeSnapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using engine::RealtimeSnapshot;
using engine::RealtimeSnapshotClock;

namespace
{
// Marks itself dead on destruction, so a reader that still holds it after it was freed notices (in practice the
// memory stays mapped; a sanitizer build reports the use directly).
struct Canary
{
    explicit Canary (int v)
        : value (v)
    {
    }
    ~Canary() { alive = 0; }

    int value;
    volatile int alive = 0x5a5a5a5a;
};
} // namespace

TEST (RealtimeSnapshotTest, ReplacedObjectsLiveForTwoMoreBlocksWhileAStreamRuns)
{
    RealtimeSnapshotClock clock;
    RealtimeSnapshot<Canary> snapshot (clock);
    EXPECT_EQ (snapshot.getForAudioThread(), nullptr);

    std::weak_ptr<const Canary> first;
    {
        auto a = std::make_shared<const Canary> (1);
        first = a;
        snapshot.publish (std::move (a));
    }
    EXPECT_EQ (snapshot.getForAudioThread()->value, 1);

    const auto stream = clock.streamStarted();
    clock.blockStarted (stream);
    snapshot.publish (std::make_shared<const Canary> (2));
    EXPECT_EQ (snapshot.getForAudioThread()->value, 2);
    EXPECT_EQ (snapshot.get()->value, 2);

    EXPECT_FALSE (first.expired()); // the block that may have loaded it is still running
    clock.blockStarted (stream);
    snapshot.collectRetired();
    EXPECT_FALSE (first.expired()); // ... and a reader may keep it for the next block
    clock.blockStarted (stream);
    snapshot.collectRetired();
    EXPECT_TRUE (first.expired());
    EXPECT_EQ (snapshot.getNumRetired(), 0u);

    // With no stream running nothing can be reading, so a replaced object goes at once.
    std::weak_ptr<const Canary> second = snapshot.get();
    clock.streamStopped (stream);
    snapshot.publish (std::make_shared<const Canary> (3));
    EXPECT_TRUE (second.expired());

    // A message-thread holder keeps an object alive past its retirement.
    auto held = snapshot.get();
    snapshot.publish (std::make_shared<const Canary> (4));
    EXPECT_EQ (held->value, 3);
    EXPECT_EQ (held->alive, 0x5a5a5a5a);
}

TEST (RealtimeSnapshotTest, AnAudioThreadNeverSeesAFreedObject)
{
    RealtimeSnapshotClock clock;
    RealtimeSnapshot<Canary> snapshot (clock);
    snapshot.publish (std::make_shared<const Canary> (0));

    std::atomic<bool> stop{false};
    std::atomic<int> deadSeen{0}, blocks{0};
    const auto stream = clock.streamStarted();

    std::thread audio (
        [&]
        {
            while (!stop.load())
            {
                clock.blockStarted (stream);
                const auto* object = snapshot.getForAudioThread();

                for (int i = 0; i < 200; ++i)
                    if (object->alive != 0x5a5a5a5a)
                        deadSeen.fetch_add (1);

                blocks.fetch_add (1);
            }
        });

    for (int i = 1; i <= 3000; ++i)
    {
        snapshot.publish (std::make_shared<const Canary> (i));

        if (i % 64 == 0)
            std::this_thread::yield();
    }

    while (blocks.load() < 50)
        std::this_thread::yield();

    stop = true;
    audio.join();
    clock.streamStopped (stream);
    snapshot.collectRetired();

    EXPECT_EQ (deadSeen.load(), 0);
    EXPECT_EQ (snapshot.getNumRetired(), 0u);
    EXPECT_EQ (snapshot.getForAudioThread()->value, 3000);
}
