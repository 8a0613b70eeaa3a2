#include "riffmill/ui/ClickLabel.h"

void ClickLabel::mouseUp (const juce::MouseEvent& event)
{
    if (onClick && !event.mouseWasDraggedSinceMouseDown() && !event.mods.isRightButtonDown())
        onClick (event);
}
