#pragma once

#include "engine/ValueTreeObjectList.h"
#include "engine/model/Track.h"

namespace engine
{

/** The track objects of one parent: the edit's top level (content tracks plus the first marker, chord and arranger
    track) or a folder (content tracks only). Message thread only. */
class TrackList : public ValueTreeObjectList<Track>
{
public:
    TrackList (Edit&, const juce::ValueTree& parent, int depth);
    ~TrackList() override;

    /** Whether an element is a track this kind of parent holds. */
    static bool isContentTrack (const juce::ValueTree&);

    bool isSuitableType (const juce::ValueTree&) const override;
    Track* createNewObject (const juce::ValueTree&) override;
    void deleteObject (Track*) override;

    /** This list's tracks and, depth-first, every track inside them (each folder before its tracks). */
    void collectAllTracks (juce::Array<Track*>&) const;

private:
    Edit& edit;
    const int depth;
    const bool isTopLevel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackList)
};

} // namespace engine
