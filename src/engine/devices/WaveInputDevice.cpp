/*
 * Holds one audio input's settings and, for each block, copies its one or two channels out of the
 * device's inputs with the gain applied, then meters them. The setters for enabling, monitoring
 * and gain store atomics and report real changes to the DeviceManager; restoreSettings() stores
 * the same values without reporting. prepare() has to size lastBlock before processInput() can
 * deliver samples.
 */
#include "engine/devices/WaveInputDevice.h"

#include "engine/devices/DeviceManager.h"

namespace engine
{

// A mono input gets right index -1 whatever is passed, so readsCallbackInputs() matches it only
// when asked for -1.
WaveInputDevice::WaveInputDevice (DeviceManager& owner, const juce::String& deviceName, int left, int right,
                                  int leftCallbackIndex, int rightCallbackIndex)
    : manager (owner)
    , name (deviceName)
    , leftChannel (left)
    , rightChannel (right)
    , leftIndex (leftCallbackIndex)
    , rightIndex (right >= 0 ? rightCallbackIndex : -1)
{
}

WaveInputDevice::~WaveInputDevice() = default;

juce::String WaveInputDevice::makeDeviceID (int left, int right)
{
    return right >= 0 ? "wavein:" + juce::String (left) + "+" + juce::String (right) : "wavein:" + juce::String (left);
}

void WaveInputDevice::setEnabled (bool shouldBeEnabled)
{
    if (enabled.exchange (shouldBeEnabled) != shouldBeEnabled)
        manager.waveInputChanged (*this);
}

void WaveInputDevice::setStereoPair (bool shouldBePair)
{
    if (isStereoPair() != shouldBePair)
        manager.setStereoPair (leftChannel, shouldBePair);
}

void WaveInputDevice::setMonitorMode (MonitorMode mode)
{
    if (monitorMode.exchange (mode) != mode)
        manager.waveInputChanged (*this);
}

void WaveInputDevice::setRecordAdjustmentDb (float db)
{
    // jlimit() would let NaN through, so it is turned away here and the old setting stays.
    if (!std::isfinite (db))
        return;

    db = juce::jlimit (-100.0f, 24.0f, db);

    if (recordAdjustmentDb.exchange (db) != db)
    {
        // Converted here so the audio thread only loads a factor: -100 dB gives exactly 0, and +6
        // dB about 2.
        recordGain.store (juce::Decibels::decibelsToGain (db, -100.0f));
        manager.waveInputChanged (*this);
    }
}

std::unique_ptr<juce::XmlElement> WaveInputDevice::createSettingsXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("WAVEINPUT");
    xml->setAttribute ("id", getDeviceID());
    xml->setAttribute ("enabled", isEnabled());
    xml->setAttribute ("monitorMode", toString (getMonitorMode()));
    xml->setAttribute ("recordAdjustmentDb", (double)getRecordAdjustmentDb());
    return xml;
}

void WaveInputDevice::restoreSettings (const juce::XmlElement& xml)
{
    enabled.store (xml.getBoolAttribute ("enabled", true));
    monitorMode.store (monitorModeFromString (xml.getStringAttribute ("monitorMode", "off")));

    auto db = (float)xml.getDoubleAttribute ("recordAdjustmentDb", 0.0);
    // A stored 40 becomes 24, while NaN or infinity becomes 0 dB.
    db = std::isfinite (db) ? juce::jlimit (-100.0f, 24.0f, db) : 0.0f;
    recordAdjustmentDb.store (db);
    recordGain.store (juce::Decibels::decibelsToGain (db, -100.0f));
}

void WaveInputDevice::prepare (int maxBlockSize)
{
    lastBlock.setSize (getNumChannels(), juce::jmax (1, maxBlockSize));
    lastBlock.clear();
    lastBlockSize = 0;
}

void WaveInputDevice::processInput (const float* const* inputs, int numInputs, int numSamples) noexcept
{
    // A block longer than prepare() allowed for is cut to fit, which keeps the writes below inside
    // lastBlock.
    numSamples = juce::jmin (numSamples, lastBlock.getNumSamples());
    lastBlockSize = numSamples;

    if (!isEnabled())
        return;

    const auto gain = recordGain.load();
    const int indices[] = {leftIndex, rightIndex};

    for (int ch = 0; ch < getNumChannels(); ++ch)
    {
        const auto index = indices[ch];
        auto* dest = lastBlock.getWritePointer (ch);

        // An index of -1, one past the inputs handed over, or a null channel gives silence rather
        // than leftovers from the previous block.
        if (index >= 0 && index < numInputs && inputs[index] != nullptr)
            juce::FloatVectorOperations::multiply (dest, inputs[index], gain, numSamples);
        else
            juce::FloatVectorOperations::clear (dest, numSamples);
    }

    levelMeasurer.processBuffer (lastBlock, 0, numSamples);
}

} // namespace engine
