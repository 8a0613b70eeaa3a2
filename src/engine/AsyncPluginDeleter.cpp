#include "engine/AsyncPluginDeleter.h"

namespace engine
{

AsyncPluginDeleter::~AsyncPluginDeleter()
{
    deleteAllNow();
}

void AsyncPluginDeleter::deletePlugin (Plugin::Ptr plugin)
{
    if (plugin == nullptr)
        return; // a plugin handed over twice is harmless: only the last holder deinitialises it

    pending.add (plugin);

    if (!isTimerRunning())
        startTimer (20);
}

bool AsyncPluginDeleter::areAnyPluginsWaitingToBeDeleted() const
{
    return !pending.isEmpty();
}

void AsyncPluginDeleter::release (const Plugin::Ptr& plugin)
{
    // Only the last holder deinitialises; a plugin still held elsewhere (re-inserted, say) keeps running.
    if (plugin->getReferenceCount() == 1 && plugin->isInitialised())
        plugin->deinitialise();
}

void AsyncPluginDeleter::timerCallback()
{
    for (int i = 0; i < pluginsPerTick && !pending.isEmpty(); ++i)
    {
        Plugin::Ptr plugin = pending.getObjectPointer (0);
        pending.remove (0);
        release (plugin);
    }

    if (pending.isEmpty())
        stopTimer();
}

void AsyncPluginDeleter::drain()
{
    for (int step = 0; step < maxDrainSteps && areAnyPluginsWaitingToBeDeleted(); ++step)
        timerCallback();
}

void AsyncPluginDeleter::deleteAllNow()
{
    stopTimer();

    while (!pending.isEmpty())
    {
        Plugin::Ptr plugin = pending.getObjectPointer (pending.size() - 1);
        pending.remove (pending.size() - 1);
        release (plugin);
    }
}

} // namespace engine
