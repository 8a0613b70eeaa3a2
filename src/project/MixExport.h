#pragma once

#include "project/ExportRules.h"

/** The mix export without windows, shared by the window's command and the command-line exporter: what to render
    and into what, the refusals that stop it before anything is written, and what follows a render. Message
    thread. */
namespace zell
{
/** The settings of one mix export. */
struct MixExportOptions
{
    int sampleRate = defaultExportSampleRate;
    int bitDepth = defaultExportBitDepth;
    int kbps = 320;                         // MP3 only
    std::optional<engine::TimeRange> range; // none: from 0 to the song's end
    LameCandidates lame = LameCandidates::standard();
};

/** A render ready to run, or the message that refused it (then nothing else is set). */
struct MixExportPlan
{
    std::optional<ExportMessage> refusal;
    std::unique_ptr<juce::AudioFormat> format;
    engine::Renderer::Parameters parameters; // its format is the plan's own
    juce::StringArray warnings;              // plugins that could not be made
};

/** Every track and the master into destination, the format chosen by its extension. Refuses an edit without clips
    ("Nothing to export") and MP3 without an encoder ("MP3 encoder missing"). */
MixExportPlan planMixExport (engine::Edit&, const juce::File& destination, const MixExportOptions&);

/** Runs the plan's render to its end on the calling thread (the message thread, or with the message loop
    running); true when the file is in place. Frames written and the reason for a failure are given back. */
bool renderMixExportHere (const MixExportPlan&, juce::int64& framesWritten, juce::String& error);

/** What a finished render comes to. */
struct MixExportOutcome
{
    bool ok = false;
    bool normalised = false; // normalising was on and the file is a WAV
    double gainDb = 0.0;
    ExportMessage report;
};

/** Checks the written file, normalises a WAV to -1 dB when asked and words the report, with the engine's reason
    for a failure when it gave one. */
MixExportOutcome finishMixExport (const MixExportPlan&, bool completed, bool normaliseWanted,
                                  const juce::String& failureReason = {});

/** Why an export into file failed: the engine's reason when it gave one, else what is known from whether the render
    completed and what the file holds, so a failure never goes without a why. */
juce::String whyExportFailed (bool completed, const juce::File& file, const juce::String& failureReason);
} // namespace zell
