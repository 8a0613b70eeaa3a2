#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{
class Engine;
}

namespace zell
{
/** The note at the bottom left of the timeline while the engine makes audio clips ready to play (its background
    jobs named "Creating Proxy..."): how many, and how far they have got. Hidden until there is such work; it stays
    1.5 s after the last job ends, saying the clips are ready. Clicks go through it. Message thread only. */
class ProxyBusyBadge : public juce::Component, private juce::Timer
{
public:
    explicit ProxyBusyBadge (engine::Engine&);
    ~ProxyBusyBadge() override;

    /** The number of proxy jobs running; their mean progress (1 when there are none) goes to meanProgress. */
    int countProxyJobs (double& meanProgress) const;

    /** Reads the jobs again, as the badge's 250 ms timer does. */
    void refresh();

    const juce::String& getText() const noexcept { return text; }
    double getProgress() const noexcept { return progress; }

    void paint (juce::Graphics&) override;

private:
    engine::Engine& engine;
    juce::String text;
    double progress = 1.0;
    juce::uint32 shownAt = 0;

    void timerCallback() override { refresh(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProxyBusyBadge)
};
} // namespace zell
