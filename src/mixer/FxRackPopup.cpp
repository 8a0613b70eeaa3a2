/*
 * Shows one track's FX rack in a call-out box and takes it down again. The panel builds a strip,
 * wires its callbacks, wraps it in the popup and hands that to the box, keeping just watching
 * pointers to both. Opening another rack first dismisses the current one.
 */
#include "mixer/FxRackPopup.h"

#include "platform/CallSlot.h"

FxRackPopup::FxRackPopup (std::unique_ptr<MixerPanel::ChannelStrip> stripToShow)
    : strip (std::move (stripToShow))
{
    addAndMakeVisible (*strip);
    strip->setTopLeftPosition (0, 0);
    setSize (strip->getWidth(), strip->getHeight());
}

FxRackPopup::~FxRackPopup() = default;

void FxRackPopup::releaseStrip()
{
    strip.reset();
}

void FxRackPopup::childBoundsChanged (juce::Component* child)
{
    // The rack grew or shrank in a rebuild.
    if (strip != nullptr && child == strip.get())
        setSize (strip->getWidth(), strip->getHeight());
}

void FxRackPopup::resized()
{
    if (strip != nullptr)
        strip->setBounds (0, 0, strip->getWidth(), strip->getHeight());
}

FxRackPopup* MixerPanel::getFxRackPopup() const
{
    return fxRackPopup.getComponent();
}

void MixerPanel::dismissFxRack()
{
    // The strip goes first because the box closes later, from the message loop, and would
    // otherwise keep the strip and its track reference until then.
    if (auto* popup = fxRackPopup.getComponent())
        popup->releaseStrip();

    if (auto* box = fxRackCallOut.getComponent())
        box->dismiss();

    fxRackCallOut = nullptr;
    fxRackPopup = nullptr;
}

void MixerPanel::showFxRackForTrack (engine::AudioTrack& track, juce::Component* anchor)
{
    dismissFxRack();

    auto strip = std::make_unique<ChannelStrip> (track);
    juce::Component::SafePointer<MixerPanel> safeThis (this);

    // Opening a window from the popup closes it.
    const auto thenClose = [safeThis]
    {
        // Looks the box up when called, since it doesn't exist yet while the callbacks are being
        // wired.
        if (auto* box = safeThis != nullptr ? safeThis->fxRackCallOut.getComponent() : nullptr)
            box->dismiss();
    };
    strip->onOpenPlugin = [safeThis, thenClose] (engine::Plugin& plugin)
    {
        if (safeThis != nullptr)
            zell::callSlot (safeThis->onOpenPlugin, plugin);

        thenClose();
    };
    strip->onOpenChannelStrip = [safeThis, thenClose] (engine::AudioTrack& t)
    {
        if (safeThis != nullptr)
            zell::callSlot (safeThis->onOpenChannelStrip, t);

        thenClose();
    };
    strip->showRackOnly();

    auto popup = std::make_unique<FxRackPopup> (std::move (strip));
    // Taken before the move below, which leaves popup empty and gives the component to the box.
    fxRackPopup = popup.get();

    // Screen coordinates, because the box is launched without a parent. With no anchor it points
    // at a 10 px square in the panel's centre.
    const auto area = anchor != nullptr ? anchor->getScreenBounds()
                                        : juce::Rectangle<int> (10, 10).withCentre (getScreenBounds().getCentre());
    fxRackCallOut = &juce::CallOutBox::launchAsynchronously (std::move (popup), area, nullptr);
}
