#pragma once

#include "engine/AllocationCounter.h"
#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"

namespace engine::test
{

/** What the blocks did, with the framework's own device lock around each callback left out. */
struct SeenOnAudioThread
{
    explicit SeenOnAudioThread (Engine& engine)
    {
        ignoreLocksOn (&engine.getDeviceManager().deviceManager.getAudioCallbackLock());
    }

    ~SeenOnAudioThread() { ignoreLocksOn (nullptr); }

    void add (const RealtimeCounts& block)
    {
        if (total.isClean() && !block.isClean())
            total.firstCalls = block.firstCalls, total.numCalls = block.numCalls;

        total.allocations += block.allocations;
        total.frees += block.frees;
        total.locks += block.locks;
    }

    bool isClean() const { return total.isClean(); }
    std::string describe() const { return total.describe(); }

    RealtimeCounts total;
};

} // namespace engine::test
