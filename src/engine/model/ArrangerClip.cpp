/*
 * Builds an arranger clip, and announces its deletion while it still is one.
 */
#include "engine/model/ArrangerClip.h"

namespace engine
{

ArrangerClip::ArrangerClip (Edit& e, const juce::ValueTree& v)
    : Clip (e, v, ClipType::arranger)
{
}

ArrangerClip::~ArrangerClip()
{
    notifyListenersOfDeletion();
}

} // namespace engine
