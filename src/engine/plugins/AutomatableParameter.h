#pragma once

#include "engine/RealtimeSnapshot.h"
#include "engine/plugins/AutomationCurve.h"

#include <atomic>

namespace engine
{
class Plugin;

/** One automatable value of a plugin, backed by a property of the plugin's tree. The parameter listens to that
    property, so an undo, a load or a preset restore updates the value it reports. Owned by its plugin; message
    thread only except where marked. */
class AutomatableParameter : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AutomatableParameter>;

    /** backing: the plugin's CachedValue for the property, or null to make one bound to backingProperty. */
    AutomatableParameter (Plugin& owner, const juce::String& paramID, const juce::String& paramName,
                          juce::NormalisableRange<float> valueRange, float defaultValue,
                          juce::CachedValue<float>* backing, const juce::Identifier& backingProperty);
    ~AutomatableParameter() override;

    Plugin& plugin;
    const juce::String paramID, paramName;
    const juce::NormalisableRange<float> valueRange;

    float getDefaultValue() const { return defaultValue; }

    /** The value now, automation included. Any thread. */
    float getCurrentValue() const noexcept { return currentValue.load (std::memory_order_relaxed); }

    /** Clamps and stores the value through the plugin's undo manager. */
    void setParameter (float value, juce::NotificationType);

    /** One drag of a control is one undo step: begin opens a transaction named after the parameter. */
    void parameterChangeGestureBegin();
    void parameterChangeGestureEnd();
    bool isGestureActive() const noexcept { return gestureActive; }

    std::function<juce::String (float)> valueToStringFunction;
    std::function<float (const juce::String&)> stringToValueFunction;
    juce::String valueToString (float) const;
    float stringToValue (const juce::String&) const;

    AutomationCurve& getCurve() { return curve; }
    const AutomationCurve& getCurve() const { return curve; }
    bool isAutomationActive() const { return curve.exists(); }
    bool hasAutomationPoints() const { return curve.getNumPoints() > 0; }
    float getValueAt (double time) const { return curve.getValueAt (time); }

    /** [audio] Writes the curve's value at an edit time into the current value. Does nothing when the curve has no
        points or while a recording holds the parameter. */
    void applyAutomation (double editTime) noexcept;

    /** [audio] With reading off: a parameter the curve was driving goes back to its stored value, so a block that
        read the curve while reading was being turned off leaves nothing of it behind. */
    void leaveAutomation() noexcept;

    /** [any] Whether the last applyAutomation took its value from the curve. */
    bool isAutomationPlaying() const noexcept { return automationPlaying.load (std::memory_order_relaxed); }

    /** [any] While set, the control's own value wins over the curve (a recording pass holds it). */
    void setRecordingOverride (bool shouldOverride) noexcept;
    bool isRecordingOverride() const noexcept { return recordingOverride.load(); }

    /** Puts the stored value back as the current value, after reading stops or the curve goes. */
    void restoreStoredValue();

    /** The property the value is stored in. */
    const juce::Identifier& getBackingProperty() const noexcept { return backingProperty; }

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void parameterChanged (AutomatableParameter&, float) {}
        virtual void curveHasChanged() {}
        virtual void gestureBegin() {}
        virtual void gestureEnd() {}
    };

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** Called by the plugin when the backing property or the curve changed in the tree. */
    void backingPropertyChanged();
    void curveChanged();

private:
    juce::CachedValue<float>* backing = nullptr;
    std::unique_ptr<juce::CachedValue<float>> ownBacking;
    const juce::Identifier backingProperty;
    const float defaultValue;
    std::atomic<float> currentValue{0.0f};
    std::atomic<float> storedValue{0.0f}; // the backing property's value, for the audio thread
    AutomationCurve curve;
    juce::ListenerList<Listener> listeners;
    bool gestureActive = false;

    // The curve's points as the audio thread reads them, republished on every change.
    RealtimeSnapshot<std::vector<AutomationPoint>> curveSnapshot;
    std::atomic<bool> recordingOverride{false}, automationPlaying{false};

    float readBacking() const;
    void publishCurve();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomatableParameter)
};

} // namespace engine
