/*
 * Gives buttons 16 and combo boxes 16.5 text whatever their height, asks for at least 16 on
 * labels, and shares one lazily made theme.
 */
#include "app/RiffmillLookAndFeel.h"

juce::Font RiffmillLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return plainFont (16.0f);
}

juce::Font RiffmillLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return plainFont (16.5f);
}

juce::Font RiffmillLookAndFeel::getLabelFont (juce::Label& label)
{
    return labelFontAtLeast (label, 16.0f);
}

namespace riffmill
{
juce::LookAndFeel& lookAndFeel()
{
    static RiffmillLookAndFeel theLookAndFeel;
    return theLookAndFeel;
}
} // namespace riffmill
