/*
 * Lets each label keep its own font, through one look and feel shared by the panels.
 */
#include "riffmill/ui/PanelLookAndFeel.h"

namespace riffmill
{
juce::Font PanelLookAndFeel::getLabelFont (juce::Label& label)
{
    return label.getFont();
}

juce::LookAndFeel& panelLookAndFeel()
{
    static PanelLookAndFeel theLookAndFeel;
    return theLookAndFeel;
}
} // namespace riffmill
