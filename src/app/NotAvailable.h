#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zell
{
/** What a control says while the feature behind it is not built yet. */
inline constexpr const char* notAvailableYet = "Not available yet";

/** Enables the button when the feature behind it works; otherwise disables it with the tooltip "Not available
    yet". The button's own tooltip is kept and comes back once its feature is offered. Message thread. */
void offerButton (juce::Button&, bool available);

/** Enables any control that carries a tooltip when the feature behind it works; otherwise disables it and shows its
    own tooltip followed by " (not available yet)". The own tooltip is kept as offerButton keeps it. Message thread. */
void offerControl (juce::Component&, bool available);

/** Changes the button's own tooltip; a button offered as not available keeps saying so. */
void setOwnTooltip (juce::Button&, const juce::String& tooltip);

/** A pop-up item's text: as it stands, or ending in " (not available yet)" for an item whose feature is not built
    (pop-up items have no tooltips). */
juce::String offeredItemText (const juce::String& text, bool available);

/** Says in a 2200 ms toast that a command reached by a key is not available yet. Message thread. */
void sayNotAvailableYet (const juce::String& command);
} // namespace zell
