/*
 * Turns an edit and a destination into a render plan, and the result of the render into a report.
 * The caller plans first and goes on only when refusal is empty, because a refused plan has no
 * parameters to render. It then runs the parameters and hands the same plan back for finishing,
 * along with whether the render completed. The plan must outlive the render, since it owns the
 * format that was used to make its parameters.
 */
#include "project/MixExport.h"

#include "engine/model/Edit.h"
#include "project/NormaliseWavFile.h"

namespace zell
{
MixExportPlan planMixExport (engine::Edit& edit, const juce::File& destination, const MixExportOptions& options)
{
    MixExportPlan plan;
    const auto songEnd = edit.getEndOfAudioClips();

    if (songEnd <= 0.0)
    {
        plan.refusal = nothingToExportMessage();
        return plan;
    }

    int quality = 0;
    bool encoderMissing = false;
    plan.format =
        makeExportFormat (destination.getFileExtension(), options.kbps, quality, encoderMissing, options.lame);

    if (plan.format == nullptr)
    {
        plan.refusal = mp3EncoderMissingMessage();
        return plan;
    }

    // A given range is used as it is, not cut to songEnd; without one the render runs from 0 to
    // songEnd.
    const auto range = options.range.value_or (engine::TimeRange{0.0, songEnd});
    plan.parameters = makeExportParameters (edit, destination, *plan.format, quality, options.bitDepth,
                                            options.sampleRate, range, true);
    plan.warnings = missingPluginWarnings (edit, plan.parameters.tracksToDo, true);
    return plan;
}

bool renderMixExportHere (const MixExportPlan& plan, juce::int64& framesWritten, juce::String& error)
{
    return renderExportHere (plan.parameters, framesWritten, error);
}

MixExportOutcome finishMixExport (const MixExportPlan& plan, bool completed, bool normaliseWanted,
                                  const juce::String& failureReason)
{
    MixExportOutcome outcome;
    const auto& file = plan.parameters.destFile;
    outcome.ok = isExportedFileOk (completed, file);
    // Stays true even when the gain comes back as 0, as for a WAV whose peak is already within 0.1
    // dB of -1 dB.
    outcome.normalised = normaliseWanted && file.hasFileExtension (".wav");

    // Normalising rewrites the file, so it waits for the check of what the render wrote.
    if (outcome.ok && outcome.normalised)
        outcome.gainDb = normaliseWavFile (file, -1.0);

    outcome.report = mixExportReport (outcome.ok, file, outcome.normalised, outcome.gainDb, plan.parameters.time.end,
                                      outcome.ok ? juce::String() : whyExportFailed (completed, file, failureReason));
    return outcome;
}

// Goes from the most specific cause to the least. The last message takes the caller's word that
// the file failed its check: the size is only reported here, not tested.
juce::String whyExportFailed (bool completed, const juce::File& file, const juce::String& failureReason)
{
    if (failureReason.isNotEmpty())
        return failureReason;

    if (!completed)
        return "The render stopped before it was finished, and nothing was saved. Export again; if it stops again, "
               "check that the disk holding \"" +
               file.getParentDirectory().getFullPathName() + "\" has space.";

    if (!file.existsAsFile())
        return "The render finished, but \"" + file.getFullPathName() +
               "\" was not there afterwards: another program may have moved or deleted it. Export again.";

    return "The render finished, but \"" + file.getFullPathName() + "\" holds only " +
           juce::String (file.getSize()) + " bytes, too few for a mix. Export again.";
}
} // namespace zell
