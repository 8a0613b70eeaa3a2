#pragma once

#include "engine/Identifiers.h"
#include "engine/PropertyStorage.h"
#include "engine/devices/NullAudioIODeviceType.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/render/Renderer.h"
#include "platform/WholeFileReader.h"
#include "project/ProjectFolders.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>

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

/** An edit file loaded for an offline render (or, with another role, to be read), its clips' relative sources
    resolved as the program resolves them; null with the reason in error. */
inline std::unique_ptr<engine::Edit> loadEditForRendering (engine::Engine& engine, const juce::File& projectFile,
                                                           juce::String& error,
                                                           engine::Edit::Role role = engine::Edit::Role::forRendering)
{
    auto state = engine::EditFileOperations::loadEditState (projectFile, error);

    if (!state.isValid())
    {
        error = "cannot read \"" + projectFile.getFullPathName() + "\": " + error;
        return {};
    }

    engine::Edit::Options options{engine, state, {}};
    options.role = role;
    options.editFileRetriever = [editFile = zell::editFileForProject (projectFile)] { return editFile; };
    auto edit = engine::Edit::createEdit (options, &error);

    if (edit == nullptr)
        error = "cannot load \"" + projectFile.getFullPathName() + "\": " + error;

    return edit;
}

/** Rewrites every file reference (the "source" of clips and takes) as the edit's current file would write it; a
    source that resolve answers no file for stays as it is. */
inline void rewriteSources (engine::Edit& edit, juce::ValueTree tree,
                            const std::function<juce::File (const juce::String&)>& resolve)
{
    if ((tree.hasType (engine::IDs::AUDIOCLIP) || tree.hasType (engine::IDs::TAKE)) &&
        tree.hasProperty (engine::IDs::source))
        if (const auto file = resolve (tree[engine::IDs::source].toString()); file != juce::File())
            tree.setProperty (engine::IDs::source, edit.makeSourceString (file), nullptr);

    for (auto child : tree)
        rewriteSources (edit, child, resolve);
}

/** One line on stderr for each warning, after the program's name. */
inline void printWarnings (const char* program, const juce::StringArray& warnings)
{
    for (const auto& line : warnings)
        std::fprintf (stderr, "%s: warning: %s\n", program, line.toRawUTF8());
}

/** Why a file cannot be read as audio, for a message: no such file, a folder, or not a regular file. */
inline juce::String describeUnreadable (const juce::File& file)
{
    if (file == juce::File())
        return "it names no file on this system";

    if (!file.exists())
        return "there is no such file";

    return file.isDirectory() ? "it is a folder" : "it is not a regular file";
}

/** Leaves the audio clips whose source cannot be read (missing, or not a regular file) out of the render, naming
    each such source once on stderr. False, with every one of them named in error, when that leaves nothing to
    play: a render of it would be silence. */
inline bool leaveOutMissingSources (engine::Edit& edit, engine::Renderer::Parameters& parameters, const char* program,
                                    juce::String& error)
{
    juce::Array<engine::Clip*> playable;
    juce::StringArray missing;
    bool anyLeftOut = false;

    for (auto* track : edit.getAudioTracks())
        for (auto* clip : track->getClips())
        {
            auto* wave = dynamic_cast<engine::WaveAudioClip*> (clip);
            const auto file = wave != nullptr ? wave->getOriginalFile() : juce::File();

            if (wave == nullptr || zell::platform::isRegularFile (file))
            {
                playable.add (clip);
                continue;
            }

            anyLeftOut = true;
            missing.addIfNotAlreadyThere ("\"" + (file != juce::File() ? file.getFullPathName() : wave->getSource()) +
                                          "\" (" + describeUnreadable (file) + ")");
        }

    if (anyLeftOut && playable.isEmpty())
    {
        error = "every clip's source is missing, so there is nothing to render: " + missing.joinIntoString (", ");
        return false;
    }

    for (const auto& source : missing)
        std::fprintf (stderr, "%s: warning: the clips playing %s are left out.\n", program, source.toRawUTF8());

    if (anyLeftOut)
        parameters.allowedClips = playable;

    return true;
}

/** The signal that asked the tool to stop, 0 while none has come. Only the handler sets it. */
inline std::atomic<int> stopSignal{0};
static_assert (std::atomic<int>::is_always_lock_free, "the signal handler must not lock");

/** Makes SIGTERM, SIGINT and SIGHUP stop a render rather than kill the tool: the handler only notes the signal,
    and the render, asked before each step, cancels, which removes its part file. */
inline void stopRenderOnSignals (engine::Renderer::Parameters& parameters)
{
    struct sigaction action = {};
    action.sa_handler = [] (int signal) { stopSignal.store (signal); };
    action.sa_flags = SA_RESTART; // the render's own reads and writes carry on until it looks at the flag
    sigemptyset (&action.sa_mask);

    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction (signal, &action, nullptr);

    parameters.shouldStop = [] { return stopSignal.load() != 0; };
}

/** The exit of a render a signal stopped, after a line saying so: 128 plus the signal's number, as a shell
    reports a program the signal ended. */
inline int exitForStopSignal (const char* program, const juce::File& destination)
{
    const auto signal = stopSignal.load();
    const auto* abbreviation = sigabbrev_np (signal);
    const auto name = abbreviation != nullptr ? "SIG" + juce::String (abbreviation) : "signal " + juce::String (signal);
    std::fprintf (stderr, "%s: stopped by %s before the render finished; nothing was written to \"%s\".\n", program,
                  name.toRawUTF8(), destination.getFullPathName().toRawUTF8());
    return 128 + signal;
}

} // namespace benchsupport
