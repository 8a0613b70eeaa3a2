/*
 * Holds the decisions behind the exports: menu contents, time range, file format, render
 * parameters, plugin warnings and the final report. Menu ids run in a circle: buildExportMixMenu
 * hands them out and exportMixMenuAction turns the picked one back into an action, both from the
 * same tables. For the render, makeExportFormat supplies a format and quality index,
 * makeExportParameters packs them with the edit and range, and renderExportHere runs the result.
 */
#include "project/ExportRules.h"

#include "app/FailedPlugins.h"
#include "app/Settings.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/Plugin.h"
#include "timeline/BounceRenderTask.h"

namespace zell
{
namespace
{
// The comparison is strict and has a margin, so a range of exactly the shortest length is refused
// whichever way rounding tips it.
bool isLongEnough (engine::TimeRange range)
{
    // Loop points 0.05 s apart differ by a hair more in binary.
    return range.getLength() > shortestRenderRange + 1.0e-9;
}

struct FormatItem
{
    int id;
    const char* text;
    const char* extension;
    int kbps;
};

// The id is the menu result, and the extension and bit rate travel with the chosen action. A kbps
// of 0 marks a format without a bit-rate choice. Ids 1 to 3 and 4 to 6 must stay grouped, as the
// menu adds them as two blocks.
constexpr FormatItem formatItems[] = {
    {1, "WAV  -  uncompressed", "wav", 0},      {2, "FLAC  -  lossless, smaller file", "flac", 0},
    {3, "OGG Vorbis  -  compressed", "ogg", 0}, {4, "MP3  -  320 kbps", "mp3", 320},
    {5, "MP3  -  256 kbps", "mp3", 256},        {6, "MP3  -  192 kbps", "mp3", 192},
};

struct RateItem
{
    int id;
    const char* text;
    int rate;
};

constexpr RateItem rateItems[] = {
    {20, "44.1 kHz", 44100}, {21, "48 kHz  (video)", 48000}, {22, "88.2 kHz", 88200}, {23, "96 kHz", 96000}};

// Ids in one menu must not overlap: formats use 1 to 6, normalising 10, sample rates 20 to 23, bit
// depths 30 and 31, and ranges start at 40. Zero stays free because a dismissed popup menu returns
// it.
constexpr int normaliseId = 10, firstBitDepthId = 30, firstRangeId = 40;

// Both bounds are inclusive.
void addFormatItems (juce::PopupMenu& menu, int firstId, int lastId)
{
    for (const auto& item : formatItems)
        if (item.id >= firstId && item.id <= lastId)
            menu.addItem (item.id, item.text);
}
} // namespace

int exportSampleRateSetting()
{
    return (int)settings::getDouble (exportSampleRateKey, defaultExportSampleRate);
}

int exportBitDepthSetting()
{
    return (int)settings::getDouble (exportBitDepthKey, defaultExportBitDepth);
}

// An empty result covers the whole-song choice as well as a missing edit, a missing selection and
// a range that is too short, so callers that must tell these apart have to look at the choice too.
std::optional<engine::TimeRange> renderRangeFor (int choice, const engine::Edit* edit,
                                                 std::optional<engine::TimeRange> selection)
{
    if (edit == nullptr)
        return std::nullopt;

    std::optional<engine::TimeRange> range;

    if (choice == renderLoopRegion)
    {
        const auto loop = edit->getTransport().getLoopRange();
        range = engine::TimeRange::between (loop.start, loop.end);
    }
    else if (choice == renderSelectedRegion && selection)
    {
        range = engine::TimeRange::between (selection->start, selection->end);
    }

    if (range && isLongEnough (*range))
        return range;

    return std::nullopt;
}

juce::String describeBarRange (const engine::Edit* edit, engine::TimeRange range)
{
    if (edit == nullptr)
        return {};

    const auto first = edit->tempoSequence.toBarsAndBeats (range.start).bars;
    // The end of a range is exclusive, so it is read a millisecond early. In 4/4 at 120 bpm a bar
    // lasts 2 s: a range from 4 to 8 s gives indices 2 and 3, shown as bars 3 and 4, whereas
    // reading at 8 s exactly would add bar 5.
    const auto last = edit->tempoSequence.toBarsAndBeats (range.end - 0.001).bars;

    if (first == last)
        return "bar " + juce::String (first + 1);

    // The separator is not plain ASCII, so it has to go through CharPointer_UTF8.
    return "bars " + juce::String (first + 1) + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x93 ")) +
           juce::String (last + 1);
}

// Takes up three consecutive ids from firstId. A range that cannot be rendered stays in the menu,
// disabled, with a hint on how to make one.
void addRenderRangeItems (juce::PopupMenu& menu, int firstId, int choice, const engine::Edit* edit,
                          std::optional<engine::TimeRange> selection)
{
    const auto loop = renderRangeFor (renderLoopRegion, edit, selection);
    const auto selected = renderRangeFor (renderSelectedRegion, edit, selection);
    // If the chosen region is not usable now, the tick falls back to the whole song. The caller's
    // choice is untouched, so the tick returns to the region once it can be used again.
    const auto effective = (choice == renderLoopRegion && loop) || (choice == renderSelectedRegion && selected)
                               ? choice
                               : (int)renderWholeSong;

    // The offsets 0, 1 and 2 must match the values of the range choices, because
    // exportMixMenuAction recovers the choice by subtracting the first id.
    menu.addItem (firstId, "The whole song", true, effective == renderWholeSong);
    menu.addItem (firstId + 1,
                  loop ? "Just the loop region  (" + describeBarRange (edit, *loop) + ")"
                       : juce::String ("Just the loop region  (drag one in the ruler first)"),
                  loop.has_value(), effective == renderLoopRegion);
    menu.addItem (firstId + 2,
                  selected ? "Just the selected region  (" + describeBarRange (edit, *selected) + ")"
                           : juce::String ("Just the selected region  (Alt-drag in the ruler first)"),
                  selected.has_value(), effective == renderSelectedRegion);
}

juce::String exportSampleRateTitle (int sampleRate)
{
    const auto label = sampleRate == 88200 ? juce::String ("88.2 kHz") : juce::String (sampleRate / 1000) + " kHz";
    return "Sample rate  (" + label + ")";
}

juce::String exportBitDepthTitle (int bitDepth)
{
    return "Bit depth  (" + juce::String (bitDepth) + "-bit, WAV/FLAC)";
}

// Builds the menu purely from the given state and changes nothing; acting on the result is left to
// exportMixMenuAction and its caller.
juce::PopupMenu buildExportMixMenu (const ExportMixMenuState& state)
{
    juce::PopupMenu rates, depths, menu;

    // The tick needs an exact match, so a rate outside the table leaves all rows unticked.
    for (const auto& item : rateItems)
        rates.addItem (item.id, item.text, true, item.rate == state.sampleRate);

    depths.addItem (firstBitDepthId, "16-bit", true, state.bitDepth == 16);
    depths.addItem (firstBitDepthId + 1, "24-bit", true, state.bitDepth == 24);

    menu.addSubMenu (exportSampleRateTitle (state.sampleRate), rates);
    menu.addSubMenu (exportBitDepthTitle (state.bitDepth), depths);
    menu.addSeparator();
    menu.addSectionHeader ("What to export");
    addRenderRangeItems (menu, firstRangeId, state.rangeChoice, state.edit, state.selection);
    menu.addSeparator();
    menu.addItem (normaliseId, "Normalize to -1 dB (WAV only)", true, state.normalise);
    menu.addSeparator();
    addFormatItems (menu, 1, 3);
    menu.addSeparator();
    addFormatItems (menu, 4, 6);
    return menu;
}

// Reverses the ids given out by buildExportMixMenu: 23 becomes a sample rate of 96000, 31 a bit
// depth of 24, and 41 range choice 1, the loop item's offset. A dismissed menu or an unknown id
// falls through to the default action.
ExportMixMenuAction exportMixMenuAction (int result)
{
    using Kind = ExportMixMenuAction::Kind;

    for (const auto& item : formatItems)
        if (item.id == result)
            return {Kind::chooseFile, item.extension, item.kbps, 0};

    if (result == normaliseId)
        return {Kind::toggleNormalise};

    for (const auto& item : rateItems)
        if (item.id == result)
            return {Kind::setSampleRate, {}, 0, item.rate};

    if (result == firstBitDepthId || result == firstBitDepthId + 1)
        return {Kind::setBitDepth, {}, 0, result == firstBitDepthId ? 16 : 24};

    if (result >= firstRangeId && result <= firstRangeId + renderSelectedRegion)
        return {Kind::setRangeChoice, {}, 0, result - firstRangeId};

    return {};
}

// Replaces an extension the user typed: "mix.wav" with the FLAC item chosen becomes "mix.flac".
juce::File exportDestinationFor (const juce::File& chosen, const juce::String& extension)
{
    return chosen.withFileExtension (extension);
}

// Asks only about a name that the extension rule altered: choosing "mix" when "mix.wav" already
// exists needs the question, while an unaltered name does not raise it here.
bool exportNeedsReplaceQuestion (const juce::File& chosen, const juce::File& destination)
{
    return destination != chosen && destination.exists();
}

// Both output values are reset first, so nothing from an earlier call lingers. The result is null
// only when the MP3 encoder is missing, which the flag reports; an extension other than flac, ogg
// or mp3 gives WAV.
std::unique_ptr<juce::AudioFormat> makeExportFormat (const juce::String& extension, int kbps, int& qualityIndex,
                                                     bool& mp3EncoderMissing, const LameCandidates& lame)
{
    qualityIndex = 0;
    mp3EncoderMissing = false;
    const auto name = engine::Renderer::bareExtension (extension);

    if (name == "flac")
        return std::make_unique<juce::FlacAudioFormat>();

    if (name == "ogg")
    {
        auto ogg = std::make_unique<juce::OggVorbisAudioFormat>();
        const auto n = ogg->getQualityOptions().size();
        // Picks the last option but one, for example index 9 of 11, and index 0 when there are
        // fewer than three.
        qualityIndex = n < 3 ? 0 : n - 2;
        return ogg;
    }

    if (name != "mp3")
        return std::make_unique<juce::WavAudioFormat>();

    const auto encoder = engine::Renderer::findLameEncoder (lame);

    if (encoder == juce::File())
    {
        mp3EncoderMissing = true;
        return {};
    }

    auto mp3 = std::make_unique<juce::LAMEEncoderAudioFormat> (encoder);
    const auto options = mp3->getQualityOptions();
    // The last option is the fallback when none matches the wanted bit rate.
    qualityIndex = options.size() < 2 ? 0 : options.size() - 1;

    for (int i = 0; i < options.size(); ++i)
    {
        // The trailing space closes the number; without it 32 would also match an option starting
        // with 320.
        if (options[i].startsWith (juce::String (kbps) + " "))
        {
            qualityIndex = i;
            break;
        }
    }

    return mp3;
}

// The parameters keep the addresses of the edit and the format, so both must stay alive until the
// render has finished. Track plugins are always rendered; only the master's depend on the caller.
engine::Renderer::Parameters makeExportParameters (engine::Edit& edit, const juce::File& destination,
                                                   juce::AudioFormat& format, int qualityIndex, int bitDepth,
                                                   double sampleRate, engine::TimeRange range, bool useMasterPlugins)
{
    engine::Renderer::Parameters parameters;
    parameters.edit = &edit;
    parameters.engine = &edit.engine;
    // Sets one bit per track, in the order of getAllTracks: three tracks give bits 0 to 2.
    parameters.tracksToDo.setRange (0, edit.getAllTracks().size(), true);
    parameters.destFile = destination;
    parameters.audioFormat = &format;
    parameters.bitDepth = bitDepth;
    parameters.sampleRateForAudio = sampleRate;
    parameters.quality = qualityIndex;
    parameters.time = range;
    parameters.blockSizeForAudio = 512;
    parameters.usePlugins = true;
    parameters.useMasterPlugins = useMasterPlugins;
    // The tracks render passes of many blocks on the pool, so even a mix of audio tracks alone has enough work
    // in each hand-over to gain from it.
    parameters.renderInParallel = true;
    return parameters;
}

// Returns only when runRender does, and its progress value goes to a local that is not shown
// anywhere. The frame count and the error text are filled in whether or not the render completed.
bool renderExportHere (const engine::Renderer::Parameters& parameters, juce::int64& framesWritten, juce::String& error)
{
    std::atomic<float> progress{0.0f};
    const auto outcome = runRender (parameters, progress);
    framesWritten = outcome.samplesWritten;
    error = outcome.errorText;
    return outcome.completed;
}

// Tells the user which plugins will not be heard in the render, one line each, starting with the
// track or master they belong to.
juce::StringArray missingPluginWarnings (engine::Edit& edit, const juce::BigInteger& tracksToDo, bool useMasterPlugins)
{
    juce::StringArray lines;
    const auto describe = [&lines] (const juce::String& owner, engine::PluginList* list)
    {
        if (list == nullptr)
            return;

        for (auto* plugin : list->getPlugins())
        {
            if (plugin == nullptr)
                continue;

            // A plugin that could not be made is left out, while one that is off lets the sound
            // through, hence the two wordings. A disabled plugin is listed only if a failed file
            // is known for it. The reason loses its closing full stop because the sentence goes on
            // after the bracket.
            if (plugin->isMissing())
                lines.add (owner + ": a plugin of type \"" + plugin->getPluginType() +
                           "\" could not be made, so it is left out of the render.");
            else if (auto* external = dynamic_cast<engine::ExternalPlugin*> (plugin);
                     external != nullptr && external->isDisabled())
                if (const auto file = failedplugins::failedFileOf (*external); file.isNotEmpty())
                    lines.add (owner + ": \"" + external->getName() + "\" is off (" +
                               failedplugins::reasonFor (file).trimCharactersAtEnd (".") +
                               "), so the sound passes through it.");
        }
    };

    // Plugins refused by the engine's policy are only known to be off once their loads have run, as the render's do.
    engine::ExternalPlugin::finishLoadingPlugins (edit);

    const auto tracks = edit.getAllTracks();

    // A mask without any bits means all tracks, not none.
    for (int i = 0; i < tracks.size(); ++i)
        if (tracksToDo.isZero() || tracksToDo[i])
            describe ("Track \"" + tracks[i]->getName() + "\"", tracks[i]->getPluginList());

    if (useMasterPlugins)
        describe ("The master", &edit.getMasterPluginList());

    return lines;
}

ExportMessage nothingToExportMessage()
{
    return {"Nothing to export", "There are no audio clips on the timeline to render."};
}

ExportMessage mp3EncoderMissingMessage()
{
    return {"MP3 encoder missing", "lame wasn't found next to Zellbox or at /usr/bin/lame, so MP3 export isn't "
                                   "available.\n\nInstall the lame package, or export to WAV/FLAC/OGG instead."};
}

// Completion alone is not enough: the file must exist and be larger than 100 bytes, so one holding
// little more than a header counts as a failure.
bool isExportedFileOk (bool completed, const juce::File& file)
{
    return completed && file.existsAsFile() && file.getSize() > 100;
}

// The range end and the failure reason appear only in a failure report, and the gain only in the
// report of a normalised success.
ExportMessage mixExportReport (bool ok, const juce::File& destination, bool normalised, double gainDb, double rangeEnd,
                               const juce::String& failureReason)
{
    if (!ok)
    {
        // The size is read only from an existing file; otherwise the report says 0 bytes.
        const auto isFile = destination.existsAsFile();
        auto text = "file exists: " + juce::String (isFile ? "yes" : "no") +
                    "\nfile size: " + juce::String (isFile ? destination.getSize() : (juce::int64)0) + " bytes" +
                    "\nrange end: " + juce::String (rangeEnd, 2) + " s";

        if (failureReason.isNotEmpty())
            text << "\n\n" << failureReason;

        return {"Export failed", text};
    }

    auto text = "Mix exported to:\n" + destination.getFullPathName();

    // Gains within 0.05 dB of zero add no line, as they would hardly show at one decimal. A gain
    // of 2.34 reads "Boosted by 2.3 dB", and -1.5 has its sign flipped to read "Trimmed by 1.5
    // dB".
    if (!normalised)
        text << "\n\nExported at the mix level (normalise off).";
    else if (gainDb > 0.05)
        text << "\n\nBoosted by " << juce::String (gainDb, 1) << " dB (normalised to -1 dB).";
    else if (gainDb < -0.05)
        text << "\n\nTrimmed by " << juce::String (-gainDb, 1) << " dB to avoid clipping (normalised to -1 dB).";

    return {"Export complete", text, false};
}
} // namespace zell
