#include "app/NotAvailable.h"

#include "app/Toast.h"

namespace
{
const juce::Identifier ownTooltipKey{"zellOwnTooltip"};
} // namespace

namespace zell
{
void offerButton (juce::Button& button, bool available)
{
    auto& properties = button.getProperties();

    if (!properties.contains (ownTooltipKey))
        properties.set (ownTooltipKey, button.getTooltip());

    button.setEnabled (available);
    button.setTooltip (available ? properties[ownTooltipKey].toString() : juce::String (notAvailableYet));
}

void offerControl (juce::Component& control, bool available)
{
    auto* tooltip = dynamic_cast<juce::SettableTooltipClient*> (&control);
    auto& properties = control.getProperties();

    if (tooltip != nullptr && !properties.contains (ownTooltipKey))
        properties.set (ownTooltipKey, tooltip->getTooltip());

    control.setEnabled (available);

    if (tooltip == nullptr)
        return;

    const auto own = properties[ownTooltipKey].toString();
    const auto shown = available ? own : offeredItemText (own, false);

    if (tooltip->getTooltip() != shown)
        tooltip->setTooltip (shown);
}

void setOwnTooltip (juce::Button& button, const juce::String& tooltip)
{
    auto& properties = button.getProperties();

    if (properties.contains (ownTooltipKey))
        properties.set (ownTooltipKey, tooltip);

    if (!properties.contains (ownTooltipKey) || button.isEnabled())
        button.setTooltip (tooltip);
}

juce::String offeredItemText (const juce::String& text, bool available)
{
    return available ? text : text + " (not available yet)";
}

void sayNotAvailableYet (const juce::String& command)
{
    Toast::showOnHost (command + ": not available yet.", 2200);
}
} // namespace zell
