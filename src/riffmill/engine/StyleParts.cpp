/*
 * Converts, layers and adapts the lane texts of a style. Levels are stacked by starting from the
 * lowest and merging each higher one over it, with an empty text meaning "no opinion". applyMeter
 * then rewrites pattern ids in place through the meter table, so it belongs after the merging: a
 * later merge could bring 4/4 ids back.
 */
#include "riffmill/engine/StyleParts.h"

#include "riffmill/engine/StyleMeterTable.h"

#include <type_traits>
#include <utility>

namespace riffmill
{
// The voicing has no source in LanePatterns and stays empty, so a round trip through
// toLanePatterns loses it.
StyleParts StyleParts::fromLanePatterns (const LanePatterns& p)
{
    StyleParts parts;
    parts.pad = p.pad;
    parts.bass = p.bass;
    parts.piano = p.piano;
    parts.guitar = p.guitar;
    parts.drums = p.drums;
    parts.fill = p.fill;
    parts.fillIn = p.fillIn;
    parts.padPatch = p.padPatch;
    parts.bassPatch = p.bassPatch;
    parts.pianoPatch = p.pianoPatch;
    parts.guitarPatch = p.guitarPatch;
    parts.melody = p.melody;
    parts.melodyPatch = p.melodyPatch;
    return parts;
}

LanePatterns StyleParts::toLanePatterns() const
{
    LanePatterns p;
    p.pad = pad;
    p.bass = bass;
    p.piano = piano;
    p.guitar = guitar;
    p.drums = drums;
    p.fill = fill;
    p.fillIn = fillIn;
    p.padPatch = padPatch;
    p.bassPatch = bassPatch;
    p.pianoPatch = pianoPatch;
    p.guitarPatch = guitarPatch;
    p.melody = melody;
    p.melodyPatch = melodyPatch;
    return p;
}

namespace
{
// The one place that defines "not set". "off" is not empty, so it overrides a sounding lane like
// any other id.
void mergeText (juce::String& target, const juce::String& source)
{
    if (source.isNotEmpty())
        target = source;
}
} // namespace

void StyleParts::mergeFrom (const StyleParts& other)
{
    mergeText (pad, other.pad);
    mergeText (bass, other.bass);
    mergeText (piano, other.piano);
    mergeText (guitar, other.guitar);
    mergeText (drums, other.drums);
    mergeText (voicing, other.voicing);
    mergeText (fill, other.fill);
    mergeText (fillIn, other.fillIn);
    mergeText (padPatch, other.padPatch);
    mergeText (bassPatch, other.bassPatch);
    mergeText (pianoPatch, other.pianoPatch);
    mergeText (guitarPatch, other.guitarPatch);
    mergeText (melody, other.melody);
    mergeText (melodyPatch, other.melodyPatch);
}

// Voicing, fills and patches keep their current values even when the other parts set them.
void StyleParts::mergeLanesFrom (const StyleParts& other)
{
    mergeText (pad, other.pad);
    mergeText (bass, other.bass);
    mergeText (piano, other.piano);
    mergeText (guitar, other.guitar);
    mergeText (drums, other.drums);
    mergeText (melody, other.melody);
}

namespace
{
// A single lookup, so the result is not looked up again in the same map. An empty or unknown id is
// left as it is.
void substitute (juce::String& id, StyleMeter meter, MeterLane lane)
{
    const auto& map = meterCounterparts (meter, lane);
    if (const auto it = map.find (id); it != map.end())
        id = it->second;
}

// Pad and melody are not touched, as the meter table has no lane for them.
void substituteAll (StyleParts& parts, StyleMeter meter)
{
    substitute (parts.drums, meter, MeterLane::drums);
    substitute (parts.bass, meter, MeterLane::bass);
    substitute (parts.guitar, meter, MeterLane::guitar);
    substitute (parts.piano, meter, MeterLane::piano);
}
} // namespace

// The swap overwrites the 4/4 ids, so changing to another meter later must start again from the
// original parts.
void StyleParts::applyMeter (int beatsPerBar, bool compound)
{
    if (compound)
    {
        // 12/8 first; ids without a 12/8 counterpart then take their 6/8 one.
        if (beatsPerBar == 6)
            substituteAll (*this, StyleMeter::twelveEight);
        // Running this pass first would turn "backbeat" into "sixEight", and the 12/8 map would no
        // longer recognise it.
        substituteAll (*this, StyleMeter::sixEight);
    }
    else if (beatsPerBar == 2)
    {
        substituteAll (*this, StyleMeter::twoFour);
    }
    else if (beatsPerBar == 3)
    {
        substituteAll (*this, StyleMeter::threeFour);
    }
}

namespace
{
// Serves both lane overloads: Text becomes const juce::String for a const object and plain
// juce::String otherwise.
template <typename Parts>
auto* laneField (Parts& parts, const juce::String& laneName)
{
    using Text = std::remove_pointer_t<decltype (&parts.pad)>;
    const std::pair<const char*, Text*> fields[] = {
        {"pad", &parts.pad},         {"bass", &parts.bass},   {"piano", &parts.piano},
        {"guitar", &parts.guitar},   {"drums", &parts.drums}, {"melody", &parts.melody},
        {"voicing", &parts.voicing}, {"fill", &parts.fill},   {"fillIn", &parts.fillIn},
    };
    for (const auto& [name, field] : fields)
        if (laneName == name)
            return field;
    // The cast gives this return the same pointer type as the one above, which the deduced return
    // type requires.
    return static_cast<Text*> (nullptr);
}
} // namespace

const juce::String* StyleParts::lane (const juce::String& laneName) const
{
    return laneField (*this, laneName);
}

// The pointer leads into this object, so writing through it changes the field, and it must not
// outlive the object.
juce::String* StyleParts::lane (const juce::String& laneName)
{
    return laneField (*this, laneName);
}
} // namespace riffmill
