#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** The Perform screen's level strip: the band's output level over the last 260 timer ticks (about 8.6 s), drawn as
    vertical lines mirrored about a centre line and scrolling right to left, red while a take records, with a red
    mark in the top right corner for 45 ticks after the level came near full scale. The level is taken on every tick,
    also while the strip is hidden (so the peak it reads is reset), but it repaints only while it shows. Message
    thread only. */
class PerformScope : public juce::Component, private juce::Timer
{
public:
    PerformScope();
    ~PerformScope() override;

    /** The output level 0..1 since the previous call; empty reads 0. */
    std::function<float()> getLevel;
    /** Whether a take records (the lines turn red); empty reads false. */
    std::function<bool()> isRecording;

    static constexpr int ringSize = 260;
    static constexpr int tickMs = 33;
    static constexpr int clipHoldTicks = 45;
    static constexpr float clipLevel = 0.99f;

    /** One timer tick: takes a level into the ring, keeps the clip mark and repaints while showing. */
    void tick();

    /** Ticks the clip mark stays lit. */
    int getClipHold() const noexcept { return clipHold; }

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    std::array<float, ringSize> ring{};
    int writeIndex = 0;
    int clipHold = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformScope)
};
