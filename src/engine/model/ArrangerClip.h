#pragma once

#include "engine/model/Clip.h"

namespace engine
{

/** A section of the arranger track: kept and edited like any clip, never played. Message thread only. */
class ArrangerClip : public Clip
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ArrangerClip>;

    ArrangerClip (Edit&, const juce::ValueTree&);
    ~ArrangerClip() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangerClip)
};

} // namespace engine
