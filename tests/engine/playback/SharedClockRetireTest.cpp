#include "engine/RealtimeSnapshot.h"

#include <gtest/gtest.h>

namespace engine::test
{

// Disabled until the playback context retires its graphs by its own blocks (the shared clock counts every stream's).
TEST (SharedClockRetire, DISABLED_AGraphInUseOutlivesTheBlocksOfAnotherStream)
{
    auto& clock = RealtimeSnapshotClock::getInstance();
    RealtimeSnapshot<int> graphs; // the live context's graphs, on the process-wide clock as it has them

    clock.streamStarted(); // the device
    auto first = std::make_shared<const int> (1);
    const std::weak_ptr<const int> watch = first;
    graphs.publish (std::move (first));

    // The device's thread starts a block and takes the graph...
    clock.blockStarted();
    const auto* inUse = graphs.getForAudioThread();
    ASSERT_NE (inUse, nullptr);

    // ...a rebuild replaces it, an offline render runs two blocks, and the next rebuild collects.
    graphs.publish (std::make_shared<const int> (2));
    clock.streamStarted();
    clock.blockStarted();
    clock.blockStarted();
    clock.streamStopped();
    graphs.publish (std::make_shared<const int> (3));

    EXPECT_FALSE (watch.expired()) << "freed while the device's block still renders it";
    clock.streamStopped();
}

} // namespace engine::test
