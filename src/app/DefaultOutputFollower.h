#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace zell
{
/** The device of this type that corresponds to the system's default output (windowsDefaultOutputName()): that name
    when the type lists it, "" when it does not; without a system default, the type's own default output device. */
juce::String defaultOutputNameFor (juce::AudioIODeviceType& type);

/** Whether "followDefaultOutput" is on and the current type is the one whose devices follow the system's default
    (the driver table's defaultFollowingType). Message thread. */
bool isFollowingDefaultOutput (juce::AudioDeviceManager& deviceManager);

/** One step of following the system's default output, when isFollowingDefaultOutput: moves the output to the
    default device and logs the move. With no device open it opens one only when force is true. Returns true when it
    moved the output. Message thread. */
bool followDefaultOutput (juce::AudioDeviceManager& deviceManager, bool force);

/** Keeps the output on the system's default device while the user asks for that: one step at construction (no
    toast), one on every change of the device manager, and every 2000 ms one when the system's default changed,
    tried at most five times per new default. Each step writes the state line to the audio device log when it
    changed. Message thread. */
class DefaultOutputFollower : private juce::ChangeListener, private juce::Timer
{
public:
    explicit DefaultOutputFollower (juce::AudioDeviceManager& deviceManager);
    ~DefaultOutputFollower() override;

    /** The state line: type name, open output (or "(none open)") and the system's default as last seen. */
    juce::String stateLine() const;

    /** What the 2000 ms timer does; public so a test can step it. */
    void timerCallback() override;

    static constexpr int intervalMs = 2000;
    static constexpr int triesPerDefault = 5;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void announceMove();
    void logState();

    juce::AudioDeviceManager& deviceManager;
    bool busy = false;
    juce::String lastDefault, lastLogged;
    int retries = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultOutputFollower)
};
} // namespace zell
