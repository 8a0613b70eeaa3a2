/*
 * Filters mouse releases so that drags and right-button clicks never reach onClick.
 */
#include "riffmill/ui/ClickLabel.h"

#include "platform/CallSlot.h"

void ClickLabel::mouseUp (const juce::MouseEvent& event)
{
    if (!event.mouseWasDraggedSinceMouseDown() && !event.mods.isRightButtonDown())
        zell::callSlot (onClick, event);
}
