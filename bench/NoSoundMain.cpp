// zellbox-nosound PROJECT [--null-device]: loads a project as the program does and runs the no-sound check on it,
// with the engine's devices as they are here (none open, or the Null device with --null-device), and prints one line
// per finding, "<severity>\t<title>\t<action label>" (severity 0 a problem, 1 something to check, 2 information),
// then the title line the "Why is there no sound?" window shows. An unreadable project exits with 1.

#include "app/EngineStartup.h"
#include "app/NoSoundCheck.h"
#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/plugins/ExternalPlugin.h"
#include "project/ProjectFolders.h"
#include "ToolMain.h"
#include "ToolSupport.h"

#include <cstdio>

namespace
{
constexpr const char* programName = "zellbox-nosound";

int check (const juce::File& projectFile, bool openNullDevice)
{
    auto enginePtr = zell::makeOfflineEngine();
    auto& engine = *enginePtr;
    auto& devices = engine.getDeviceManager();

    // Opened directly rather than through the stored settings, which would then remember the Null device.
    if (openNullDevice)
    {
        const auto setup = benchsupport::nullDeviceSetup (48000.0, 256);
        const auto error = devices.deviceManager.initialise (0, 2, &setup, false);

        if (error.isNotEmpty())
            return benchsupport::complain (programName, "cannot open the Null device: " + error);
    }

    devices.rescanDeviceLists(); // the MIDI inputs as the program would find them

    juce::String error;
    auto state = engine::EditFileOperations::loadEditState (projectFile, error);

    if (!state.isValid())
        return benchsupport::complain (programName, "cannot read \"" + projectFile.getFullPathName() + "\": " + error);

    engine::Edit::Options options{engine, state, {}};
    options.editFileRetriever = [editFile = zell::editFileForProject (projectFile)] { return editFile; };
    auto edit = engine::Edit::createEdit (options, &error);

    if (edit == nullptr)
        return benchsupport::complain (programName, "cannot load \"" + projectFile.getFullPathName() + "\": " + error);

    // The plugins' loads finish first, so one that fails is named rather than counted as still loading.
    engine::ExternalPlugin::finishLoadingPlugins (*edit);

    const zell::nosound::Context context{engine, [&edit] { return edit.get(); }, {}, {}};
    const auto findings = zell::nosound::run (context);

    for (const auto& finding : findings)
        std::printf ("%d\t%s\t%s\n", finding.severity, finding.title.toRawUTF8(), finding.actionLabel.toRawUTF8());

    std::printf ("%s\n", zell::nosound::titleLine (findings).toRawUTF8());
    std::fflush (stdout);

    edit = nullptr;
    devices.deviceManager.closeAudioDevice();
    engine.getPluginDeleter().deleteAllNow();
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto args = benchsupport::argumentsFrom (argc, argv);
    const auto nullDevice = args.contains ("--null-device");
    auto rest = args;
    rest.removeString ("--null-device");

    if (rest.size() != 1)
    {
        std::fprintf (stderr, "usage: %s PROJECT [--null-device]\n", programName);
        return 2;
    }

    const auto project = juce::File::getCurrentWorkingDirectory().getChildFile (rest[0]);
    return benchsupport::runWithMessageManager ([&] { return check (project, nullDevice); });
}
