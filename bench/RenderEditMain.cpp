// zellbox-render-edit [--known-plugins FILE] PROJECT OUT.wav: renders a whole edit file offline to a 24-bit, 48 kHz
// WAV file and says how long the result is and how many times faster than real time the render ran. With
// --known-plugins, the known-plugin list in FILE is loaded first, so the edit's external plugins can run, and the
// failed list beside it ("PluginScanFailed.txt") keeps the plugins on it off, each named on stderr.
// Clip sources resolve as in the program; a missing one (or one that is no regular file) is named and its clips left
// out, and a project whose every clip is missing is refused. SIGTERM, SIGINT or SIGHUP stops the render, leaves
// nothing behind and exits with 128 plus the signal's number.

#include "app/EngineStartup.h"
#include "app/FailedPlugins.h"
#include "engine/Engine.h"
#include "engine/PluginManager.h"
#include "engine/model/Edit.h"
#include "engine/render/Renderer.h"
#include "platform/WholeFileWriter.h"
#include "project/ExportRules.h"
#include "ToolMain.h"
#include "ToolSupport.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstring>

namespace
{
constexpr double renderSampleRate = 48000.0;
constexpr int renderBitDepth = 24;

constexpr const char* programName = "zellbox-render-edit";

int complain (const juce::String& message)
{
    return benchsupport::complain (programName, message);
}

int renderEdit (const juce::File& projectFile, const juce::File& outFile, const juce::File& knownPlugins)
{
    if (outFile.isDirectory())
        return complain ("\"" + outFile.getFullPathName() + "\" is a folder; give the name of the WAV file to write.");

    if (zell::platform::isSameFile (projectFile, outFile))
        return complain ("\"" + outFile.getFullPathName() +
                         "\" is the project itself; give another name for the WAV file.");

    // The program's own instruments, so a song sounds here as it plays in the program.
    auto enginePtr = zell::makeOfflineEngine();
    auto& engine = *enginePtr;

    if (knownPlugins != juce::File() && !zell::loadKnownPluginList (engine, knownPlugins))
        return complain ("cannot read the plugin list \"" + knownPlugins.getFullPathName() + "\".");

    // The plugins that crashed or stopped the program stay off here too.
    if (knownPlugins != juce::File())
        zell::failedplugins::useList (zell::failedplugins::listFileBeside (knownPlugins));

    juce::String error;
    auto edit = benchsupport::loadEditForRendering (engine, projectFile, error);

    if (edit == nullptr)
        return complain (error);

    benchsupport::printWarnings (programName, edit->getLoadMessages());
    const auto length = edit->getLength();

    if (length <= 0.0)
        return complain ("\"" + projectFile.getFullPathName() + "\" holds no clips, so there is nothing to render.");

    juce::WavAudioFormat wav;
    engine::Renderer::Parameters parameters;
    parameters.edit = edit.get();
    parameters.engine = &engine;
    parameters.tracksToDo.setRange (0, edit->getAllTracks().size(), true);
    parameters.destFile = outFile;
    parameters.audioFormat = &wav;
    parameters.bitDepth = renderBitDepth;
    parameters.sampleRateForAudio = renderSampleRate;
    parameters.time = {0.0, length};
    benchsupport::printWarnings (programName, zell::missingPluginWarnings (*edit, parameters.tracksToDo, true));

    if (!benchsupport::leaveOutMissingSources (*edit, parameters, programName, error))
        return complain ("cannot render \"" + projectFile.getFullPathName() + "\": " + error);

    benchsupport::stopRenderOnSignals (parameters);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto rendered = engine::Renderer::renderToFile (parameters, &error);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    edit.reset();

    if (!rendered && benchsupport::stopSignal.load() != 0)
        return benchsupport::exitForStopSignal (programName, outFile);

    if (!rendered)
        return complain ("cannot render \"" + projectFile.getFullPathName() + "\": " + error);

    std::printf ("length: %.3f s\n", length);
    std::printf ("speed: %.1fx real time\n", length / std::max (seconds, 1.0e-6));
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const bool withList = argc == 5 && std::strcmp (argv[1], "--known-plugins") == 0;

    if (argc != 3 && !withList)
    {
        std::fprintf (stderr, "usage: zellbox-render-edit PROJECT OUT.wav\n"
                              "       zellbox-render-edit --known-plugins FILE PROJECT OUT.wav\n"
                              "Renders the whole edit in PROJECT to a 24-bit, 48 kHz WAV file; FILE is the list of\n"
                              "installed plugins (known_plugins.xml) that the edit's external plugins are found in.\n");
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const int first = withList ? 3 : 1;
    return benchsupport::runWithMessageManager (
        [&]
        {
            return renderEdit (cwd.getChildFile (juce::CharPointer_UTF8 (argv[first])),
                               cwd.getChildFile (juce::CharPointer_UTF8 (argv[first + 1])),
                               withList ? cwd.getChildFile (juce::CharPointer_UTF8 (argv[2])) : juce::File());
        });
}
