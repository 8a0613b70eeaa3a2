#pragma once

#include "app/ZellLookAndFeel.h"

/** The program's theme with slightly larger text, set on itself by every Riffmill panel. Message thread only. */
class RiffmillLookAndFeel : public ZellLookAndFeel
{
public:
    RiffmillLookAndFeel() = default;

    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Font getLabelFont (juce::Label& label) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiffmillLookAndFeel)
};

namespace riffmill
{
/** The process-wide RiffmillLookAndFeel, made on first use and kept until the process ends. */
juce::LookAndFeel& lookAndFeel();
} // namespace riffmill
