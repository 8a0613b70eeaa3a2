#include "tracks/ClipDeclicker.h"

#include "engine/Identifiers.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/WaveAudioClip.h"
#include "platform/CallSlot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>

namespace zell
{
namespace
{
bool desktopMouseButtonDown()
{
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() ||
           juce::Desktop::getInstance().getMainMouseSource().isDragging();
}

/** What the seamless-join test reads of a clip, gathered once a pass: a track's pass asks it twice of each clip,
    and a clip's file is found through its source name each time it is asked. */
struct JoinFacts
{
    double start, end, offset, length, speed;
    bool looping, autoTempo;
    juce::String path; // empty when the source names no file
};

JoinFacts factsOf (const engine::AudioClipBase& clip)
{
    const auto file = clip.getOriginalFile();
    return {clip.getStart(),      clip.getEnd(),
            clip.getOffset(),     clip.getLength(),
            clip.getSpeedRatio(), clip.isLooping(),
            clip.getAutoTempo(),  file == juce::File() ? juce::String() : file.getFullPathName()};
}

bool joins (const JoinFacts& first, const JoinFacts& second)
{
    // Linux file names are case-sensitive, so two paths that differ only in case are two files.
    return !first.looping && !second.looping && first.autoTempo == second.autoTempo &&
           std::abs (first.speed - second.speed) < ClipDeclicker::speedTolerance && first.path.isNotEmpty() &&
           first.path == second.path && std::abs (second.start - first.end) <= ClipDeclicker::edgeToleranceSeconds &&
           std::abs (second.offset - (first.offset + first.length)) <= ClipDeclicker::edgeToleranceSeconds;
}

struct ClipInPass
{
    engine::WaveAudioClip* clip;
    JoinFacts facts;
};

/** The track's wave clips by start time. */
std::vector<ClipInPass> waveClipsByStart (engine::AudioTrack& track)
{
    std::vector<ClipInPass> clips;

    for (auto* clip : track.getClips())
        if (auto* wave = dynamic_cast<engine::WaveAudioClip*> (clip))
            clips.push_back ({wave, factsOf (*wave)});

    std::stable_sort (clips.begin(), clips.end(),
                      [] (const auto& a, const auto& b) { return a.facts.start < b.facts.start; });
    return clips;
}
} // namespace

void ClipDeclicker::Tally::add (FadeChange change)
{
    placed += change == FadeChange::placed ? 1 : 0;
    removed += change == FadeChange::removed ? 1 : 0;
}

ClipDeclicker::Tally& ClipDeclicker::Tally::operator+= (const Tally& other)
{
    placed += other.placed;
    removed += other.removed;
    return *this;
}

ClipDeclicker::ClipDeclicker (bool enabledAtStart)
    : enabled (enabledAtStart)
{
}

ClipDeclicker::~ClipDeclicker()
{
    setEdit (nullptr);
}

void ClipDeclicker::setEdit (engine::Edit* newEdit)
{
    stopTimer();
    pending.clear();

    if (editState.isValid())
        editState.removeListener (this);

    edit = newEdit;
    editState = edit != nullptr ? edit->state : juce::ValueTree();

    if (editState.isValid())
        editState.addListener (this);
}

void ClipDeclicker::setEnabled (bool shouldBeEnabled)
{
    enabled = shouldBeEnabled;
    stopTimer();
    pending.clear();

    if (edit != nullptr)
        declickEdit (*edit, enabled);
}

void ClipDeclicker::queueTrack (const juce::ValueTree& trackState)
{
    if (!enabled || !trackState.isValid())
        return;

    pending.addIfNotAlreadyThere (trackState);
    startTimer (batchMs);
}

void ClipDeclicker::runPendingPass()
{
    if (askSlot (isMouseButtonDown, desktopMouseButtonDown()))
        return; // the timer keeps running, so the pass is tried again after the drag

    stopTimer();
    const auto taken = std::move (pending);
    pending.clear();

    if (edit == nullptr || !enabled)
        return;

    // Trees of tracks deleted meanwhile match no track and are dropped here.
    for (auto* track : edit->getAudioTracks())
        if (taken.contains (track->state))
            declickTrack (*track, true);
}

void ClipDeclicker::timerCallback()
{
    runPendingPass();
}

ClipDeclicker::Tally ClipDeclicker::declickEdit (engine::Edit& edit, bool enabled)
{
    Tally tally;

    for (auto* track : edit.getAudioTracks())
        tally += declickTrack (*track, enabled);

    return tally;
}

ClipDeclicker::Tally ClipDeclicker::declickTrack (engine::AudioTrack& track, bool enabled)
{
    const auto clips = waveClipsByStart (track);
    Tally tally;

    for (size_t i = 0; i < clips.size(); ++i)
    {
        const auto& facts = clips[i].facts;
        auto& clip = *clips[i].clip;

        if (facts.end - facts.start < shortestClipSeconds)
            continue; // too short to fade; it keeps what it has but still counts as a neighbour

        const auto joinedIn = i > 0 && joins (clips[i - 1].facts, facts);
        const auto joinedOut = i + 1 < clips.size() && joins (facts, clips[i + 1].facts);

        tally.add (setAutoFade (clip, Side::fadeIn, enabled && !joinedIn && facts.offset > edgeToleranceSeconds));

        if (!enabled)
        {
            tally.add (setAutoFade (clip, Side::fadeOut, false));
            continue;
        }

        // The engine's maximum length is what is left of the source after the offset, at the clip's speed; only
        // asked when it decides, as it looks at the file.
        const auto wanted =
            !joinedOut && (facts.looping || facts.length < clip.getMaximumLength() - edgeToleranceSeconds);
        tally.add (setAutoFade (clip, Side::fadeOut, wanted));
    }

    return tally;
}

ClipDeclicker::FadeChange ClipDeclicker::setAutoFade (engine::AudioClipBase& clip, Side side, bool wanted)
{
    const auto& fadeID = side == Side::fadeIn ? engine::IDs::fadeIn : engine::IDs::fadeOut;
    const auto& markID = side == Side::fadeIn ? autoFadeInID : autoFadeOutID;
    auto state = clip.state;
    const auto length = (double)state.getProperty (fadeID, 0.0);
    const auto marked = (bool)state.getProperty (markID, false);
    const auto isAutoLength = std::abs (length - autoFadeSeconds) < markedToleranceSeconds;

    const auto setFade = [&] (double seconds)
    {
        if (side == Side::fadeIn)
            clip.setFadeIn (seconds, nullptr);
        else
            clip.setFadeOut (seconds, nullptr);
    };

    if (wanted)
    {
        if (length < absentBelowSeconds)
        {
            setFade (autoFadeSeconds);
            state.setProperty (markID, true, nullptr);
            return FadeChange::placed;
        }

        if (marked && !isAutoLength)
        {
            state.removeProperty (markID, nullptr); // the user changed it: it is theirs now
            return FadeChange::handedToUser;
        }

        return FadeChange::none;
    }

    if (!marked)
        return FadeChange::none; // the fade, if any, is the user's

    if (isAutoLength)
        setFade (0.0);

    state.removeProperty (markID, nullptr);
    return isAutoLength ? FadeChange::removed : FadeChange::handedToUser;
}

bool ClipDeclicker::joinsSeamlessly (const engine::AudioClipBase& first, const engine::AudioClipBase& second)
{
    return joins (factsOf (first), factsOf (second));
}

void ClipDeclicker::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.hasType (engine::IDs::AUDIOCLIP) &&
        (property == engine::IDs::start || property == engine::IDs::length || property == engine::IDs::offset))
        queueTrack (tree.getParent());
}

void ClipDeclicker::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (child.hasType (engine::IDs::AUDIOCLIP))
        queueTrack (parent);
}

void ClipDeclicker::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (child.hasType (engine::IDs::AUDIOCLIP))
        queueTrack (parent);
}
} // namespace zell
