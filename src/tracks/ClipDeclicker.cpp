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

std::vector<engine::WaveAudioClip*> waveClipsByStart (engine::AudioTrack& track)
{
    std::vector<engine::WaveAudioClip*> clips;

    for (auto* clip : track.getClips())
        if (auto* wave = dynamic_cast<engine::WaveAudioClip*> (clip))
            clips.push_back (wave);

    std::stable_sort (clips.begin(), clips.end(),
                      [] (auto* a, auto* b) { return a->getStart() < b->getStart(); });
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
        auto& clip = *clips[i];

        if (clip.getEnd() - clip.getStart() < shortestClipSeconds)
            continue; // too short to fade; it keeps what it has but still counts as a neighbour

        const auto joinedIn = i > 0 && joinsSeamlessly (*clips[i - 1], clip);
        const auto joinedOut = i + 1 < clips.size() && joinsSeamlessly (clip, *clips[i + 1]);

        tally.add (setAutoFade (clip, Side::fadeIn, enabled && !joinedIn && clip.getOffset() > edgeToleranceSeconds));

        if (!enabled)
        {
            tally.add (setAutoFade (clip, Side::fadeOut, false));
            continue;
        }

        // The engine's maximum length is what is left of the source after the offset, at the clip's speed.
        const auto endsInsideSource = clip.getLength() < clip.getMaximumLength() - edgeToleranceSeconds;
        tally.add (setAutoFade (clip, Side::fadeOut, !joinedOut && (clip.isLooping() || endsInsideSource)));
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
    if (first.isLooping() || second.isLooping())
        return false;

    if (first.getAutoTempo() != second.getAutoTempo())
        return false;

    if (std::abs (first.getSpeedRatio() - second.getSpeedRatio()) >= speedTolerance)
        return false;

    // Linux file names are case-sensitive, so two paths that differ only in case are two files.
    const auto firstFile = first.getOriginalFile(), secondFile = second.getOriginalFile();

    if (firstFile == juce::File() || firstFile.getFullPathName() != secondFile.getFullPathName())
        return false;

    return std::abs (second.getStart() - first.getEnd()) <= edgeToleranceSeconds &&
           std::abs (second.getOffset() - (first.getOffset() + first.getLength())) <= edgeToleranceSeconds;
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
