#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The round "?" button that opens the user guide at the section about its window. It takes no keyboard focus.
    Message thread only.
*/
class HelpButton : public juce::Button
{
public:
    /** A button that opens the guide section named anchor (e.g. "perform"). */
    explicit HelpButton (const juce::String& anchor);
    ~HelpButton() override = default;

    /** The guide section opened, read at each click; the owner may change it at any time. */
    juce::String anchor;

    static constexpr const char* tooltipText = "Help on this window - opens the User Guide at this part";

protected:
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpButton)
};
