#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zell
{
/** A short notice that fades in near the bottom of a host component, holds, fades out and deletes itself.

    Toasts do not stack: toasts of the same size sit at the same place, and a newer one is drawn over older ones
    while they still fade. A toast takes no mouse clicks, so it never blocks the controls under it. It needs no
    owner; whoever owns the host deletes the toasts still on screen (liveToasts()) before the host goes.

    Message thread only; code on other threads posts its call to the message thread.
*/
class Toast : public juce::Component, private juce::Timer
{
public:
    /** Shows a toast on the host, held at full opacity for holdMs; does nothing when the host is narrower than
        80 or lower than 60 pixels. */
    static void show (juce::Component& host, const juce::String& text, int holdMs);

    /** show() on the process-wide host; does nothing while there is none. */
    static void showOnHost (const juce::String& text, int holdMs);

    /** The process-wide host; empty until the main window sets it, and again once the host is deleted. */
    static juce::Component::SafePointer<juce::Component>& host();

    /** The toasts on screen, oldest first. A toast adds itself when made and removes itself when deleted. */
    static juce::Array<Toast*>& liveToasts();

    /** Deletes every toast still on screen, newest first. */
    static void deleteAllLiveToasts();

    /** The font toasts are measured and drawn in. */
    static juce::Font toastFont();

    /** The toast's bounds for a text of textWidth pixels (measured on one line) on a host of the given size. */
    static juce::Rectangle<int> boundsFor (int textWidth, int hostWidth, int hostHeight);

    /** The opacity elapsedMs after the toast was made, or a negative value once it has ended. */
    static float alphaAt (juce::int64 elapsedMs, int holdMs);

    ~Toast() override;

    /** Sets the opacity for the given millisecond-counter time; deletes the toast once its time is over, so the
        caller must not touch it after a call that ends it. The timer calls this with the current time. */
    void step (juce::uint32 nowMs);

    const juce::String& getText() const noexcept { return text; }
    int getHoldMs() const noexcept { return holdMs; }
    float getAlpha() const noexcept { return alpha; }
    juce::uint32 getStartMs() const noexcept { return startMs; }

    void paint (juce::Graphics& g) override;

    /** Fade steps are this far apart. */
    static constexpr int frameIntervalMs = 33;
    static constexpr int fadeInMs = 150;
    static constexpr int fadeOutMs = 500;

private:
    Toast (const juce::String& text, int holdMs);

    void timerCallback() override;

    const juce::String text;
    const int holdMs;
    float alpha = 0.0f;
    const juce::uint32 startMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toast)
};
} // namespace zell
