/*
 * Brings a preview player's lane instruments in line with a band rig by comparing text keys
 * instead of plugin instances. A lane whose key matches the player's, or the one that last failed,
 * is left alone; otherwise a new instance is made, set up and handed over together with its key.
 * The caller owns the failure record and passes the same one on successive calls, since it is what
 * keeps a plugin that will not load from being tried again.
 */
#include "project/BandLaneInstruments.h"

#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"
#include "engine/PluginManager.h"
#include "riffmill/band/SongPreviewPlayer.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include <optional>

namespace bandlanes
{
namespace
{
constexpr int vstInstrumentKind = 2;

std::optional<juce::PluginDescription> knownDescription (engine::Engine& engine, const juce::String& identifier)
{
    for (const auto& d : engine.getPluginManager().knownPluginList.getTypes())
        if (d.createIdentifierString() == identifier)
            return d;

    return std::nullopt;
}

std::unique_ptr<juce::AudioPluginInstance> makeInstrument (engine::Engine& engine, const BandLane& lane)
{
    const auto description = knownDescription (engine, lane.pluginId);

    if (!description.has_value())
        return nullptr;

    auto& devices = engine.getDeviceManager();
    const auto rate = devices.getSampleRate() > 0.0 ? devices.getSampleRate() : 48000.0;
    const auto block = devices.getBlockSize() > 0 ? devices.getBlockSize() : 512;
    juce::String error;
    auto instance = engine.getPluginManager().pluginFormatManager.createPluginInstance (*description, rate, block, error);

    if (instance == nullptr)
        return nullptr;

    // A state that is not base-64 leaves the instrument as it loads.
    juce::MemoryBlock state;

    if (state.fromBase64Encoding (lane.pluginState) && state.getSize() > 0)
        instance->setStateInformation (state.getData(), (int)state.getSize());

    // The program is set after the state, so the lane's choice has the last word over one the
    // state may bring. With 8 programs, 0 to 7 are applied, while -1 or 8 changes nothing.
    if (lane.pluginProgram >= 0 && lane.pluginProgram < instance->getNumPrograms())
        instance->setCurrentProgram (lane.pluginProgram);

    return instance;
}
} // namespace

juce::String instrumentKey (const BandLane& lane)
{
    if (lane.kind != vstInstrumentKind || lane.pluginId.isEmpty())
        return {};

    return lane.pluginId + "|" + juce::String (lane.pluginProgram) + "|" +
           juce::String::toHexString (lane.pluginState.hashCode64());
}

juce::String didNotLoadMessage (const juce::String& pluginName, const juce::String& laneName)
{
    return pluginName + " didn't load for the " + laneName + " lane, so it plays its GM sound in Riffmill.";
}

void loadInto (SongPreviewPlayer& player, engine::Engine& engine, const BandRig& rig, FailedKeys& failed,
               const std::function<void (const juce::String&)>& tell)
{
    for (int index = 0; index < playedLanes; ++index)
    {
        const auto& lane = rig.lanes[index];
        const auto key = instrumentKey (lane);
        auto& failedKey = failed[(size_t)index];

        // The isNotEmpty test matters because a lane that has not failed has an empty failedKey:
        // without it, a lane switched from a plugin to none would match that and keep its old
        // instrument.
        if (key == player.getLaneInstrumentKey (index) || (key.isNotEmpty() && key == failedKey))
            continue;

        if (key.isEmpty())
        {
            player.setLaneInstrument (index, nullptr, {});
            continue;
        }

        if (auto instance = makeInstrument (engine, lane))
        {
            // After a success, a key that failed earlier may be tried and reported again.
            failedKey.clear();
            const auto name = lane.pluginName.isNotEmpty() ? lane.pluginName : instance->getName();
            player.setLaneInstrument (index, std::move (instance), name, key);
            continue;
        }

        failedKey = key;
        player.setLaneInstrument (index, nullptr, {});

        if (tell)
            tell (didNotLoadMessage (lane.pluginName, RiffmillNativePanel::laneNames()[index]));
    }
}
} // namespace bandlanes
