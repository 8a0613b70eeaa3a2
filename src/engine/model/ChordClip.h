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

    /** The chord the clip names: its first progression item's chord, else the clip's name. Reads only: nothing is
        created. */
    juce::String getChordName() const;

private:
    std::unique_ptr<PatternGenerator> patternGenerator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordClip)
};

/** The pitch class (0 = C .. 11 = B) of a chord name's root: a letter A..G and an optional sharp or flat ("#",
    "b" or their signs); -1 when the name starts with neither, such as "N.C.". */
int chordRootOf (const juce::String& chordName);

} // namespace engine
