#pragma once

#include "engine/model/ClipTrack.h"

namespace engine
{

/** The edit's one marker track (MARKERTRACK), holding marker clips. Message thread only. */
class MarkerTrack : public ClipTrack
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MarkerTrack>;

    MarkerTrack (Edit&, const juce::ValueTree&);
    ~MarkerTrack() override;

    bool isMarkerTrack() const override { return true; }
    juce::String getDefaultName() const override { return "Markers"; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerTrack)
};

} // namespace engine
