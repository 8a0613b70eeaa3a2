/*
 * Draws a grip bar and turns mouse events on it into calls of the owner's two slots, keeping no
 * drag state of its own.
 */
#include "mixer/VDragBar.h"

#include "platform/CallSlot.h"

namespace
{
const juce::Colour lineColour (0xff121317);

/** The bar's body: the panel colour darkened to 80 %, each channel truncated. */
juce::Colour bodyColour()
{
    const juce::Colour base (0xff2b2f38);
    // The product is computed as int, so it can't overflow the byte: 0x2b is 43, and 43 * 4 / 5
    // gives 34.
    const auto darken = [] (juce::uint8 channel) { return (juce::uint8) (channel * 4 / 5); };
    return juce::Colour (darken (base.getRed()), darken (base.getGreen()), darken (base.getBlue()), base.getAlpha());
}
} // namespace

VDragBar::VDragBar()
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

VDragBar::~VDragBar() = default;

void VDragBar::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (bodyColour());
    g.setColour (lineColour);
    g.fillRect (0, 0, w, 1);

    // Dashes 3 wide start 7 apart, spanning -15 to +16 about the centre; at width 200 they cover x
    // 85 to 116.
    for (const auto dx : {-15, -8, -1, 6, 13})
        g.fillRect (w / 2 + dx, h / 2 - 1, 3, 2);
}

void VDragBar::mouseDown (const juce::MouseEvent&)
{
    zell::callSlot (onPress);
}

void VDragBar::mouseDrag (const juce::MouseEvent& e)
{
    zell::callSlot (onDrag, juce::roundToInt (e.position.y - e.mouseDownPosition.y));
}
