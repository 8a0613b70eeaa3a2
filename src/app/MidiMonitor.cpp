/*
 * Shows which MIDI inputs deliver messages, by opening each listed device and keeping one row of
 * counters for it. A message travels from the input's thread through handleIncomingMidiMessage,
 * which finds the row by input pointer, to recordMessage, which stores its parts as atomics. A
 * repeating timer repaints the panel, and painting turns those atomics into text and a light
 * colour. The row list must not change while inputs run, because their threads walk it without a
 * lock. The window holds the panel as a member and reports a press of its close button through
 * onClose.
 */
#include "app/MidiMonitor.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"

namespace zell
{
namespace
{
// The two signal colours are the monitor's own; everything else paints in the palette.
const juce::Colour lightFailed{0xffc9534f};
const juce::Colour lightActive{0xff4caf50};

juce::Font plainFont (float height)
{
    return juce::Font (height, juce::Font::plain);
}

std::unique_ptr<juce::MidiInput> openSystemInput (const juce::MidiDeviceInfo& device, juce::MidiInputCallback& callback)
{
    return juce::MidiInput::openDevice (device.identifier, &callback);
}
} // namespace

//==============================================================================
MidiMonitorPanel::MidiMonitorPanel()
    : MidiMonitorPanel (juce::MidiInput::getAvailableDevices(), openSystemInput)
{
}

MidiMonitorPanel::MidiMonitorPanel (const juce::Array<juce::MidiDeviceInfo>& devices, const InputOpener& opener)
{
    for (const auto& device : devices)
    {
        auto* row = rows.add (new InputRow());
        row->name = device.name;
        row->identifier = device.identifier;

        // A device that fails to open keeps its row, so the panel can show the failure.
        row->input = zell::askSlot (opener, std::unique_ptr<juce::MidiInput>(), device, *this);

        row->opened = row->input != nullptr;
    }

    // Inputs start only once the list is complete: their threads search it for the sending input.
    for (auto* row : rows)
        if (row->input != nullptr)
            row->input->start();

    startTimer (timerIntervalMs);
}

MidiMonitorPanel::~MidiMonitorPanel()
{
    // The shutdown order matters: the inputs are stopped before the rows go, because a callback
    // still running would search rows and write into one.
    stopTimer();

    for (auto* row : rows)
        if (row->input != nullptr)
            row->input->stop();

    rows.clear();
}

void MidiMonitorPanel::timerCallback()
{
    // Repainting without a new message is what lets a light go out once its hold time has passed.
    repaint();
}

void MidiMonitorPanel::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    // Rows that failed to open hold a null input, so a null source would otherwise match the first
    // of them.
    if (source == nullptr)
        return;

    for (auto* row : rows)
    {
        if (row->input.get() == source)
        {
            recordMessage (*row, message, juce::Time::getMillisecondCounterHiRes());
            return;
        }
    }
}

void MidiMonitorPanel::recordMessage (InputRow& row, const juce::MidiMessage& message, double nowMs) noexcept
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();
    // Absent bytes read as 0, so a short or empty message is not read past its data.
    const int status = size > 0 ? data[0] : 0;
    const int firstData = size > 1 ? data[1] : 0;
    const int secondData = size > 2 ? data[2] : 0;

    row.count.fetch_add (1);
    row.lastMs.store (nowMs);
    // The low four bits hold the channel counted from 0: status 0x92 gives channel 3, while a
    // system message such as 0xf8 gives 0.
    row.channel.store (status < 0xf0 ? (status & 0x0f) + 1 : 0);

    const int type = status & 0xf0;
    int kind = otherMessage;

    // A note-on with velocity 0 counts as a note off, as MIDI defines it: 0x90 60 0 falls through
    // to the next test.
    if (type == 0x90 && secondData > 0)
        kind = noteOn;
    else if (type == 0x80 || type == 0x90)
        kind = noteOff;
    else if (type == 0xb0)
        kind = controller;
    else if (type == 0xe0)
        kind = pitchBend;

    // Other kinds leave data1 alone, since their text doesn't show it.
    if (kind == noteOn || kind == noteOff || kind == controller)
        row.data1.store (firstData);

    row.kind.store (kind);
}

juce::String MidiMonitorPanel::lastMessageText (const InputRow& row)
{
    const auto data1 = juce::String (row.data1.load());
    const auto channel = juce::String (row.channel.load());

    switch (row.kind.load())
    {
    case noteOn:
        return "Note " + data1 + " on  ch" + channel;
    case noteOff:
        return "Note " + data1 + " off ch" + channel;
    case controller:
        return "CC " + data1 + " ch" + channel;
    case pitchBend:
        return "Pitch ch" + channel;
    case otherMessage:
        return "ch" + channel;
    default:
        return "-";
    }
}

juce::String MidiMonitorPanel::statusText (const InputRow& row)
{
    if (!row.opened)
        return "could not open (in use / driver?)";

    return "msgs " + juce::String (row.count.load()) + "   " + lastMessageText (row);
}

juce::Colour MidiMonitorPanel::lightColour (const InputRow& row, double nowMs)
{
    if (!row.opened)
        return lightFailed;

    // The count test keeps an unused row unlit even while the clock itself is still below 400 and
    // lastMs is 0. After a message at 1000 ms the light is green at 1399 and back to the outline
    // colour at 1400.
    if (row.count.load() > 0 && nowMs - row.lastMs.load() < lightHoldMs)
        return lightActive;

    return palette::outline;
}

void MidiMonitorPanel::paintRow (juce::Graphics& g, const InputRow& row, int y, int width, double nowMs)
{
    g.setColour (palette::panel);
    g.fillRoundedRectangle (14.0f, (float)y, (float)(width - 28), 36.0f, 5.0f);

    g.setColour (lightColour (row, nowMs));
    g.fillEllipse (26.0f, (float)(y + 12), 12.0f, 12.0f);

    g.setColour (palette::text);
    g.setFont (plainFont (13.5f));
    g.drawText (row.name, 48, y, width - 278, 36, juce::Justification::centredLeft, true);

    g.setColour (palette::secondaryText);
    g.setFont (plainFont (12.0f));
    g.drawText (statusText (row), width - 244, y, 226, 36, juce::Justification::centredRight, true);
}

void MidiMonitorPanel::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int textWidth = width - 28;

    g.fillAll (palette::window);

    g.setColour (palette::text);
    g.setFont (plainFont (16.0f));
    g.drawText ("MIDI input monitor", 14, 10, textWidth, 24, juce::Justification::centredLeft, true);

    g.setColour (palette::secondaryText);
    g.setFont (plainFont (12.5f));
    g.drawText ("Play each controller - a row turns GREEN when this monitor receives its MIDI.", 14, 32, textWidth, 18,
                juce::Justification::centredLeft, true);
    g.drawText ("Red / 'could not open' usually means Zellbox's engine already owns that port (normal) - what matters "
                "is whether you hear the instrument.",
                14, 48, textWidth, 18, juce::Justification::centredLeft, true);

    // One clock reading serves all the rows. Row i starts at 74 + 42 * i, so the third is at 158.
    const double now = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < rows.size(); ++i)
        paintRow (g, *rows.getUnchecked (i), firstRowY + i * rowStep, width, now);

    if (rows.isEmpty())
    {
        g.setColour (palette::secondaryText);
        g.setFont (plainFont (13.5f));
        g.drawText ("No MIDI input devices found.", 14, 66, textWidth, 22, juce::Justification::centredLeft, true);
    }
}

//==============================================================================
MidiMonitorWindow::MidiMonitorWindow()
    : juce::DocumentWindow ("MIDI monitor", palette::window, juce::DocumentWindow::allButtons, true)
{
    showPanel();
}

MidiMonitorWindow::MidiMonitorWindow (const juce::Array<juce::MidiDeviceInfo>& devices,
                                      const MidiMonitorPanel::InputOpener& opener)
    : juce::DocumentWindow ("MIDI monitor", palette::window, juce::DocumentWindow::allButtons, true)
    , panel (devices, opener)
{
    showPanel();
}

MidiMonitorWindow::~MidiMonitorWindow()
{
    // The panel is a member and goes before the window's base; let go of it first.
    clearContentComponent();
}

void MidiMonitorWindow::showPanel()
{
    panel.setSize (580, 380);
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    // The window only borrows the panel, and false keeps the panel's size from setting the
    // window's.
    setContentNonOwned (&panel, false);
    centreWithSize (600, 400);
    setVisible (true);
}

void MidiMonitorWindow::closeButtonPressed()
{
    // The opener may delete this window inside the call, so nothing of it may be used afterwards.
    zell::callSlot (onClose);
}
} // namespace zell
