#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{

/** Deletes removed plugins on the message thread, a few at a time on a 20 ms timer, so a plugin is never deleted
    where its last reference happens to be dropped (the audio thread, a graph being retired). Message thread only. */
class AsyncPluginDeleter : private juce::Timer
{
public:
    AsyncPluginDeleter() = default;
    ~AsyncPluginDeleter() override;

    /** Takes a plugin to be deleted once nothing else holds it. */
    void deletePlugin (Plugin::Ptr);

    bool areAnyPluginsWaitingToBeDeleted() const;

    /** One step: deinitialises and releases up to a few plugins. Public so callers can drain the queue. */
    void timerCallback() override;

    /** Releases every waiting plugin now. */
    void deleteAllNow();

    /** Runs steps, in the queue's order, until nothing waits or maxDrainSteps have run: what a caller does when the
        plugins it just took away must be gone before it goes on (a new edit, a plugin taken out of processing). */
    void drain();

    static constexpr int pluginsPerTick = 4;
    static constexpr int maxDrainSteps = 399;

private:
    juce::ReferenceCountedArray<Plugin> pending;

    void release (const Plugin::Ptr&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncPluginDeleter)
};

} // namespace engine
