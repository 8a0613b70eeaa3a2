/*
 * Keeps one plugin value in three places: the tree property behind the backing CachedValue, an
 * atomic stored copy of it, and the atomic current value that readers see. Message thread edits
 * write all three, while the audio thread overwrites just the current value from a published copy
 * of the curve, and falls back to the stored copy when automation is left. Tree changes come back
 * through the two change callbacks at the end, which refresh the copies and tell the listeners.
 */
#include "AutomatableParameter.h"

#include "engine/EngineAssert.h"
#include "engine/model/Edit.h"
#include "engine/playback/AutomationRecordManager.h"
#include "engine/plugins/Plugin.h"
#include "platform/CallSlot.h"

namespace engine
{

AutomatableParameter::AutomatableParameter (Plugin& owner, const juce::String& id, const juce::String& name,
                                            juce::NormalisableRange<float> range, float defaultVal,
                                            juce::CachedValue<float>* backingValue, const juce::Identifier& property)
    : plugin (owner)
    , paramID (id)
    , paramName (name)
    , valueRange (range)
    , backing (backingValue)
    , backingProperty (property)
    , defaultValue (juce::jlimit (range.start, range.end, defaultVal))
    , curve (owner.state, id, range, [this] { return getCurrentValue(); })
{
    // From here on backing is non-null whichever side owns the CachedValue, so the other methods
    // use it unchecked.
    if (backing == nullptr)
    {
        ownBacking = std::make_unique<juce::CachedValue<float>>();
        ownBacking->referTo (plugin.state, backingProperty, plugin.getUndoManager(), defaultValue);
        backing = ownBacking.get();
    }

    storedValue = readBacking();
    currentValue = storedValue.load();
    publishCurve();
}

AutomatableParameter::~AutomatableParameter() = default;

void AutomatableParameter::publishCurve()
{
    // The audio thread gets an immutable copy, so later tree edits can't alter points it is
    // reading. An empty curve is published as null.
    auto points = curve.getPoints();
    curveSnapshot.publish (points.empty() ? nullptr
                                          : std::make_shared<const std::vector<AutomationPoint>> (std::move (points)));
}

void AutomatableParameter::applyAutomation (double editTime) noexcept
{
    const auto* points = curveSnapshot.getForAudioThread();

    // This path leaves the current value alone: under an override it must keep what setParameter
    // wrote.
    if (points == nullptr || points->empty() || recordingOverride.load (std::memory_order_relaxed))
    {
        automationPlaying.store (false, std::memory_order_relaxed);
        return;
    }

    currentValue.store (AutomationCurve::valueAt (points->data(), points->size(), editTime), std::memory_order_relaxed);
    automationPlaying.store (true, std::memory_order_relaxed);
}

void AutomatableParameter::leaveAutomation() noexcept
{
    // The exchange makes the fallback happen once per departure from the curve. Later calls find
    // the flag already false and leave the current value alone.
    if (automationPlaying.exchange (false, std::memory_order_relaxed))
        currentValue.store (storedValue.load (std::memory_order_relaxed), std::memory_order_relaxed);
}

void AutomatableParameter::setRecordingOverride (bool shouldOverride) noexcept
{
    recordingOverride.store (shouldOverride);
}

void AutomatableParameter::restoreStoredValue()
{
    // Reads the tree property again instead of relying on the stored copy, so both atomics end up
    // equal to it.
    automationPlaying = false;
    storedValue = readBacking();
    currentValue = storedValue.load();
}

float AutomatableParameter::readBacking() const
{
    // The finite test has to come first because NaN passes through jlimit unchanged. A non-finite
    // property reads as the default, and an out-of-range one as the nearest legal value.
    const auto v = backing->get();
    return std::isfinite (v) ? valueRange.snapToLegalValue (juce::jlimit (valueRange.start, valueRange.end, v))
                             : defaultValue;
}

void AutomatableParameter::setParameter (float value, juce::NotificationType notification)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    if (!std::isfinite (value))
        return;

    value = valueRange.snapToLegalValue (juce::jlimit (valueRange.start, valueRange.end, value));
    backing->setValue (value, plugin.getUndoManager());
    storedValue = value;
    currentValue = value;
    plugin.edit.getAutomationRecordManager().parameterValueChanged (*this, value);

    // The notification type silences these listeners only; the record manager above has been told
    // either way.
    if (notification != juce::dontSendNotification)
        listeners.call ([this, value] (Listener& l) { l.parameterChanged (*this, value); });
}

void AutomatableParameter::parameterChangeGestureBegin()
{
    // Starting a transaction here keeps earlier edits out of the drag's undo step, and the one
    // started at gesture end keeps later edits out.
    if (auto* um = plugin.getUndoManager())
        um->beginNewTransaction (paramName);

    gestureActive = true;
    plugin.edit.getAutomationRecordManager().gestureBegan (*this);
    listeners.call ([] (Listener& l) { l.gestureBegin(); });
}

void AutomatableParameter::parameterChangeGestureEnd()
{
    if (auto* um = plugin.getUndoManager())
        um->beginNewTransaction();

    gestureActive = false;
    plugin.edit.getAutomationRecordManager().gestureEnded (*this);
    listeners.call ([] (Listener& l) { l.gestureEnd(); });
}

juce::String AutomatableParameter::valueToString (float value) const
{
    return zell::askSlot (valueToStringFunction, juce::String (value, 2), value);
}

float AutomatableParameter::stringToValue (const juce::String& text) const
{
    if (stringToValueFunction != nullptr)
        return stringToValueFunction (text);

    // Parses the leading number and ignores what follows, so " -6.5 dB" gives -6.5 and "Off" gives
    // 0. The result is not clamped here; setParameter does that.
    const auto trimmed = text.trimStart();
    const auto number = trimmed.initialSectionContainingOnly ("+-.0123456789eE");
    return number.containsAnyOf ("0123456789") ? number.getFloatValue() : 0.0f;
}

void AutomatableParameter::backingPropertyChanged()
{
    // The plugin's tree callback may run before the CachedValue's own, in which case it would
    // still hold the old value without this.
    backing->forceUpdateOfCachedValue();
    const auto value = readBacking();
    storedValue = value;

    // The comparison is with the current value, automation included, so listeners hear of a change
    // only if the reported value really moves.
    if (value != currentValue.load())
    {
        currentValue = value;
        listeners.call ([this, value] (Listener& l) { l.parameterChanged (*this, value); });
    }
}

void AutomatableParameter::curveChanged()
{
    // Publishing precedes the restore, so a block that fetches the snapshot afterwards finds no
    // points and can't write the old curve over the restored value.
    publishCurve();

    if (!curve.exists() || curve.getNumPoints() == 0)
        restoreStoredValue();

    listeners.call ([] (Listener& l) { l.curveHasChanged(); });
}

} // namespace engine
