#pragma once

#include "engine/PropertyStorage.h"

namespace benchsupport
{

/** Settings in a folder of their own, so a benchmark or tool neither reads nor changes the program's. */
struct FolderPropertyStorage : public engine::PropertyStorage
{
    explicit FolderPropertyStorage (juce::File f)
        : folder (std::move (f))
    {
    }
    juce::File getAppCacheFolder() override { return folder.getChildFile ("cache"); }
    juce::File getAppPrefsFolder() override { return folder.getChildFile ("prefs"); }
    juce::File folder;
};

} // namespace benchsupport
