#pragma once

#include "engine/model/TimeRange.h"
#include "engine/render/Renderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace engine
{
class Edit;
}

/** The export's rules that need no window: the settings, the render range and its menu items, the mix menu and
    its answers, the file format and the MP3 encoder, the render parameters, the warnings about plugins that could
    not be made, and the report texts. Message thread. */
namespace zell
{
/** The settings every rendered mix and stem is made with. */
constexpr const char* exportSampleRateKey = "exportSampleRate";
constexpr const char* exportBitDepthKey = "exportBitDepth";
constexpr int defaultExportSampleRate = 44100, defaultExportBitDepth = 24;

/** The stored settings, read whenever a render is prepared. */
int exportSampleRateSetting();
int exportBitDepthSetting();

/** What a render covers: 0 the whole song, 1 the loop region, 2 the selected region. */
enum RenderRangeChoice
{
    renderWholeSong = 0,
    renderLoopRegion = 1,
    renderSelectedRegion = 2
};

/** Ranges this short are never offered. */
constexpr double shortestRenderRange = 0.05;

/** The range a choice renders: the transport's loop points (1) or the timeline's selection (2), ordered, when it
    is longer than 0.05 s; none for the whole song, without an edit, or for an unset or shorter range. */
std::optional<engine::TimeRange> renderRangeFor (int choice, const engine::Edit*,
                                                 std::optional<engine::TimeRange> selection);

/** "bar 2" for a range inside one bar, else "bars 2 – 3"; the end is taken 1 ms early, so a range ending on a bar
    line leaves that bar out. Empty without an edit. */
juce::String describeBarRange (const engine::Edit*, engine::TimeRange);

/** Appends "The whole song" (firstId), the loop region (firstId + 1) and the selected region (firstId + 2), the
    last two disabled with a hint when their range is not there; the tick on the choice when its range is there,
    else on the whole song. */
void addRenderRangeItems (juce::PopupMenu&, int firstId, int choice, const engine::Edit*,
                          std::optional<engine::TimeRange> selection);

/** What the mix menu is built from. */
struct ExportMixMenuState
{
    int sampleRate = defaultExportSampleRate;
    int bitDepth = defaultExportBitDepth;
    bool normalise = false;
    int rangeChoice = renderWholeSong;
    const engine::Edit* edit = nullptr;
    std::optional<engine::TimeRange> selection;
};

/** "Sample rate  (44 kHz)": whole kHz, except "88.2 kHz". */
juce::String exportSampleRateTitle (int sampleRate);

/** "Bit depth  (24-bit, WAV/FLAC)". */
juce::String exportBitDepthTitle (int bitDepth);

/** The mix menu with its sub-menus, ticks and the format items (ids as in ExportMixMenuAction). */
juce::PopupMenu buildExportMixMenu (const ExportMixMenuState&);

/** What one answer of the mix menu asks for. */
struct ExportMixMenuAction
{
    enum class Kind
    {
        nothing,
        chooseFile,      // extension, kbps
        toggleNormalise, // then the menu shows again
        setSampleRate,   // value
        setBitDepth,     // value
        setRangeChoice   // value
    };

    Kind kind = Kind::nothing;
    juce::String extension;
    int kbps = 0;
    int value = 0;
};

/** The meaning of a menu result id (0: dismissed). */
ExportMixMenuAction exportMixMenuAction (int result);

/** The file written: the chosen one with its extension replaced by the chosen format's. */
juce::File exportDestinationFor (const juce::File& chosen, const juce::String& extension);

/** True when the extension's replacement names another existing file, which the chooser's overwrite warning never
    asked about. */
bool exportNeedsReplaceQuestion (const juce::File& chosen, const juce::File& destination);

/** Where the MP3 encoder may be looked for. */
using LameCandidates = engine::Renderer::LameLocations;

/** The format for an export's extension (any case, dots ignored): FLAC, Ogg Vorbis (its second-last quality
    option), MP3 through lame (the option starting with the kbps and a blank, else the last), else WAV. None, with
    mp3EncoderMissing set, when MP3 is asked for and no encoder is there. */
std::unique_ptr<juce::AudioFormat> makeExportFormat (const juce::String& extension, int kbps, int& qualityIndex,
                                                     bool& mp3EncoderMissing,
                                                     const LameCandidates& = LameCandidates::standard());

/** The render of every track over range at the export's rate and depth (block 512); master plugins for the mix,
    not for stems. Tracks render in parallel when the edit holds MIDI clips (instruments), one after another
    otherwise; either way the file is the same sample for sample. */
engine::Renderer::Parameters makeExportParameters (engine::Edit&, const juce::File& destination, juce::AudioFormat&,
                                                   int qualityIndex, int bitDepth, double sampleRate,
                                                   engine::TimeRange range, bool useMasterPlugins);

/** Runs a render to its end on the calling thread (the message thread, or with the message loop running); true
    when it completed. Frames written and the engine's reason for a failure are given back. */
bool renderExportHere (const engine::Renderer::Parameters&, juce::int64& framesWritten, juce::String& error);

/** One line for each plugin on a track to render (and on the master chain when it is used) that could not be made,
    naming the track and the stored plugin type, and for each that stays off since it crashed or stopped the
    program, with why. Runs the plugins' pending loads first, as a render would. */
juce::StringArray missingPluginWarnings (engine::Edit&, const juce::BigInteger& tracksToDo, bool useMasterPlugins);

/** A box for the user: its title and text, and whether it tells of a failure. */
struct ExportMessage
{
    juce::String title, text;
    bool isWarning = true;
};

ExportMessage nothingToExportMessage();
ExportMessage mp3EncoderMissingMessage();

/** The rendered file counts when the render completed and it is a file of more than 100 bytes. */
bool isExportedFileOk (bool completed, const juce::File&);

/** "Export complete" with the path and the level line, or "Export failed" with what is known of the file and,
    when the engine gave one, its reason. */
ExportMessage mixExportReport (bool ok, const juce::File& destination, bool normalised, double gainDb, double rangeEnd,
                               const juce::String& failureReason = {});
} // namespace zell
