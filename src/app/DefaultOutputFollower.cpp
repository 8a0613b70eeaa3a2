/*
 * Moves playback to the system's default output when that changes, provided the user's setting and
 * the device type allow it. Device manager changes trigger a follow step at once, while a timer
 * watches the default's name and grants a limited number of attempts for each new one. Both paths
 * share the busy flag, which keeps them from nesting, and end by logging the state if it differs
 * from the last line.
 */
#include "app/DefaultOutputFollower.h"

#include "app/AudioDeviceLog.h"
#include "app/Settings.h"
#include "app/Toast.h"
#include "platform/AudioDriverNames.h"
#include "platform/DefaultOutputName.h"

namespace zell
{
namespace
{
juce::String openOutputName (juce::AudioDeviceManager& deviceManager)
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr ? device->getName() : juce::String();
}
} // namespace

// When the system names a default that this type does not list, the result is empty rather than
// another device. The type's own default index is used only when the system gives no name.
juce::String defaultOutputNameFor (juce::AudioIODeviceType& type)
{
    const auto names = type.getDeviceNames (false);

    if (const auto systemDefault = windowsDefaultOutputName(); systemDefault.isNotEmpty())
        return names.contains (systemDefault) ? systemDefault : juce::String();

    const auto index = type.getDefaultDeviceIndex (false);
    // Also covers an empty list or a negative index.
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}

bool isFollowingDefaultOutput (juce::AudioDeviceManager& deviceManager)
{
    return settings::getBool ("followDefaultOutput", false) &&
           deviceManager.getCurrentAudioDeviceType() == platform::audioDriverNames().defaultFollowingType;
}

// Returns true only when the output was really switched, so callers can use it to decide on a
// toast. With no device open it does nothing unless forced, so a change message alone does not
// reopen a closed output.
bool followDefaultOutput (juce::AudioDeviceManager& deviceManager, bool force)
{
    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr || !isFollowingDefaultOutput (deviceManager))
        return false;

    const auto target = defaultOutputNameFor (*type);

    if (target.isEmpty())
        return false;

    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        // Already being there counts as no move. This also ends the cycle when a switch causes a
        // further change message.
        if (device->getName() == target)
            return false;
    }
    else if (!force)
    {
        return false;
    }

    // Starting from the current setup changes the output name and keeps the input, sample rate and
    // buffer size.
    auto setup = deviceManager.getAudioDeviceSetup();
    const auto old = setup.outputDeviceName;
    setup.outputDeviceName = target;
    const auto error = deviceManager.setAudioDeviceSetup (setup, true);

    writeAudioDeviceLog ("Follow: output " + old + " -> " + target +
                         (error.isNotEmpty() ? " FAILED: " + error : juce::String()));
    return error.isEmpty();
}

//======================================================================================================================
DefaultOutputFollower::DefaultOutputFollower (juce::AudioDeviceManager& manager)
    : deviceManager (manager)
    , lastDefault (windowsDefaultOutputName())
{
    // No toast at start-up: the user has not seen another output yet.
    busy = true;
    followDefaultOutput (deviceManager, false);
    busy = false;
    logState();

    // Listening and polling start only after the first follow step is done.
    deviceManager.addChangeListener (this);
    startTimer (intervalMs);
}

DefaultOutputFollower::~DefaultOutputFollower()
{
    stopTimer();
    deviceManager.removeChangeListener (this);
}

void DefaultOutputFollower::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The change a follow step sends itself arrives here while busy.
    if (busy)
        return;

    busy = true;

    if (followDefaultOutput (deviceManager, false))
        announceMove();

    logState();
    busy = false;
}

void DefaultOutputFollower::timerCallback()
{
    if (busy)
        return;

    // An empty name is ignored below, so a default that vanishes briefly and returns unchanged
    // does not start new attempts.
    const auto systemDefault = windowsDefaultOutputName();

    if (systemDefault.isEmpty())
        return;

    if (systemDefault != lastDefault)
    {
        lastDefault = systemDefault;
        // A new default may be announced before its device can be opened, so several timer ticks
        // may try it.
        retries = triesPerDefault;
    }

    if (retries <= 0)
        return;

    // Counted before the attempt, so a device that keeps failing is given up until the default
    // changes again.
    --retries;
    const auto wasBusy = busy;
    busy = true;

    if (openOutputName (deviceManager) == systemDefault)
    {
        // The output is already open on the default, so the remaining attempts are dropped without
        // a toast.
        retries = 0;
    }
    else if (followDefaultOutput (deviceManager, true))
    {
        retries = 0;
        announceMove();
    }

    logState();
    busy = wasBusy;
}

void DefaultOutputFollower::announceMove()
{
    const auto* device = deviceManager.getCurrentAudioDevice();
    Toast::showOnHost ("Playback moved to " +
                           (device != nullptr ? device->getName() : juce::String ("the new default")) +
                           " - the system changed its default output. To keep your own choice, untick Follow in "
                           "Audio & input settings.",
                       7000);
}

juce::String DefaultOutputFollower::stateLine() const
{
    const auto* device = deviceManager.getCurrentAudioDevice();
    return deviceManager.getCurrentAudioDeviceType() + " | output " +
           (device != nullptr ? device->getName() : juce::String ("(none open)")) + " | system default " + lastDefault;
}

// Runs after each follow step, so comparing with the last line keeps repeated attempts from
// filling the log.
void DefaultOutputFollower::logState()
{
    const auto line = stateLine();

    if (line == lastLogged)
        return;

    lastLogged = line;
    writeAudioDeviceLog (line);
}
} // namespace zell
