#pragma once

#include "mixer/MixerChannelStrip.h"

/** The FX rack of one track outside the mixer: a rack-only strip in a call-out box, always the strip's size. Being a
    drag container, it lets the strip's slots be dragged within it. Message thread only. */
class FxRackPopup : public juce::Component, public juce::DragAndDropContainer
{
public:
    explicit FxRackPopup (std::unique_ptr<MixerPanel::ChannelStrip>);
    ~FxRackPopup() override;

    /** The strip, null once released. */
    MixerPanel::ChannelStrip* getStrip() const noexcept { return strip.get(); }

    /** Deletes the strip now, so that nothing of the track is held while the box closes. */
    void releaseStrip();

    void childBoundsChanged (juce::Component*) override;
    void resized() override;

private:
    std::unique_ptr<MixerPanel::ChannelStrip> strip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxRackPopup)
};
