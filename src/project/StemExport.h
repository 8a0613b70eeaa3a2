#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/EditItemID.h"
#include "project/ExportRules.h"

/** The stem export without windows, shared by the window's command and the command-line exporter: which tracks
    can become stems, the menu that ticks them, the file names, one render per stem through its track's own
    plugins (never the master's), the one-channel file of a track summed to mono, and the report. Message thread. */
namespace zell
{
/** The tracks that can become stems: the edit's audio tracks in order, without FX channels and group buses. */
juce::Array<engine::AudioTrack*> stemCandidates (const engine::Edit&);

/** The latest end of a clip on those tracks; 0 when they hold none. */
double stemSongEnd (const juce::Array<engine::AudioTrack*>& candidates);

/** The ticked tracks, by ID, in the order they were ticked: that is the order the stems render in. */
struct StemSelection
{
    juce::Array<engine::EditItemID> tracks;

    bool contains (const engine::AudioTrack&) const;

    /** Removes a ticked track, or ticks it at the end. */
    void toggle (const engine::AudioTrack&);

    void selectAll (const juce::Array<engine::AudioTrack*>& candidates);

    /** The ticked tracks that are still candidates, in ticking order. */
    juce::Array<engine::AudioTrack*> resolve (const juce::Array<engine::AudioTrack*>& candidates) const;
};

/** The menu's ids: 1..K tick candidate id - 1. */
constexpr int stemsRenderId = 1000, stemsSelectAllId = 1001, stemsSelectNoneId = 1002, stemsFirstRangeId = 1003;

/** "Render 2 selected stems…" (one stem without the plural). */
juce::String stemsRenderItemText (int ticked);

/** The stems menu: the render item (disabled with nothing ticked), select all and none, the render range items,
    then the candidates with their ticks. */
juce::PopupMenu buildStemsMenu (const juce::Array<engine::AudioTrack*>& candidates, const StemSelection&,
                                int rangeChoice, const engine::Edit*, std::optional<engine::TimeRange> selection);

/** What one answer of the stems menu asks for. */
struct StemsMenuAction
{
    enum class Kind
    {
        nothing,        // dismissed
        render,         // go on to the folder
        selectAll,      // then the menu shows again
        selectNone,     // then the menu shows again
        setRangeChoice, // value; then the menu shows again
        toggleTrack     // value: the candidate's index; then the menu shows again
    };

    Kind kind = Kind::nothing;
    int value = 0;
};

StemsMenuAction stemsMenuAction (int result, int numCandidates);

/** The "Export stems" dialog's formats in the order of its "fmt" combo box. */
struct StemFormat
{
    const char* item;
    const char* extension;
    int kbps;
};

const std::array<StemFormat, 6>& stemFormats();

/** A file name per track in the folder with the extension: the track's name made legal for a file, numbered
    " (2)", " (3)" ... when an earlier stem took it (letter case ignored), "Track N" (its number among the edit's
    audio tracks) when nothing of it is left. */
juce::Array<juce::File> stemTargets (const engine::Edit&, const juce::Array<engine::AudioTrack*>& tracks,
                                     const juce::File& folder, const juce::String& extension);

ExportMessage nothingToRenderMessage();
ExportMessage stemsMp3EncoderMissingMessage();

/** "Stems rendered": how many were written to the folder, and how many failed when any did. */
ExportMessage stemsReport (int written, int failed, const juce::File& folder);

/** The settings of one stem export. */
struct StemExportOptions
{
    juce::String extension = "wav";
    int kbps = 0; // MP3 only
    int sampleRate = defaultExportSampleRate;
    int bitDepth = defaultExportBitDepth;
    std::optional<engine::TimeRange> range; // none: from 0 to the stems' song end
    LameCandidates lame = LameCandidates::standard();
};

/** One stem: its track, the file the user gets, and the render that makes it. A track summed to mono renders to
    a stereo WAV of a name that is free beside the target, which then becomes a one-channel target. */
struct StemJob
{
    engine::AudioTrack* track = nullptr;
    juce::File target, rendered;
    bool mono = false;
    engine::Renderer::Parameters parameters;
};

/** The renders ready to run, or the message that refused them (then nothing else is set). */
struct StemExportPlan
{
    std::optional<ExportMessage> refusal;
    std::unique_ptr<juce::AudioFormat> format, wavFormat; // the chosen one and the mono stems' intermediate
    int qualityIndex = 0, bitDepth = defaultExportBitDepth;
    juce::File folder;
    std::vector<StemJob> jobs;
    juce::StringArray warnings; // plugins of the stems' tracks that could not be made
};

/** A stem per track, in the given order, into the folder. Refuses tracks without clips ("Nothing to render") and
    MP3 without an encoder ("MP3 encoder missing"). */
StemExportPlan planStemExport (engine::Edit&, const juce::Array<engine::AudioTrack*>& tracks, const juce::File& folder,
                               const StemExportOptions&);

/** After a stem's render: a mono stem's stereo file becomes its one-channel target and goes (a failed copy
    leaves any earlier target whole). True when the stem is written: the render completed and the target is a
    file of more than 100 bytes. */
bool finishStem (const StemExportPlan&, const StemJob&, bool completed);
} // namespace zell
