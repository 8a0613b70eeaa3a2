#pragma once

#include "riffmill/model/ModelHost.h"

namespace riffmill::test
{
/** A model host over a fresh data folder in the test process's own temporary home, with settings kept in memory,
   installed while it lives (the host installed before comes back afterwards) and removed with its folder. */
class ModelTestHost final : public MemoryModelHost
{
public:
    ModelTestHost()
        : MemoryModelHost (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                               .getNonexistentChildFile ("zellbox-model", {}, false))
        , previous (setModelHost (this))
    {
        dataFolder().createDirectory();
    }

    ~ModelTestHost() override
    {
        setModelHost (previous);
        dataFolder().deleteRecursively();
    }

private:
    ModelHost* previous = nullptr;
};
} // namespace riffmill::test
