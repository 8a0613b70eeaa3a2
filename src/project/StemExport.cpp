/*
 * Turns a choice of tracks into stem files in two halves: planning builds a render job per track,
 * and finishing checks or converts what each render left. The menu helpers work on IDs and plain
 * results, so they need no window. A selection stores IDs and is resolved against the current
 * candidates, which drops tracks that no longer qualify. Mono tracks take a detour through a
 * stereo WAV, and the plan carries the format, quality and bit depth that the later conversion
 * needs.
 */
#include "project/StemExport.h"

#include "engine/model/Clip.h"
#include "engine/model/Edit.h"
#include "mixer/StripParts.h"
#include "timeline/TranscodeWav.h"
#include "tracks/TakeTracks.h"

#include <set>

namespace zell
{
juce::Array<engine::AudioTrack*> stemCandidates (const engine::Edit& edit)
{
    juce::Array<engine::AudioTrack*> candidates;

    for (auto* track : edit.getAudioTracks())
        if (!isFxChannelOrGroupBus (*track))
            candidates.add (track);

    return candidates;
}

double stemSongEnd (const juce::Array<engine::AudioTrack*>& candidates)
{
    double end = 0.0;

    for (auto* track : candidates)
        for (auto* clip : track->getClips())
            end = juce::jmax (end, clip->getEnd());

    return end;
}

bool StemSelection::contains (const engine::AudioTrack& track) const
{
    return tracks.contains (track.itemID);
}

void StemSelection::toggle (const engine::AudioTrack& track)
{
    // Ticking again appends, so the order changes: with A, B, C ticked, toggling A twice gives B,
    // C, A.
    if (contains (track))
        tracks.removeFirstMatchingValue (track.itemID);
    else
        tracks.add (track.itemID);
}

void StemSelection::selectAll (const juce::Array<engine::AudioTrack*>& candidates)
{
    // Clearing first restores the candidates' order and drops IDs of tracks that are gone.
    tracks.clear();

    for (auto* track : candidates)
        tracks.add (track->itemID);
}

juce::Array<engine::AudioTrack*> StemSelection::resolve (const juce::Array<engine::AudioTrack*>& candidates) const
{
    juce::Array<engine::AudioTrack*> result;

    // The IDs form the outer loop because they set the order of the result; swapping the loops
    // would give track order. An ID without a candidate adds nothing.
    for (const auto& id : tracks)
        for (auto* track : candidates)
            if (track->itemID == id)
                result.add (track);

    return result;
}

juce::String stemsRenderItemText (int ticked)
{
    return "Render " + juce::String (ticked) + " selected stem" + (ticked == 1 ? "" : "s") +
           juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
}

juce::PopupMenu buildStemsMenu (const juce::Array<engine::AudioTrack*>& candidates, const StemSelection& selection,
                                int rangeChoice, const engine::Edit* edit,
                                std::optional<engine::TimeRange> selectedRange)
{
    // Counts resolved tracks, not stored IDs, so a removed track neither shows in the number nor
    // enables the render item.
    const auto ticked = selection.resolve (candidates).size();
    juce::PopupMenu menu;
    menu.addItem (stemsRenderId, stemsRenderItemText (ticked), ticked > 0);
    menu.addSeparator();
    menu.addItem (stemsSelectAllId, "Select all");
    menu.addItem (stemsSelectNoneId, "Select none");
    menu.addSeparator();
    addRenderRangeItems (menu, stemsFirstRangeId, rangeChoice, edit, selectedRange);
    menu.addSeparator();

    // Track ids start at 1 because the menu answers 0 when dismissed. They stay clear of
    // stemsRenderId up to 999 candidates.
    for (int index = 0; index < candidates.size(); ++index)
        menu.addItem (index + 1, candidates[index]->getName(), true, selection.contains (*candidates[index]));

    return menu;
}

StemsMenuAction stemsMenuAction (int result, int numCandidates)
{
    using Kind = StemsMenuAction::Kind;

    if (result == stemsRenderId)
        return {Kind::render, 0};

    if (result == stemsSelectAllId)
        return {Kind::selectAll, 0};

    if (result == stemsSelectNoneId)
        return {Kind::selectNone, 0};

    // Three range items follow stemsFirstRangeId: 1003, 1004 and 1005 give the choices 0, 1 and 2.
    if (result >= stemsFirstRangeId && result < stemsFirstRangeId + 3)
        return {Kind::setRangeChoice, result - stemsFirstRangeId};

    // With 5 candidates, id 3 toggles index 2. An id above the count, like 0, falls through to the
    // default action, nothing.
    if (result >= 1 && result <= numCandidates)
        return {Kind::toggleTrack, result - 1};

    return {};
}

const std::array<StemFormat, 6>& stemFormats()
{
    // The dialog's selected index points straight into this table, so the rows and the combo items
    // must share one order.
    static const std::array<StemFormat, 6> formats{{
        {"WAV  -  uncompressed (24-bit)", "wav", 0},
        {"FLAC  -  lossless, smaller file", "flac", 0},
        {"OGG Vorbis  -  compressed", "ogg", 0},
        {"MP3  -  320 kbps", "mp3", 320},
        {"MP3  -  256 kbps", "mp3", 256},
        {"MP3  -  192 kbps", "mp3", 192},
    }};
    return formats;
}

juce::Array<juce::File> stemTargets (const engine::Edit& edit, const juce::Array<engine::AudioTrack*>& tracks,
                                     const juce::File& folder, const juce::String& extension)
{
    // The fallback number counts all audio tracks, including those that cannot become stems or
    // were not chosen.
    const auto allAudioTracks = edit.getAudioTracks();
    std::set<juce::String> taken; // lower-cased, so no two stems differ only in letter case
    juce::Array<juce::File> targets;

    for (auto* track : tracks)
    {
        auto base = juce::File::createLegalFileName (track->getName()).trim();

        // A name made only of dots counts as empty. The second audio track then becomes "Track 2".
        if (base.isEmpty() || base.containsOnly ("."))
            base = "Track " + juce::String (allAudioTracks.indexOf (track) + 1);

        auto name = base;

        // The numbered name is tested as well, so the loop runs until one is free: "Bass", "bass",
        // "BASS" become "Bass", "bass (2)", "BASS (3)". A track really called "Bass (2)" is
        // stepped over in the same way.
        for (int number = 2; taken.count (name.toLowerCase()) > 0; ++number)
            name = base + " (" + juce::String (number) + ")";

        taken.insert (name.toLowerCase());
        targets.add (folder.getChildFile (name + "." + extension));
    }

    return targets;
}

ExportMessage nothingToRenderMessage()
{
    return {"Nothing to render", "There are no audio clips to render into stems."};
}

ExportMessage stemsMp3EncoderMissingMessage()
{
    return {"MP3 encoder missing", "lame wasn't found next to Zellbox or at /usr/bin/lame, so MP3 export isn't "
                                   "available.\n\nInstall the lame package, or export the stems to WAV / FLAC / OGG "
                                   "instead."};
}

ExportMessage stemsReport (int written, int failed, const juce::File& folder)
{
    auto text =
        juce::String (written) + " stem" + (written == 1 ? "" : "s") + " written to:\n" + folder.getFullPathName();

    if (failed >= 1)
        text << "\n\n(" << failed << " failed)";

    return {"Stems rendered", text, false};
}

StemExportPlan planStemExport (engine::Edit& edit, const juce::Array<engine::AudioTrack*>& tracks,
                               const juce::File& folder, const StemExportOptions& options)
{
    StemExportPlan plan;
    // Measured over all candidates, not just the chosen tracks, so the stems share one length. A
    // track whose last clip ends at 10 s in a 60 s song still renders from 0 to 60.
    const auto songEnd = stemSongEnd (stemCandidates (edit));

    if (songEnd <= 0.0 || tracks.isEmpty())
    {
        plan.refusal = nothingToRenderMessage();
        return plan;
    }

    bool encoderMissing = false;
    plan.format = makeExportFormat (options.extension, options.kbps, plan.qualityIndex, encoderMissing, options.lame);

    if (plan.format == nullptr)
    {
        plan.refusal = stemsMp3EncoderMissingMessage();
        return plan;
    }

    plan.wavFormat = std::make_unique<juce::WavAudioFormat>();
    plan.bitDepth = options.bitDepth;
    plan.folder = folder;
    const auto range = options.range.value_or (engine::TimeRange{0.0, songEnd});
    const auto allTracks = edit.getAllTracks();
    // stemTargets puts in its own dot, so a leading one is removed here: ".flac" becomes "flac".
    const auto extension = plan.format->getFileExtensions()[0].trimCharactersAtStart (".");
    // The targets come back in the order of the tracks, which lets the loop below pair them by
    // index.
    const auto targets = stemTargets (edit, tracks, folder, extension);
    juce::BigInteger everyStem;

    for (int index = 0; index < tracks.size(); ++index)
    {
        StemJob job;
        job.track = tracks[index];
        job.target = targets[index];
        // For a mono track, "Vox.flac" is first rendered as "Vox (stereo render).wav" beside it;
        // any other track renders straight to its target.
        job.mono = hasMonoPlugin (*job.track);
        // A name that is free, so the intermediate never replaces or removes a file that was there.
        job.rendered =
            job.mono ? job.target.getSiblingFile (job.target.getFileNameWithoutExtension() + " (stereo render).wav")
                           .getNonexistentSibling (false)
                     : job.target;
        // The intermediate is plain WAV with quality index 0; the chosen format and quality are
        // applied when finishStem converts it.
        job.parameters =
            makeExportParameters (edit, job.rendered, job.mono ? *plan.wavFormat : *plan.format,
                                  job.mono ? 0 : plan.qualityIndex, options.bitDepth, options.sampleRate, range, false);
        // One bit per job limits the render to its own track. The bits number all the edit's
        // tracks, so the index must come from allTracks and not from the audio tracks or the
        // stems.
        job.parameters.tracksToDo.clear();
        job.parameters.tracksToDo.setBit (allTracks.indexOf (job.track));
        everyStem.setBit (allTracks.indexOf (job.track));
        plan.jobs.push_back (std::move (job));
    }

    // Asked once for the union of the tracks, so one message can cover the whole export.
    plan.warnings = missingPluginWarnings (edit, everyStem, false);
    return plan;
}

bool finishStem (const StemExportPlan& plan, const StemJob& job, bool completed)
{
    if (job.mono)
    {
        if (!completed)
        {
            // A render that stopped early may have left part of a file, which must not stay beside
            // the stems.
            job.rendered.deleteFile();
            return false;
        }

        if (job.rendered.existsAsFile())
        {
            const auto copied = transcodeWav (job.rendered, job.target, *plan.format, plan.bitDepth, plan.qualityIndex);
            // Deleted whether or not the conversion worked, so the intermediate does not remain in
            // the user's folder.
            job.rendered.deleteFile();

            // Returns before the file check, because an earlier target left in place could pass it
            // and count as written.
            if (!copied)
                return false;
        }
    }

    return isExportedFileOk (completed, job.target);
}

} // namespace zell
