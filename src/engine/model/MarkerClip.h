#pragma once

#include "engine/model/Clip.h"

namespace engine
{

/** A marker of the marker track; its length is usually 0. Message thread only. */
class MarkerClip : public Clip
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MarkerClip>;

    MarkerClip (Edit&, const juce::ValueTree&);
    ~MarkerClip() override;

    /** 1 or more; 1 when the stored value is missing or invalid. */
    int getMarkerID() const;
    void setMarkerID (int);

    double getMinimumLength() const override { return 0.0; }

private:
    juce::CachedValue<int> markerID;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerClip)
};

} // namespace engine
