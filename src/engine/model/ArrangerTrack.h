#pragma once

#include "engine/model/ClipTrack.h"

namespace engine
{

/** The edit's one arranger track (ARRANGERTRACK): sections kept as clips, never played, never touched by the
    region operations. Message thread only. */
class ArrangerTrack : public ClipTrack
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ArrangerTrack>;

    ArrangerTrack (Edit&, const juce::ValueTree&);
    ~ArrangerTrack() override;

    bool isArrangerTrack() const override { return true; }
    juce::String getDefaultName() const override { return "Arranger"; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangerTrack)
};

} // namespace engine
