#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace zell
{
/** The panel of the MIDI monitor: it opens every MIDI input of the system by itself and shows one row per input,
    with a light that is green for 400 ms after each message, the message count and the last message.

    The input list is taken once, at construction; inputs that another part of the program (or another program)
    holds cannot be opened a second time and show red, which is the normal case for the engine's own inputs.
    Messages arrive on the MIDI input threads, which only store atomics; the 66 ms repaint reads them on the message
    thread. Build and destroy it on the message thread.
*/
class MidiMonitorPanel : public juce::Component, public juce::MidiInputCallback, public juce::Timer
{
public:
    /** What the last message of an input was. */
    enum MessageKind
    {
        nothingYet = 0,
        noteOn = 1,
        noteOff = 2,
        controller = 3,
        pitchBend = 4,
        otherMessage = 5
    };

    /** One MIDI input and what has arrived from it. */
    struct InputRow
    {
        juce::String name;
        juce::String identifier;
        std::unique_ptr<juce::MidiInput> input; ///< empty when opening failed
        bool opened = false;
        std::atomic<int> count { 0 };
        std::atomic<double> lastMs { 0.0 }; ///< juce::Time::getMillisecondCounterHiRes() at the last message
        std::atomic<int> kind { nothingYet };
        std::atomic<int> data1 { 0 };   ///< note or controller number of the last note or controller message
        std::atomic<int> channel { 0 }; ///< 1..16 for channel messages, 0 for system messages
    };

    /** Opens an input for the panel; returns none when the device cannot be opened. */
    using InputOpener =
        std::function<std::unique_ptr<juce::MidiInput> (const juce::MidiDeviceInfo&, juce::MidiInputCallback&)>;

    /** Opens every MIDI input the system lists. */
    MidiMonitorPanel();

    /** Shows the given devices, opening each through opener. */
    MidiMonitorPanel (const juce::Array<juce::MidiDeviceInfo>& devices, const InputOpener& opener);

    ~MidiMonitorPanel() override;

    int getNumRows() const noexcept { return rows.size(); }
    const InputRow& getRow (int index) const { return *rows.getUnchecked (index); }

    void paint (juce::Graphics& g) override;
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void timerCallback() override;

    /** Counts a message into a row as arriving at nowMs (a high-resolution millisecond counter). */
    static void recordMessage (InputRow& row, const juce::MidiMessage& message, double nowMs) noexcept;

    /** The short form of a row's last message: "-", "Note 60 on  ch1", "CC 7 ch2", "Pitch ch3", "ch0"... */
    static juce::String lastMessageText (const InputRow& row);

    /** The right-hand text of a row. */
    static juce::String statusText (const InputRow& row);

    /** The colour of a row's light at nowMs. */
    static juce::Colour lightColour (const InputRow& row, double nowMs);

    /** Paints one row at y across a panel width wide. */
    static void paintRow (juce::Graphics& g, const InputRow& row, int y, int width, double nowMs);

    static constexpr int timerIntervalMs = 66;
    static constexpr double lightHoldMs = 400.0;
    static constexpr int firstRowY = 74;
    static constexpr int rowStep = 42;

private:
    juce::OwnedArray<InputRow> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMonitorPanel)
};

//==============================================================================
/** The "MIDI monitor" window: a resizable document window with the native title bar, centred at 600 x 400, that
    shows a MidiMonitorPanel. Its opener sets onClose and deletes the window there, which closes the inputs.
    Message thread.
*/
class MidiMonitorWindow : public juce::DocumentWindow
{
public:
    /** Builds and shows the window. */
    MidiMonitorWindow();

    /** Builds and shows the window around a panel of the given devices (tests, and callers that filter inputs). */
    MidiMonitorWindow (const juce::Array<juce::MidiDeviceInfo>& devices, const MidiMonitorPanel::InputOpener& opener);

    ~MidiMonitorWindow() override;

    /** Called when the close button is pressed; empty until the opener sets it. */
    std::function<void()> onClose;

    void closeButtonPressed() override;

    MidiMonitorPanel& getPanel() noexcept { return panel; }

private:
    void showPanel();

    MidiMonitorPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMonitorWindow)
};
} // namespace zell
