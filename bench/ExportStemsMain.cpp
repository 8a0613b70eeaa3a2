// zellbox-export-stems PROJECT DIR [--format wav|flac|ogg|mp3-320|mp3-256|mp3-192]: the stem export of File >
// Export > Stems without windows. Every track that can be a stem renders through its own plugins, without the
// master's, into a file of DIR named after it (a track summed to mono as a one-channel file), at the export
// settings' defaults (44100 Hz, 24 bits). Prints "<file><TAB><channels><TAB><frames>" per stem written, then the
// report. A refused export, or one where any stem failed, prints the export's own text and exits 1. Plugins that
// could not be made and clip sources that cannot be read are named on stderr.

#include "ToolMain.h"
#include "ToolSupport.h"
#include "app/EngineStartup.h"
#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "project/StemExport.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
constexpr const char* programName = "zellbox-export-stems";

int complain (const juce::String& message)
{
    return benchsupport::complain (programName, message);
}

int usage()
{
    std::fprintf (stderr,
                  "usage: %s PROJECT DIR [--format wav|flac|ogg|mp3-320|mp3-256|mp3-192]\n"
                  "Exports a stem per track of PROJECT into DIR as File > Export > Stems does.\n",
                  programName);
    return 2;
}

/** The stem format a --format value names, as the export dialog lists them. */
std::optional<zell::StemFormat> formatNamed (const juce::String& name)
{
    for (const auto& format : zell::stemFormats())
    {
        const auto text = juce::String (format.extension) + (format.kbps > 0 ? "-" + juce::String (format.kbps) : "");

        if (text == name)
            return format;
    }

    return std::nullopt;
}

/** Channels and frames of a written file; "?" when it cannot be read back. */
juce::String describeFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return "?\t?";

    return juce::String ((int)reader->numChannels) + "\t" + juce::String (reader->lengthInSamples);
}

int exportStems (const juce::File& project, const juce::File& folder, const zell::StemFormat& format)
{
    if (!folder.isDirectory())
        return complain ("\"" + folder.getFullPathName() + "\" is no folder; give an existing folder for the stems.");

    auto engine = zell::makeOfflineEngine();
    juce::String error;
    auto edit = benchsupport::loadEditForRendering (*engine, project, error);

    if (edit == nullptr)
        return complain (error);

    benchsupport::printWarnings (programName, edit->getLoadMessages());
    zell::StemExportOptions options;
    options.extension = format.extension;
    options.kbps = format.kbps;
    auto plan = zell::planStemExport (*edit, zell::stemCandidates (*edit), folder, options);

    if (plan.refusal)
        return complain (plan.refusal->title + ": " + plan.refusal->text);

    benchsupport::printWarnings (programName, plan.warnings);
    int written = 0, failed = 0;

    for (auto& job : plan.jobs)
    {
        if (!benchsupport::leaveOutMissingSources (*edit, job.parameters, programName, error))
            return complain ("cannot export \"" + project.getFullPathName() + "\": " + error);

        benchsupport::stopRenderOnSignals (job.parameters);
        juce::int64 frames = 0;
        const auto completed = zell::renderExportHere (job.parameters, frames, error);

        if (!completed && benchsupport::stopSignal.load() != 0)
        {
            job.rendered.deleteFile();
            return benchsupport::exitForStopSignal (programName, job.target);
        }

        if (!zell::finishStem (plan, job, completed))
        {
            ++failed;
            std::fprintf (stderr, "%s: the stem of \"%s\" failed%s\n", programName, job.track->getName().toRawUTF8(),
                          error.isNotEmpty() ? (": " + error).toRawUTF8() : ".");
            continue;
        }

        ++written;
        std::printf ("%s\t%s\n", job.target.getFullPathName().toRawUTF8(), describeFile (job.target).toRawUTF8());
    }

    const auto report = zell::stemsReport (written, failed, folder);
    std::printf ("%s: %s\n", report.title.toRawUTF8(), report.text.replace ("\n", " ").toRawUTF8());
    return failed > 0 ? 1 : 0;
}
} // namespace

int main (int argc, char* argv[])
{
    auto args = benchsupport::argumentsFrom (argc, argv);

    auto format = std::optional<zell::StemFormat> (zell::stemFormats()[0]);

    if (const auto index = args.indexOf ("--format"); index >= 0)
    {
        format = formatNamed (args[index + 1]);
        args.removeRange (index, 2);
    }

    if (!format || args.size() != 2)
        return usage();

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return benchsupport::runWithMessageManager (
        [&] { return exportStems (cwd.getChildFile (args[0]), cwd.getChildFile (args[1]), *format); });
}
