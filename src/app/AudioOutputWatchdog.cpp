/*
 * Detects an audio output whose stream time runs faster than real time and tries to bring it back.
 * A timer calls for regular checks, each comparing the stream's progress with the clock since the
 * last measurement. A ratio above the limit stops playback and counts as a strike; early strikes
 * reopen the device, and the last one closes it. Each outcome is logged and shown to the user.
 */
#include "app/AudioOutputWatchdog.h"

#include "app/AudioDeviceLog.h"
#include "app/DefaultOutputFollower.h"
#include "app/Toast.h"
#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

namespace zell
{
AudioOutputWatchdog::AudioOutputWatchdog (engine::Engine& e, Clock c)
    : engine (e)
    , clock (c ? std::move (c) : Clock ([] { return juce::Time::getMillisecondCounterHiRes() * 0.001; }))
{
    startTimer (intervalMs);
}

AudioOutputWatchdog::~AudioOutputWatchdog()
{
    stopTimer();
}

void AudioOutputWatchdog::check()
{
    auto& devices = engine.getDeviceManager();
    auto* device = devices.deviceManager.getCurrentAudioDevice();
    const auto now = clock();
    const auto stream = devices.getStreamTimeSeconds();

    // A new, stopped or restarted stream only gives the values the next check measures from.
    if (device == nullptr || !device->isPlaying() || device != lastDevice || stream < lastStreamTime)
    {
        lastDevice = device;
        lastCheckTime = now;
        lastStreamTime = stream;
        return;
    }

    const auto span = now - lastCheckTime;

    // Too short a span would give a wild ratio. The stored times stay untouched, so the span goes
    // on growing until a later check can use it.
    if (span < shortestSpanSeconds)
        return;

    // A healthy stream gives about 1; one that advances 30 s during 2 s of real time gives 15.
    const auto ratio = (stream - lastStreamTime) / span;
    lastCheckTime = now;
    lastStreamTime = stream;

    if (ratio <= brokenRatio)
        return;

    const auto name = device->getName();
    stopPlayingEdits();

    const auto t = clock();
    // Only failures close together add up: one that comes strikeWindowSeconds or more after the
    // last starts again at 1.
    strikes = t - lastStrikeTime < strikeWindowSeconds ? strikes + 1 : 1;
    lastStrikeTime = t;

    writeAudioDeviceLog ("Watchdog: output " + name + " ran " + juce::String (ratio, 1) +
                         "x faster than real time - its stream is broken (try " + juce::String (strikes) + ")");

    if (strikes < strikesToGiveUp)
        reopen (name);
    else
        giveUp (name);
}

void AudioOutputWatchdog::stopPlayingEdits()
{
    for (auto* edit : engine.getActiveEdits())
        if (edit->getTransport().isPlaying())
            edit->getTransport().stop (false, false);
}

void AudioOutputWatchdog::reopen (const juce::String& brokenName)
{
    auto& devices = engine.getDeviceManager().deviceManager;
    // Read before the device is closed, so that it can be reopened with the same settings.
    auto setup = devices.getAudioDeviceSetup();

    // When the output follows the system default, the default may have changed since, so its
    // present name replaces the broken one. With no name found, the old one is tried again.
    if (isFollowingDefaultOutput (devices))
        if (auto* type = devices.getCurrentDeviceTypeObject())
            if (const auto target = defaultOutputNameFor (*type); target.isNotEmpty())
                setup.outputDeviceName = target;

    devices.closeAudioDevice();
    const auto error = devices.setAudioDeviceSetup (setup, true);
    // Forces the next check to take new starting values, even if the new device object has the old
    // one's address.
    lastDevice = nullptr;

    auto* reopened = devices.getCurrentAudioDevice();
    const auto newName = reopened != nullptr ? reopened->getName() : juce::String();
    writeAudioDeviceLog ("Watchdog: reopened " + newName +
                         (error.isNotEmpty() ? " - error: " + error : juce::String()));

    if (error.isNotEmpty() || reopened == nullptr)
        Toast::showOnHost ("Zellbox lost its sound output (" + brokenName +
                               ") and couldn't reopen it. Choose an output in Settings > Audio & input.",
                           10000);
    else
        Toast::showOnHost ("The sound output stopped working, so playback was stopped and Zellbox reconnected to " +
                               newName + ". Press Play to carry on.",
                           9000);
}

void AudioOutputWatchdog::giveUp (const juce::String& brokenName)
{
    // With no device open, check() only stores values, so no further strike comes until an output
    // is playing again.
    engine.getDeviceManager().deviceManager.closeAudioDevice();
    lastDevice = nullptr;
    writeAudioDeviceLog ("Watchdog: gave up and closed the output");
    Toast::showOnHost ("Zellbox lost its sound output (" + brokenName +
                           ") and couldn't get it back. Choose an output in Settings > Audio & input.",
                       10000);
}
} // namespace zell
