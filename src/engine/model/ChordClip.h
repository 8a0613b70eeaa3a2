#pragma once

#include "engine/model/Clip.h"
#include "engine/model/PatternGenerator.h"

namespace engine
{

/** A clip of the chord track. It makes no sound. Message thread only. */
class ChordClip : public Clip
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ChordClip>;

    ChordClip (Edit&, const juce::ValueTree&);
    ~ChordClip() override;

    /** The progression; PATTERNGENERATOR > PROGRESSION are created, without undo, on the first call. */
    PatternGenerator* getPatternGenerator();

private:
    std::unique_ptr<PatternGenerator> patternGenerator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordClip)
};

} // namespace engine
