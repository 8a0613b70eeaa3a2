#pragma once

#include "app/RiffmillLookAndFeel.h"

namespace riffmill
{
/** The Riffmill look and feel for the import and lyric panels, whose labels keep the font sizes the panels give
    them (the shared one raises every label to at least 16 points, which would not fit the panels' small status and
    instruction lines). Colours and every other choice are the Riffmill look and feel's. Message thread only. */
class PanelLookAndFeel : public RiffmillLookAndFeel
{
public:
    PanelLookAndFeel() = default;

    juce::Font getLabelFont (juce::Label& label) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelLookAndFeel)
};

/** The process-wide PanelLookAndFeel, made on first use and kept until the process ends. */
juce::LookAndFeel& panelLookAndFeel();
} // namespace riffmill
