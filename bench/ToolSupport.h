#pragma once

#include "engine/PropertyStorage.h"
#include "engine/devices/NullAudioIODeviceType.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "project/ProjectFolders.h"

#include <cstdio>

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

/** The settings that open the Null device at a rate and block size. */
inline juce::XmlElement nullDeviceSetup (double rate, int blockSize)
{
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", engine::NullAudioIODeviceType::typeName);
    setup.setAttribute ("audioOutputDeviceName", engine::NullAudioIODeviceType::deviceName);
    setup.setAttribute ("audioInputDeviceName", engine::NullAudioIODeviceType::deviceName);
    setup.setAttribute ("audioDeviceRate", rate);
    setup.setAttribute ("audioDeviceBufferSize", blockSize);
    return setup;
}

/** An edit file loaded for an offline render, its clips' relative sources resolved as the program resolves them;
    null with the reason in error. */
inline std::unique_ptr<engine::Edit> loadEditForRendering (engine::Engine& engine, const juce::File& projectFile,
                                                           juce::String& error)
{
    auto state = engine::EditFileOperations::loadEditState (projectFile, error);

    if (!state.isValid())
    {
        error = "cannot read \"" + projectFile.getFullPathName() + "\": " + error;
        return {};
    }

    engine::Edit::Options options{engine, state, {}};
    options.role = engine::Edit::Role::forRendering;
    options.editFileRetriever = [editFile = zell::editFileForProject (projectFile)] { return editFile; };
    auto edit = engine::Edit::createEdit (options, &error);

    if (edit == nullptr)
        error = "cannot load \"" + projectFile.getFullPathName() + "\": " + error;

    return edit;
}

/** One line on stderr for each warning, after the program's name. */
inline void printWarnings (const char* program, const juce::StringArray& warnings)
{
    for (const auto& line : warnings)
        std::fprintf (stderr, "%s: warning: %s\n", program, line.toRawUTF8());
}

} // namespace benchsupport
