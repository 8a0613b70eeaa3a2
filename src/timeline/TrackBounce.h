#pragma once

#include "engine/model/TimeRange.h"
#include "timeline/BounceRenderTask.h"

#include <functional>
#include <optional>

namespace engine
{
class AudioTrack;
class Clip;
class Edit;
class WaveAudioClip;
} // namespace engine

/** Bouncing a track, or clips of one track, to a new audio track, and joining clips into one rendered file: the
    rules and steps of the timeline's commands without a window. The render itself is handed to a renderer (the
    timeline's progress window, or a render on the calling thread). Message thread. */
namespace zell
{
/** Runs one render with a status line for its window. */
using BounceRenderer = std::function<RenderOutcome (const engine::Renderer::Parameters&, const juce::String& status)>;

/** A renderer without a window, as tests and the command-line bounce use. */
BounceRenderer renderWithoutWindow();

inline constexpr const char* bounceTitle = "Bounce";
inline constexpr const char* bounceWindowTitle = "Bouncing to audio";
inline constexpr const char* bounceStatus = "Rendering the selected clips...";
inline constexpr const char* joinStatus = "Joining the selected clips...";
inline constexpr const char* nothingToBounce = "This track has nothing to bounce.";
inline constexpr const char* bounceOneTrackOnly = "Select clips on a single track to bounce them together.";
inline constexpr const char* bounceProducedNoAudio = "The bounce render produced no audio.";
inline constexpr const char* joinProducedNoAudio =
    "Join didn't work - the render produced no audio. The clips are unchanged.";

/** The message for a destination that cannot be written, naming the file. */
juce::String bounceNotWritable (const juce::File& destination);

/** How a bounce ended: done with the new track and clip, or an alert (a warning, or information for a refusal);
    nothing at all for a selection that gives nothing to bounce. */
struct BounceResult
{
    bool done = false;
    juce::String alert;
    bool isWarning = false;
    engine::AudioTrack* newTrack = nullptr;
    engine::WaveAudioClip* newClip = nullptr;
    juce::File file;
};

/** From the earliest start to the latest end of the clips; none for no clips. */
std::optional<engine::TimeRange> clipsSpan (const juce::Array<engine::Clip*>&);

/** Renders the whole track through its effects into "Bounce <name>.wav" beside the recordings (one channel when the
    track is summed to mono) and puts it on a new track "<name> (bounce)" after it; the source is muted. Opens no
    transaction: the changes come in one message-loop turn, which the edit's idle undo boundary keeps as one step.
    The edit is unchanged unless the result is done. */
BounceResult bounceTrack (engine::Edit&, engine::AudioTrack&, const BounceRenderer&);

/** The same over the span of the selected clips of one audio track (other clips of that track in the span are
    heard too); the source stays unmuted. Clips on other kinds of track are passed over. */
BounceResult bounceClips (engine::Edit&, const juce::Array<engine::Clip*>& selected, const BounceRenderer&);

/** Renders the clips (raw, without the track's effects) into "Joined <track name>.wav" and puts one clip in their
    place as the step "Join clips", or, without ownStep, in the transaction that is open. False, with the message
    to show in error when there is one, leaves the clips as they were. */
bool joinClips (engine::Edit&, juce::Array<engine::Clip*> clips, const BounceRenderer&, juce::String& error,
                bool ownStep = true);
} // namespace zell
