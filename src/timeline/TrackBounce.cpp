/*
 * Renders a track, or some clips of one track, to a wav file through a renderer passed in, and
 * puts the result back into the edit as a clip. bounceTrack and bounceClips each work out a time
 * span and share bounceRange, which puts the file on a new track; joinClips renders just its own
 * clips and replaces them on their track. Both paths choose the target, probe its folder, render,
 * reduce to one channel when mono and check the file before they touch the edit, so a failed
 * render leaves it as it was.
 */
#include "timeline/TrackBounce.h"

#include "app/Toast.h"
#include "engine/Engine.h"
#include "engine/audio/AudioFileManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/WaveAudioClip.h"
#include "timeline/BounceFiles.h"
#include "timeline/TranscodeWav.h"
#include "tracks/TakeTracks.h"

namespace
{
// Bounces render at this rate; joinClips starts from it and prefers the rate of its clips' own
// files.
constexpr double bounceSampleRate = 44100.0;
constexpr int bounceBitDepth = 24;

/** Where a render goes and what the user ends up with. */
struct BounceTarget
{
    // The two differ in the mono case: the stereo render goes to a sibling file, and finishMono
    // makes the destination from it. Otherwise the render writes the destination directly.
    juce::File destination, renderTarget;
    bool mono = false;
};

BounceTarget targetFor (const engine::Edit& edit, const juce::String& prefix, const juce::String& trackName, bool mono)
{
    BounceTarget target;
    target.destination = zell::bounceDestination (zell::bounceFolder (edit), prefix, trackName);
    target.renderTarget = mono ? zell::stereoRenderSibling (target.destination) : target.destination;
    target.mono = mono;
    return target;
}

/** Whether a file can be made in the destination's folder: it is a folder and takes a file. */
bool canWriteBeside (const juce::File& destination)
{
    const auto folder = destination.getParentDirectory();

    // The cheap test comes first; it settles a missing folder before a file is tried.
    if (!folder.isDirectory() || !folder.hasWriteAccess())
        return false;

    // The folder's mode does not stop every user (root writes anyway), so a file is tried.
    juce::TemporaryFile probe (destination);
    // The probe has a temporary name beside the destination, so a file already there is not
    // touched, and its destructor deletes it again.
    return probe.getFile().replaceWithText ("bounce") && probe.getFile().existsAsFile();
}

// The settings of a bounce: one track through its own plugins, without the master's. joinClips
// takes the same set and overrides what differs. The format is held by address, so the caller's
// object has to outlive the render.
engine::Renderer::Parameters parametersFor (engine::Edit& edit, engine::Track& track, const BounceTarget& target,
                                            juce::AudioFormat& format, engine::TimeRange range)
{
    engine::Renderer::Parameters parameters;
    parameters.edit = &edit;
    parameters.engine = &edit.engine;
    // The bit is the track's position among all tracks of the edit, not among the audio tracks
    // alone.
    parameters.tracksToDo.setBit (edit.getAllTracks().indexOf (&track));
    parameters.destFile = target.renderTarget;
    parameters.audioFormat = &format;
    parameters.bitDepth = bounceBitDepth;
    parameters.sampleRateForAudio = bounceSampleRate;
    parameters.time = range;
    parameters.usePlugins = true;
    parameters.useMasterPlugins = false;
    parameters.checkNodesForAudio = true;
    return parameters;
}

/** The mono case: one channel of the stereo render becomes the destination; the render itself never stays. True
    when the destination was written (or there was nothing to make). */
bool finishMono (const BounceTarget& target, bool completed, juce::AudioFormat& format)
{
    // Without mono the render itself wrote the destination, so there is nothing to convert or
    // delete.
    if (!target.mono)
        return true;

    // Stays true when the render did not complete, so that callers report the render's own outcome
    // and not an unwritable folder.
    auto written = true;

    if (completed && target.renderTarget.existsAsFile())
    {
        written = zell::transcodeWav (target.renderTarget, target.destination, format, bounceBitDepth, 0);

        // Nothing half made, and no older file, stays under the destination's name after a failed
        // copy.
        if (!written)
            target.destination.deleteFile();
    }

    // Runs whatever happened above, so the stereo sibling goes after a cancelled or failed render
    // too.
    target.renderTarget.deleteFile();
    return written;
}

// The length the written file really has. The new clip takes this length, not that of the span
// asked for.
double fileSeconds (engine::Edit& edit, const juce::File& file)
{
    return edit.engine.getAudioFileManager().getInfo (file).getLengthSeconds();
}

// An alert shown as information: done and isWarning both keep their false defaults.
zell::BounceResult refusal (const juce::String& text)
{
    zell::BounceResult result;
    result.alert = text;
    return result;
}

zell::BounceResult warning (const juce::String& text)
{
    auto result = refusal (text);
    result.isWarning = true;
    return result;
}

// The shared path of both bounces. Steps that can fail come before those that change the edit, and
// muting the source comes last.
zell::BounceResult bounceRange (engine::Edit& edit, engine::AudioTrack& track, engine::TimeRange range,
                                const zell::BounceRenderer& render, bool muteSource)
{
    juce::WavAudioFormat wav;
    const auto target = targetFor (edit, "Bounce ", track.getName(), zell::hasMonoPlugin (track));

    // Tried before the render, so that a long render is not spent on a folder that takes no file.
    if (!canWriteBeside (target.destination))
        return warning (zell::bounceNotWritable (target.destination));

    const auto outcome = render (parametersFor (edit, track, target, wav, range), zell::bounceStatus);

    // Has to run before the file check below, because in the mono case the destination does not
    // exist until the channel copy is made.
    if (!finishMono (target, outcome.completed, wav))
        return warning (zell::bounceNotWritable (target.destination));

    if (!outcome.completed || !zell::isRenderedFile (target.destination))
    {
        target.destination.deleteFile();
        // A cancelled render, one without a message and one with nothing to render share the
        // general text; other errors show the renderer's own words.
        const auto silent = outcome.cancelled || outcome.errorText.isEmpty() ||
                            outcome.errorText == engine::Renderer::nothingToRenderMessage;
        return warning (silent ? juce::String (zell::bounceProducedNoAudio) : outcome.errorText);
    }

    auto& files = edit.engine.getAudioFileManager();
    // The manager is told that the file changed before its length is read, as the name may have
    // belonged to an earlier file.
    files.forceFileUpdate (target.destination);
    // The insert point is the source's parent and the source itself, so a track inside a folder
    // gets its bounce beside it in that folder.
    auto newTrack = edit.insertNewAudioTrack ({track.getParentTrack(), &track});

    // The rendered file stays on disk in this case, and the message names it so that it can be
    // found.
    if (newTrack == nullptr)
        return warning ("There is no room for another track, so the bounce \"" + target.destination.getFileName() +
                        "\" was not put on one.");

    newTrack->setName (track.getName() + " (bounce)");
    const auto seconds = fileSeconds (edit, target.destination);
    // The clip starts where the range starts and lasts as long as the file: a range from 4 s to 9
    // s whose file holds 5.2 s gives a clip from 4 s to 9.2 s.
    auto clip = newTrack->insertWaveClip (target.destination.getFileNameWithoutExtension(),
                                          edit.makeSourceString (target.destination),
                                          {{range.start, range.start + seconds}, 0.0}, false);

    // A track bounce stands in for its source; a clip bounce sits beside it, read again once its clip is in.
    if (muteSource)
        track.setMute (true);
    else
        files.forceFileUpdate (target.destination);

    zell::BounceResult result;
    result.done = true;
    result.newTrack = newTrack.get();
    result.newClip = clip.get();
    result.file = target.destination;
    return result;
}
} // namespace

zell::BounceRenderer zell::renderWithoutWindow()
{
    return [] (const engine::Renderer::Parameters& parameters, const juce::String&)
    {
        // Nobody watches this render, so its progress goes to a local value and the status text is
        // ignored.
        std::atomic<float> progress{0.0f};
        return runRender (parameters, progress);
    };
}

juce::String zell::bounceNotWritable (const juce::File& destination)
{
    return "Couldn't write \"" + destination.getFullPathName() +
           "\": its folder can't be written to. Nothing was bounced; check that the folder exists and that you may "
           "write to it.";
}

std::optional<engine::TimeRange> zell::clipsSpan (const juce::Array<engine::Clip*>& clips)
{
    // Starts empty instead of as a zero range, which would pull the earliest start to 0. Clips at
    // 2 to 5 s and 8 to 9 s give 2 to 9 s, the gap included.
    std::optional<engine::TimeRange> span;

    for (auto* clip : clips)
        span =
            span ? engine::TimeRange{juce::jmin (span->start, clip->getStart()), juce::jmax (span->end, clip->getEnd())}
                 : engine::TimeRange{clip->getStart(), clip->getEnd()};

    return span;
}

zell::BounceResult zell::bounceTrack (engine::Edit& edit, engine::AudioTrack& track, const BounceRenderer& render)
{
    // The render begins at the first clip and not at the start of the edit, so silence before it
    // does not become part of the file.
    const auto span = clipsSpan (track.getClips());

    if (!span)
        return refusal (nothingToBounce);

    return bounceRange (edit, track, *span, render, true);
}

zell::BounceResult zell::bounceClips (engine::Edit& edit, const juce::Array<engine::Clip*>& selected,
                                      const BounceRenderer& render)
{
    engine::AudioTrack* track = nullptr;
    juce::Array<engine::Clip*> clips;

    for (auto* clip : selected)
    {
        auto* clipTrack = dynamic_cast<engine::AudioTrack*> (clip->getClipTrack());

        // Skipped before the single-track test, so a clip on another kind of track neither refuses
        // the bounce nor widens its span.
        if (clipTrack == nullptr)
            continue;

        // Refused at the first clip of a second audio track, before anything is rendered.
        if (track != nullptr && clipTrack != track)
            return refusal (bounceOneTrackOnly);

        track = clipTrack;
        clips.add (clip);
    }

    const auto span = clipsSpan (clips);

    // Neither done nor an alert, so the caller has nothing to show.
    if (track == nullptr || !span || span->getLength() <= 0.0)
        return {};

    return bounceRange (edit, *track, *span, render, false);
}

// The clips come by value, so they can be sorted here and walked while the track loses them. They
// are expected on one track, as the first clip's track is the one rendered.
bool zell::joinClips (engine::Edit& edit, juce::Array<engine::Clip*> clips, const BounceRenderer& render,
                      juce::String& error, bool ownStep)
{
    // Like the other early exits before the folder is probed, this leaves error untouched, so
    // there is no message to show.
    if (clips.size() < 2)
        return false;

    // The earliest clip comes first and gives the joined clip its name; clips with the same start
    // keep the caller's order.
    std::stable_sort (clips.begin(), clips.end(),
                      [] (const engine::Clip* a, const engine::Clip* b) { return a->getStart() < b->getStart(); });
    auto* track = dynamic_cast<engine::AudioTrack*> (clips.getFirst()->getClipTrack());

    if (track == nullptr)
        return false;

    const auto span = clipsSpan (clips);

    if (!span || span->getLength() <= 0.0)
        return false;

    auto& files = edit.engine.getAudioFileManager();
    auto sampleRate = bounceSampleRate;
    auto mono = true;
    auto rateFound = false;

    // The first file with a known rate sets the rate: files at 48000 and then 44100 render at
    // 48000. The result is mono as long as no clip's file has two or more channels.
    for (auto* clip : clips)
    {
        const auto* audio = dynamic_cast<engine::AudioClipBase*> (clip);
        const auto info = audio != nullptr ? files.getInfo (audio->getOriginalFile()) : engine::AudioFileInfo();

        if (!rateFound && info.sampleRate > 0.0)
        {
            sampleRate = info.sampleRate;
            rateFound = true;
        }

        mono = mono && info.numChannels < 2;
    }

    juce::WavAudioFormat wav;
    const auto target = targetFor (edit, "Joined ", track->getName(), mono);

    if (!canWriteBeside (target.destination))
    {
        error = "Join didn't work: " + bounceNotWritable (target.destination);
        return false;
    }

    auto parameters = parametersFor (edit, *track, target, wav, *span);
    // Limits the render to these clips, so another clip of the track within the span is not baked
    // into the file.
    parameters.allowedClips = clips;
    parameters.sampleRateForAudio = sampleRate;
    // The joined clip goes back on the same track and plays through its effects there; rendering
    // them in as well would apply them twice.
    parameters.usePlugins = false;
    parameters.checkNodesForAudio = false;
    const auto outcome = render (parameters, joinStatus);
    // Called after a failed render too, because it also deletes the stereo sibling.
    const auto monoWritten = finishMono (target, outcome.completed, wav);

    if (!monoWritten || !outcome.completed || !isRenderedFile (target.destination))
    {
        target.destination.deleteFile();
        // A failed write is named first, then the renderer's own error; a cancelled render gets
        // the general text even when it carries an error.
        error = !monoWritten ? "Join didn't work: " + bounceNotWritable (target.destination)
                : outcome.errorText.isNotEmpty() && !outcome.cancelled ? "Join didn't work: " + outcome.errorText
                                                                       : juce::String (joinProducedNoAudio);
        return false;
    }

    files.forceFileUpdate (target.destination);
    // Read while the clips are still on the track, since they are removed before the name is used.
    const auto firstName = clips.getFirst()->getName();

    // Begun after the render has succeeded and before the first removal, so one undo brings all
    // the clips back and takes the joined one away.
    if (ownStep)
        edit.getUndoManager().beginNewTransaction ("Join clips");

    for (int i = clips.size(); --i >= 0;)
        clips.getUnchecked (i)->removeFromParent();

    const auto seconds = fileSeconds (edit, target.destination);
    track->insertWaveClip (firstName.isNotEmpty() ? firstName + " (joined)" : juce::String ("Joined"),
                           edit.makeSourceString (target.destination), {{span->start, span->start + seconds}, 0.0},
                           false);
    Toast::showOnHost ("Joined " + juce::String (clips.size()) + " clips into one.", 2200);
    return true;
}
