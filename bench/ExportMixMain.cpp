// zellbox-export-mix PROJECT OUT [--rate R] [--bits B] [--normalise] [--range START END] [--kbps K]: the mix
// export of File > Export > Mix without windows. Every track and the master plugins render into OUT, whose
// extension picks the format (.wav, .flac, .ogg, .mp3; MP3 at K kbit/s, 320 unless given); R and B default to the
// export settings' defaults (44100 Hz, 24 bits). Prints "OUT: N frames at R Hz, gain G dB"; a refused or failed
// export prints the export's own failure text and exits 1. Plugins that could not be made are named on stderr, as are
// clip sources that are missing or no regular file (their clips are left out; with every clip missing the export is
// refused). SIGTERM, SIGINT or SIGHUP stops the export, leaves nothing behind and exits with 128 plus the signal's
// number.

#include "ToolMain.h"
#include "ToolSupport.h"
#include "app/EngineStartup.h"
#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "platform/WholeFileWriter.h"
#include "project/MixExport.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
constexpr const char* programName = "zellbox-export-mix";

int complain (const juce::String& message)
{
    return benchsupport::complain (programName, message);
}

int usage()
{
    std::fprintf (stderr,
                  "usage: %s PROJECT OUT [--rate R] [--bits B] [--normalise] [--range START END] [--kbps K]\n"
                  "Exports the mix of PROJECT into OUT (.wav, .flac, .ogg or .mp3) as File > Export > Mix does.\n",
                  programName);
    return 2;
}

struct Arguments
{
    juce::File project, out;
    zell::MixExportOptions options;
    bool normalise = false;
};

/** A number argument; false when it is missing or not a number. */
bool readNumber (const juce::StringArray& args, int& index, double& value)
{
    if (++index >= args.size())
        return false;

    const auto text = args[index].trim();

    if (text.isEmpty() || !text.containsOnly ("0123456789.-+eE"))
        return false;

    value = text.getDoubleValue();
    return std::isfinite (value);
}

bool parse (const juce::StringArray& args, Arguments& parsed)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    juce::StringArray files;

    for (int i = 0; i < args.size(); ++i)
    {
        double value = 0.0, end = 0.0;

        if (args[i] == "--rate" && readNumber (args, i, value))
            parsed.options.sampleRate = (int)value;
        else if (args[i] == "--bits" && readNumber (args, i, value))
            parsed.options.bitDepth = (int)value;
        else if (args[i] == "--kbps" && readNumber (args, i, value))
            parsed.options.kbps = (int)value;
        else if (args[i] == "--normalise")
            parsed.normalise = true;
        else if (args[i] == "--range" && readNumber (args, i, value) && readNumber (args, i, end))
            parsed.options.range = engine::TimeRange::between (value, end);
        else if (!args[i].startsWith ("--"))
            files.add (args[i]);
        else
            return false;
    }

    if (files.size() != 2)
        return false;

    parsed.project = cwd.getChildFile (files[0]);
    parsed.out = cwd.getChildFile (files[1]);
    return true;
}

int exportMix (const Arguments& args)
{
    if (args.out.isDirectory())
        return complain ("\"" + args.out.getFullPathName() + "\" is a folder; give the name of the file to write.");

    if (zell::platform::isSameFile (args.project, args.out))
        return complain ("\"" + args.out.getFullPathName() + "\" is the project itself; give another name.");

    if (args.options.range && args.options.range->getLength() <= zell::shortestRenderRange)
        return complain ("the range to export must be longer than 0.05 s.");

    auto engine = zell::makeOfflineEngine();
    juce::String error;
    auto edit = benchsupport::loadEditForRendering (*engine, args.project, error);

    if (edit == nullptr)
        return complain (error);

    benchsupport::printWarnings (programName, edit->getLoadMessages());
    auto plan = zell::planMixExport (*edit, args.out, args.options);

    if (plan.refusal)
        return complain (plan.refusal->title + ": " + plan.refusal->text);

    benchsupport::printWarnings (programName, plan.warnings);

    if (!benchsupport::leaveOutMissingSources (*edit, plan.parameters, programName, error))
        return complain ("cannot export \"" + args.project.getFullPathName() + "\": " + error);

    benchsupport::stopRenderOnSignals (plan.parameters);
    juce::int64 frames = 0;
    const auto completed = zell::renderMixExportHere (plan, frames, error);

    if (!completed && benchsupport::stopSignal.load() != 0)
        return benchsupport::exitForStopSignal (programName, args.out);

    const auto outcome = zell::finishMixExport (plan, completed, args.normalise, error);

    if (!outcome.ok)
        return complain (outcome.report.title + ": " + outcome.report.text);

    std::printf ("%s: %lld frames at %d Hz, gain %.1f dB\n", args.out.getFullPathName().toRawUTF8(), (long long)frames,
                 (int)plan.parameters.sampleRateForAudio, outcome.gainDb);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    Arguments parsed;

    if (!parse (benchsupport::argumentsFrom (argc, argv), parsed))
        return usage();

    return benchsupport::runWithMessageManager ([&] { return exportMix (parsed); });
}
