#include "engine/devices/DeviceProbe.h"

#include <future>

namespace engine
{

namespace
{
std::vector<std::unique_ptr<juce::AudioIODeviceType>> makeTypes()
{
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;

    for (auto* type : {juce::AudioIODeviceType::createAudioIODeviceType_ALSA(),
                       juce::AudioIODeviceType::createAudioIODeviceType_JACK()})
        if (type != nullptr)
            types.emplace_back (type);

    return types;
}

/** A type listed by the probe: its first scan is the probe's, waited for; the rest are its own. Listeners hear of
    the inner type's device changes (a JACK device that lost its server). */
class ProbedDeviceType : public juce::AudioIODeviceType, private juce::AudioIODeviceType::Listener
{
public:
    ProbedDeviceType (std::unique_ptr<juce::AudioIODeviceType> type, std::shared_future<void> listing)
        : juce::AudioIODeviceType (type->getTypeName())
        , inner (std::move (type))
        , probeListing (std::move (listing))
    {
        inner->addListener (this);
    }

    ~ProbedDeviceType() override
    {
        // The listing thread scans the inner type; it must be done before that goes.
        if (probeListing.valid())
            probeListing.wait();

        inner->removeListener (this);
    }

    void scanForDevices() override
    {
        if (probeListing.valid())
        {
            probeListing.wait();
            probeListing = {};
            return;
        }

        inner->scanForDevices();
    }

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return inner->getDeviceNames (wantInputNames);
    }

    int getDefaultDeviceIndex (bool forInput) const override { return inner->getDefaultDeviceIndex (forInput); }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return inner->getIndexOfDevice (device, asInput);
    }

    bool hasSeparateInputsAndOutputs() const override { return inner->hasSeparateInputsAndOutputs(); }

    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override
    {
        return inner->createDevice (outputDeviceName, inputDeviceName);
    }

private:
    void audioDeviceListChanged() override { callDeviceChangeListeners(); }

    std::unique_ptr<juce::AudioIODeviceType> inner;
    std::shared_future<void> probeListing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProbedDeviceType)
};

/** The started probe's types and its listing, until they are taken. */
struct StartedProbe
{
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    std::shared_future<void> listing;
};

StartedProbe& startedProbe()
{
    static StartedProbe probe;
    return probe;
}
} // namespace

void DeviceProbe::start()
{
    auto& probe = startedProbe();

    if (!probe.types.empty())
        return;

    probe.types = makeTypes();
    std::vector<juce::AudioIODeviceType*> toList;

    for (auto& type : probe.types)
        toList.push_back (type.get());

    // Nothing else touches these types until the listing has ended.
    probe.listing = std::async (std::launch::async,
                                [toList]
                                {
                                    for (auto* type : toList)
                                        type->scanForDevices();
                                })
                        .share();
}

std::vector<std::unique_ptr<juce::AudioIODeviceType>> DeviceProbe::takeTypes()
{
    auto& probe = startedProbe();

    if (probe.types.empty())
        return makeTypes();

    std::vector<std::unique_ptr<juce::AudioIODeviceType>> taken;

    for (auto& type : probe.types)
        taken.push_back (std::make_unique<ProbedDeviceType> (std::move (type), probe.listing));

    probe.types.clear();
    probe.listing = {};
    return taken;
}

} // namespace engine
