#pragma once

#include "engine/model/Track.h"
#include "engine/plugins/AutomatableParameter.h"

#include <juce_events/juce_events.h>

namespace engine
{
class Edit;

/** An edit's automation reading and writing switches, and the recording of parameter moves into curves.

    With writing on and the transport playing, the mode of the parameter's track (or of the master chain, for the
    master plugins and the master fader) decides what is recorded: touch
    records from a gesture's begin to its end, latch from the first gesture until stop, write every parameter of the
    track that is automated or gets moved, from play start until stop. Values are sampled every 20 ms on the message
    thread (and on every change), held away from the curve's playback while recorded, and committed, simplified at
    0.03 s, as one undo step "Record automation": at the gesture's end (touch) or at stop (latch, write).

    Reading off keeps the curves but leaves the parameters at their own values. The switches live in TRANSPORT
    (automationRead, automationWrite; both on by default), written without undo. Message thread only, except
    isReadingAutomationForAudioThread. Owned by its Edit.
*/
class AutomationRecordManager : public juce::ChangeBroadcaster, private juce::Timer
{
public:
    explicit AutomationRecordManager (Edit&);
    ~AutomationRecordManager() override;

    Edit& edit;

    bool isReadingAutomation() const noexcept { return reading.load(); }
    bool isWritingAutomation() const noexcept { return writing; }

    /** Each sends a change message only when the value changes. */
    void setReadingAutomation (bool);
    void setWritingAutomation (bool);

    /** [any] The reading switch as the playback graph reads it. */
    const std::atomic<bool>& getReadingFlag() const noexcept { return reading; }

    /** True while a pass records this parameter. */
    bool isRecording (const AutomatableParameter&) const;

    //==================================================================================================================
    // Called by the parameters and the transport.
    void gestureBegan (AutomatableParameter&);
    void gestureEnded (AutomatableParameter&);
    void parameterValueChanged (AutomatableParameter&, float value);
    void transportStarted (double startSeconds);
    void transportStopped (double stopSeconds);

    /** Commits every pass now, as at stop. */
    void commitAll();

    static constexpr double sampleIntervalSeconds = 0.02, simplifyTimeTolerance = 0.03;

private:
    struct Pass
    {
        AutomatableParameter::Ptr param;
        AutomationMode mode = AutomationMode::read;
        std::vector<std::vector<AutomationPoint>> segments; // a jump back (loop wrap) starts a new one
        bool touching = false;                              // a gesture is held
        bool moved = false;                                 // the control moved during the pass
    };

    juce::ValueTree state;
    juce::CachedValue<bool> readValue, writeValue;
    std::atomic<bool> reading{true};
    bool writing = true;
    std::vector<std::unique_ptr<Pass>> passes;

    Pass* findPass (const AutomatableParameter&) const;
    Pass& startPass (AutomatableParameter&, AutomationMode);
    AutomationMode getModeFor (const AutomatableParameter&) const;

    /** Every plugin of every track's chain and of the master chain (the master fader included), with the mode
        that records its automation. */
    void forEachChain (const std::function<void (Plugin&, AutomationMode)>&) const;
    bool isTransportPlaying() const;
    double getTransportPosition() const;
    void addSample (Pass&, double time, float value);
    void commit (Pass&);
    void finishPass (const AutomatableParameter&);
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationRecordManager)
};

} // namespace engine
