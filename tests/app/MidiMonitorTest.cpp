/*
 * Checks the MIDI monitor from the inside out: static functions turn a recorded message into a
 * row's text and light colour, a panel builds its rows from a device list and an opener function,
 * and a window holds that panel. Times are passed in as plain numbers, so the light's timing is
 * tested without waiting. The devices are made up and the opener refuses them, so opened rows are
 * built by hand. Painted results are read back as pixels from an image in memory.
 */
#include "UiTestSupport.h"

#include "app/MidiMonitor.h"

#include "../platform/X11TestDisplay.h"

using zell::MidiMonitorPanel;
using zell::MidiMonitorWindow;

namespace
{
// The expected colours are spelled out here instead of being taken from the monitor, so a changed
// colour there fails these tests.
const juce::Colour rowFill { 0xff2b2f38 };
const juce::Colour secondaryText { 0xff97a0ab };
const juce::Colour lightFailed { 0xffc9534f };
const juce::Colour lightActive { 0xff4caf50 };
const juce::Colour lightIdle { 0xff121317 };

juce::Array<juce::MidiDeviceInfo> twoDevices()
{
    return { juce::MidiDeviceInfo ("Keystation 49", "hw:1,0"), juce::MidiDeviceInfo ("nanoPAD2", "hw:2,0") };
}

/** An opener for devices that are all held elsewhere: records what it was asked and opens nothing. */
struct RefusingOpener
{
    juce::StringArray asked;
    std::vector<juce::MidiInputCallback*> callbacks;

    MidiMonitorPanel::InputOpener get()
    {
        // The lambda keeps a pointer to this object, so the opener has to be declared before the
        // panel that uses it and outlive it.
        return [this] (const juce::MidiDeviceInfo& device, juce::MidiInputCallback& callback)
        {
            asked.add (device.identifier);
            callbacks.push_back (&callback);
            // A null input is how an opener reports failure; the panel keeps the row and leaves
            // its opened flag false.
            return std::unique_ptr<juce::MidiInput>();
        };
    }
};

juce::Image paintPanel (MidiMonitorPanel& panel)
{
    // The image takes the panel's size, so setSize has to come before this call.
    auto image = uitest::blankImage (panel.getWidth(), panel.getHeight());
    juce::Graphics g (image);
    panel.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST (MidiMonitor, MessagesAreCountedAndShownInShortForm)
{
    // One row goes through all the steps, so its count grows and a value left by one message is
    // still there for the next.
    MidiMonitorPanel::InputRow row;
    row.opened = true;
    EXPECT_EQ (MidiMonitorPanel::statusText (row), "msgs 0   -");

    struct Step
    {
        const char* name;
        juce::MidiMessage message;
        const char* text;
        int channel;
    };
    // Status 0x99 is a note on for channel 10, and MIDI reads velocity 0 as a note off, hence "off
    // ch10". Clock and system exclusive messages belong to no channel, which JUCE reports as 0.
    const Step steps[] = {
        { "note on", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), "Note 60 on  ch1", 1 },
        { "note on with velocity 0", juce::MidiMessage (0x99, 36, 0), "Note 36 off ch10", 10 },
        { "note off", juce::MidiMessage::noteOff (16, 64), "Note 64 off ch16", 16 },
        { "controller", juce::MidiMessage::controllerEvent (2, 7, 90), "CC 7 ch2", 2 },
        { "pitch bend keeps the controller number", juce::MidiMessage::pitchWheel (3, 9000), "Pitch ch3", 3 },
        { "program change", juce::MidiMessage::programChange (4, 12), "ch4", 4 },
        { "clock", juce::MidiMessage::midiClock(), "ch0", 0 },
        { "system exclusive", juce::MidiMessage::createSysExMessage ("\x7e\x7f", 2), "ch0", 0 },
    };

    int count = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        MidiMonitorPanel::recordMessage (row, step.message, 1000.0 + count);
        ++count;
        EXPECT_EQ (MidiMonitorPanel::lastMessageText (row), step.text);
        EXPECT_EQ (MidiMonitorPanel::statusText (row), "msgs " + juce::String (count) + "   " + step.text);
        EXPECT_EQ (row.channel.load(), step.channel);
        // The count has already gone up here, so 1 is taken off again: the first message was
        // recorded at 1000 and is checked as 1000 + 1 - 1.
        EXPECT_EQ (row.lastMs.load(), 1000.0 + count - 1);
    }
    EXPECT_EQ (row.data1.load(), 7); // nothing after the controller carried a number
}

TEST (MidiMonitor, LightIsRedForClosedInputsAndGreenFor400MillisecondsAfterAMessage)
{
    MidiMonitorPanel::InputRow closed;
    EXPECT_EQ (MidiMonitorPanel::lightColour (closed, 5000.0), lightFailed);
    EXPECT_EQ (MidiMonitorPanel::statusText (closed), "could not open (in use / driver?)");

    MidiMonitorPanel::InputRow row;
    row.opened = true;
    // At 100 ms on the clock, comparing times alone would take a last time of 0 for a message 100
    // ms ago and light the row.
    EXPECT_EQ (MidiMonitorPanel::lightColour (row, 100.0), lightIdle); // nothing yet, even early on the clock

    MidiMonitorPanel::recordMessage (row, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 10000.0);
    EXPECT_EQ (MidiMonitorPanel::lightColour (row, 10000.0), lightActive);
    // The end of the span is exclusive: 399 ms after the message is still green, 400 ms is dark.
    EXPECT_EQ (MidiMonitorPanel::lightColour (row, 10399.0), lightActive);
    EXPECT_EQ (MidiMonitorPanel::lightColour (row, 10400.0), lightIdle);

    // A clock message lights the row too and restarts the span: 10700 is 700 ms after the note but
    // only 350 ms after the clock.
    MidiMonitorPanel::recordMessage (row, juce::MidiMessage::midiClock(), 10350.0);
    EXPECT_EQ (MidiMonitorPanel::lightColour (row, 10700.0), lightActive);
}

TEST (MidiMonitor, PanelListsEveryDeviceAndIgnoresUnknownSenders)
{
    juce::ScopedJuceInitialiser_GUI gui;
    RefusingOpener opener;
    MidiMonitorPanel panel (twoDevices(), opener.get());

    EXPECT_EQ (opener.asked, juce::StringArray ({ "hw:1,0", "hw:2,0" }));
    ASSERT_EQ (opener.callbacks.size(), 2u);
    // The panel passes itself as the callback, so incoming messages reach
    // handleIncomingMidiMessage with the sending input as the key to the row.
    EXPECT_EQ (opener.callbacks[0], static_cast<juce::MidiInputCallback*> (&panel));
    ASSERT_EQ (panel.getNumRows(), 2);
    EXPECT_EQ (panel.getRow (0).name, "Keystation 49");
    EXPECT_EQ (panel.getRow (1).identifier, "hw:2,0");
    EXPECT_FALSE (panel.getRow (0).opened);
    EXPECT_TRUE (panel.isTimerRunning());
    EXPECT_EQ (panel.getTimerInterval(), 66);

    // Inputs that failed to open hold no input; a message from no input must not land on them.
    panel.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_EQ (panel.getRow (0).count.load(), 0);
    EXPECT_EQ (panel.getRow (1).count.load(), 0);

    // The default constructor asks the system, so the count is compared with JUCE's own list,
    // which differs between machines.
    MidiMonitorPanel systemPanel;
    EXPECT_EQ (systemPanel.getNumRows(), juce::MidiInput::getAvailableDevices().size());
}

TEST (MidiMonitor, PaintsOneRowPerInputWithItsLight)
{
    juce::ScopedJuceInitialiser_GUI gui;
    RefusingOpener opener;
    MidiMonitorPanel panel (twoDevices(), opener.get());
    panel.setSize (580, 380);
    const auto image = paintPanel (panel);

    for (int row = 0; row < 2; ++row)
    {
        SCOPED_TRACE (row);
        // Rows are 36 pixels high and start 42 apart from y = 74, so the second starts at 116. The
        // light's centre is half a row down, at y + 18.
        const int y = 74 + row * 42;
        EXPECT_LE (uitest::rgbDistance (image.getPixelAt (32, y + 18), lightFailed), 2);
        EXPECT_LE (uitest::rgbDistance (image.getPixelAt (44, y + 3), rowFill), 2);
        // Smoothed letters have few pixels of the pure colour, so text is found by counting near
        // matches, with a wider tolerance than the flat fills.
        EXPECT_GT (uitest::countPixelsNear (image, { 336, y, 226, 36 }, secondaryText, 30), 20);
        EXPECT_GT (uitest::countPixelsNear (image, { 48, y, 100, 36 }, juce::Colour (0xffeceef2), 30), 20);
    }
    // A third row would start at 158; no fill there shows that only two were painted.
    EXPECT_EQ (uitest::countPixelsNear (image, { 14, 74 + 2 * 42, 552, 36 }, rowFill, 2), 0);

    // An opened input's light: green while messages arrive, dark after 400 ms of silence.
    MidiMonitorPanel::InputRow live;
    live.opened = true;
    live.name = "Keys";
    MidiMonitorPanel::recordMessage (live, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1000.0);
    // The message came at 1000, so the two paintings are 200 ms and 466 ms after it, on either
    // side of the 400 ms limit.
    for (const auto& [now, colour] : { std::pair { 1200.0, lightActive }, std::pair { 1466.0, lightIdle } })
    {
        auto rowImage = uitest::blankImage (580, 120);
        juce::Graphics g (rowImage);
        MidiMonitorPanel::paintRow (g, live, 74, 580, now);
        EXPECT_LE (uitest::rgbDistance (rowImage.getPixelAt (32, 92), colour), 2);
    }
}

TEST (MidiMonitor, WithoutInputsSaysSo)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // With no devices there is nothing to open, so the opener may be empty.
    MidiMonitorPanel panel ({}, {});
    panel.setSize (580, 380);
    const auto image = paintPanel (panel);

    EXPECT_EQ (panel.getNumRows(), 0);
    // The notice stands at the top of the list area, and the space below it must hold no row fill.
    EXPECT_GT (uitest::countPixelsNear (image, { 14, 66, 200, 22 }, secondaryText, 30), 20);
    EXPECT_EQ (uitest::countPixelsNear (image, { 14, 90, 552, 280 }, rowFill, 2), 0);
}

TEST (MidiMonitor, WindowShowsThePanelAndHandsItsCloseButtonToTheOpener)
{
    UITEST_REQUIRE_DISPLAY();
    // This test puts a real window on the desktop, so the X error handling is set before JUCE
    // starts and the window opens.
    x11test::ignoreXErrorsLikeTheApplication();
    juce::ScopedJuceInitialiser_GUI gui;
    RefusingOpener opener;
    MidiMonitorWindow window (twoDevices(), opener.get());

    EXPECT_EQ (window.getName(), "MIDI monitor");
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isResizable());
    EXPECT_EQ (window.getContentComponent(), &window.getPanel());
    EXPECT_EQ (window.getWidth(), 600);
    EXPECT_EQ (window.getHeight(), 400);
    EXPECT_EQ (window.getPanel().getNumRows(), 2);

    window.closeButtonPressed(); // no opener yet: nothing happens

    int closes = 0;
    // The window only reports the press through onClose; what closing means is up to whoever
    // opened it.
    window.onClose = [&] { ++closes; };
    window.closeButtonPressed();
    EXPECT_EQ (closes, 1);
}
