#pragma once

#include "engine/model/Clip.h"
#include "engine/model/Track.h"

namespace engine
{
class MidiClip;
class WaveAudioClip;

/** A track that holds clips, at most EditLimits::maxClipsInTrack of them. Message thread only. */
class ClipTrack : public Track
{
public:
    /** clipElementTypes: the clip elements this kind of track holds. */
    ClipTrack (Edit&, const juce::ValueTree&, juce::Array<juce::Identifier> clipElementTypes);
    ~ClipTrack() override;

    bool isClipTrack() const override { return true; }

    /** Sorted by start (ties keep the tree order). */
    juce::Array<Clip*> getClips() const;
    int getNumClips() const;

    bool canContainClipType (ClipType) const;

    /** Whether another clip fits under the limit. */
    bool canAddClip() const;

    /** A new clip of a type this track holds; null at the limit or for a type it cannot hold. */
    Clip::Ptr insertNewClip (ClipType, const juce::String& name, TimeRange);

    /** Adds a clip made from a state tree (copied or pasted); it gets a fresh id when it has none or the id is
        taken. Null at the limit or for an element this track cannot hold. */
    Clip::Ptr insertClipWithState (juce::ValueTree state);

    /** A wave clip for a source string or a file path; with deleteExistingClips the clips it overlaps lose that
        time first. */
    juce::ReferenceCountedObjectPtr<WaveAudioClip> insertWaveClip (const juce::String& name,
                                                                   const juce::String& sourceOrFile, ClipPosition,
                                                                   bool deleteExistingClips = false);

    juce::ReferenceCountedObjectPtr<MidiClip> insertMIDIClip (TimeRange, const juce::String& name = "New MIDI Clip");

    Clip* findClipForID (EditItemID) const;

    /** The latest clip end, 0 when empty. */
    double getLength() const;

    struct ClipList;

private:
    juce::Array<juce::Identifier> clipTypes;
    std::unique_ptr<ClipList> clipList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipTrack)
};

} // namespace engine
