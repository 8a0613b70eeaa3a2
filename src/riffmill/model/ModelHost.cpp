/*
 * Keeps one process-wide pointer to the host in use; the folder helpers reach it through
 * modelHost(), which falls back to an in-memory host. The pointer does not own its host, so a
 * caller can swap one in and later put back the one setModelHost returned.
 */
#include "riffmill/model/ModelHost.h"

#include <atomic>

namespace riffmill
{
namespace
{
std::atomic<ModelHost*> installedHost{nullptr};
} // namespace

MemoryModelHost::MemoryModelHost (const juce::File& dataFolderToUse)
    : folder (dataFolderToUse)
{
}

juce::File MemoryModelHost::dataFolder() const
{
    return folder;
}

juce::String MemoryModelHost::getSetting (const juce::String& key, const juce::String& fallback) const
{
    const auto found = settings.find (key);
    return found != settings.end() ? found->second : fallback;
}

void MemoryModelHost::setSetting (const juce::String& key, const juce::String& value)
{
    settings[key] = value;
}

ModelHost* setModelHost (ModelHost* host)
{
    return installedHost.exchange (host);
}

ModelHost& modelHost()
{
    if (auto* host = installedHost.load())
        return *host;

    // Built on the first call that finds no host and shared by later such calls, so a setting
    // stored without a host can be read back.
    static MemoryModelHost detached;
    return detached;
}

juce::File modelDataFolder()
{
    return modelHost().dataFolder();
}

juce::File modelDataFile (const juce::String& name)
{
    const auto folder = modelDataFolder();

    // An empty path would make the name a child of the root folder.
    return folder == juce::File() ? juce::File() : folder.getChildFile (name);
}
} // namespace riffmill
