#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace engine
{
class Engine;
}

namespace zell
{
/** Notices an output stream that broke while its device still says it plays: the engine's audio runs more than four
    times faster than real time over at least half a second, so nothing is heard. It then stops every playing edit
    (recordings kept) and reopens the device; a third breakdown within 30 s of the one before gives up and closes
    the output. Each breakdown and what was done is written to the audio device log and told in a toast.

    Checks every 250 ms. Message thread. */
class AudioOutputWatchdog : private juce::Timer
{
public:
    /** Seconds on a steady clock; the default reads the high-resolution millisecond counter. */
    using Clock = std::function<double()>;

    explicit AudioOutputWatchdog (engine::Engine&, Clock clock = {});
    ~AudioOutputWatchdog() override;

    /** One check, as the timer makes it. */
    void check();

    /** Breakdowns in a row so far, each within 30 s of the one before. */
    int getStrikes() const noexcept { return strikes; }

    static constexpr int intervalMs = 250;
    static constexpr double brokenRatio = 4.0;
    static constexpr double shortestSpanSeconds = 0.5;
    static constexpr double strikeWindowSeconds = 30.0;
    static constexpr int strikesToGiveUp = 3;

private:
    void timerCallback() override { check(); }
    void stopPlayingEdits();
    void reopen (const juce::String& brokenName);
    void giveUp (const juce::String& brokenName);

    engine::Engine& engine;
    Clock clock;
    const juce::AudioIODevice* lastDevice = nullptr; // identity only, never dereferenced
    double lastCheckTime = 0, lastStreamTime = 0, lastStrikeTime = -1000;
    int strikes = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioOutputWatchdog)
};
} // namespace zell
