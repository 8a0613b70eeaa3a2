#include "engine/RealtimeSnapshot.h"

#include <gtest/gtest.h>

namespace engine::test
{

// Every stream counts its own blocks: a fast stream (an offline render) must not release what a slow one (the
// device) may still be reading, and a stream that starts or stops meanwhile changes nothing for the others.
TEST (SharedClockRetire, AnObjectInUseOutlivesTheBlocksOfAnotherStream)
{
    RealtimeSnapshotClock clock;
    RealtimeSnapshot<int> graphs (clock);

    const auto device = clock.streamStarted();
    auto first = std::make_shared<const int> (1);
    const std::weak_ptr<const int> watch = first;
    graphs.publish (std::move (first));

    // The device's thread starts a block and takes the graph...
    clock.blockStarted (device);
    const auto* inUse = graphs.getForAudioThread();
    ASSERT_NE (inUse, nullptr);

    // ...a rebuild replaces it, an offline render runs many blocks, and the next rebuild collects.
    graphs.publish (std::make_shared<const int> (2));
    const auto render = clock.streamStarted();
    ASSERT_NE (render, device);

    for (int i = 0; i < 10; ++i)
        clock.blockStarted (render);

    clock.streamStopped (render);
    graphs.publish (std::make_shared<const int> (3));
    EXPECT_FALSE (watch.expired()) << "freed while the device's block still renders it";
    EXPECT_EQ (*inUse, 1);

    // Two more blocks of the device itself release it.
    clock.blockStarted (device);
    graphs.collectRetired();
    EXPECT_FALSE (watch.expired());
    clock.blockStarted (device);
    graphs.collectRetired();
    EXPECT_TRUE (watch.expired());

    // A stream that stops releases what it alone could have been reading.
    graphs.publish (std::make_shared<const int> (4));
    EXPECT_EQ (graphs.getNumRetired(), 1u);
    clock.streamStopped (device);
    graphs.collectRetired();
    EXPECT_EQ (graphs.getNumRetired(), 0u);
}

TEST (SharedClockRetire, StreamsBeyondTheTrackedOnesHoldEverythingUntilTheyStop)
{
    RealtimeSnapshotClock clock;
    RealtimeSnapshot<int> snapshot (clock);
    std::vector<RealtimeSnapshotClock::StreamID> streams;

    for (int i = 0; i <= RealtimeSnapshotClock::maxTrackedStreams; ++i)
        streams.push_back (clock.streamStarted());

    ASSERT_EQ (streams.back(), RealtimeSnapshotClock::noStream);
    snapshot.publish (std::make_shared<const int> (1));
    snapshot.publish (std::make_shared<const int> (2));

    for (auto id : streams)
        for (int b = 0; b < 3; ++b)
            clock.blockStarted (id);

    snapshot.collectRetired();
    EXPECT_EQ (snapshot.getNumRetired(), 1u) << "the untracked stream may still read it";

    clock.streamStopped (streams.back());
    snapshot.collectRetired();
    EXPECT_EQ (snapshot.getNumRetired(), 0u);

    for (size_t i = 0; i + 1 < streams.size(); ++i)
        clock.streamStopped (streams[i]);
}

} // namespace engine::test
