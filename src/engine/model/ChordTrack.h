#pragma once

#include "engine/model/ClipTrack.h"

namespace engine
{

/** The edit's one chord track (CHORDTRACK), holding chord clips. Every chord change happens inside its state
    tree, so listening to that tree sees them all. Message thread only. */
class ChordTrack : public ClipTrack
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ChordTrack>;

    ChordTrack (Edit&, const juce::ValueTree&);
    ~ChordTrack() override;

    bool isChordTrack() const override { return true; }
    juce::String getDefaultName() const override { return "Chord"; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordTrack)
};

} // namespace engine
