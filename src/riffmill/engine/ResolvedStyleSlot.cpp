/*
 * Feeds a slot's own pattern text into patternForChord.
 */
#include "riffmill/engine/ChordTimeline.h"
#include "riffmill/engine/ResolvedStyle.h"

namespace riffmill
{
juce::String ResolvedStyle::patternForSlot (const juce::String& lane, const ChordSlot& slot,
                                            const StyleParts& sectionParts) const
{
    // Other lanes, such as bass, also pick pianoPat here, but patternForChord ignores chord text
    // outside piano, guitar and drums.
    const auto& own = lane == "drums" ? slot.drumsPat : lane == "guitar" ? slot.guitarPat : slot.pianoPat;
    return patternForChord (lane, own, sectionParts);
}
} // namespace riffmill
