#include "tracks/TransportBar.h"

#include "app/Toast.h"
#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/Edit.h"
#include "engine/playback/AutomationRecordManager.h"
#include "engine/playback/TransportControl.h"
#include "riffmill/band/ControllerValues.h"

TransportBar::TransportBar (engine::Engine& engineToUse)
    : engine (engineToUse)
{
}

TransportBar::~TransportBar() = default;

void TransportBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2c3442));
}

void TransportBar::setEdit (engine::Edit* newEdit)
{
    edit = newEdit;

    if (edit != nullptr)
        readButton.setToggleState (edit->getAutomationRecordManager().isReadingAutomation(),
                                   juce::dontSendNotification);

    updateAutomationTooltip();
}

void TransportBar::togglePlayback()
{
    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();

    if (transport.isRecording())
    {
        if (onStop)
            onStop();

        return;
    }

    if (transport.isPlaying())
    {
        transport.stop (false, false);
        return;
    }

    if (engine.getDeviceManager().getCurrentDevice() == nullptr)
    {
        zell::Toast::showOnHost ("No audio output device", 2200);
        return;
    }

    if (transport.isLooping() && transport.getLoopRange().getLength() < 0.05)
    {
        transport.setLooping (false);
        loopButton.setToggleState (false, juce::dontSendNotification);

        if (onLoopChanged)
            onLoopChanged (false);
    }

    transport.play();
}

void TransportBar::toggleLoop()
{
    const auto on = !loopButton.getToggleState();
    loopButton.setToggleState (on, juce::dontSendNotification);

    if (on)
        switchPunchOff();

    if (onLoopChanged)
        onLoopChanged (on);
}

void TransportBar::switchPunchOff()
{
    if (!punchButton.getToggleState())
        return;

    punchButton.setToggleState (false, juce::dontSendNotification);

    if (onPunchChanged)
        onPunchChanged (false);
}

void TransportBar::rewindToStart()
{
    if (edit != nullptr)
    {
        edit->getTransport().setPosition (0.0);
        controllerValuesAt (*edit, 0.0);
    }

    if (onRewound)
        onRewound();
}

void TransportBar::setSnapButtonState (bool on)
{
    snapButton.setToggleState (on, juce::dontSendNotification);
}

void TransportBar::setAutomationButtonState (bool on)
{
    automationButton.setToggleState (on, juce::dontSendNotification);
    updateAutomationTooltip();
}

void TransportBar::updateAutomationTooltip()
{
    // The tooltip's wording comes with the bar's menus; until then the toggle keeps the one it has.
}
