/*
 * Pairs each plugin class's type name with a function that creates an instance and hands the pairs
 * to the engine's plugin manager; a new class belongs in both lists below, at the same place.
 */
#include "plugins/OwnPluginTypes.h"

#include "engine/Engine.h"
#include "engine/PluginManager.h"
#include "plugins/GatePlugin.h"
#include "plugins/LimiterPlugin.h"
#include "plugins/MonoPlugin.h"
#include "plugins/SoundFontPlugin.h"
#include "plugins/StripMeterPlugin.h"

namespace zell
{

namespace
{
template <typename PluginClass>
engine::PluginManager::BuiltInType makeType()
{
    return {PluginClass::xmlTypeName,
            [] (const engine::PluginCreationInfo& info) { return engine::Plugin::Ptr (new PluginClass (info)); }};
}
} // namespace

juce::StringArray getOwnPluginTypeNames()
{
    return {SoundFontPlugin::xmlTypeName, LimiterPlugin::xmlTypeName, GatePlugin::xmlTypeName,
            StripMeterPlugin::xmlTypeName, MonoPlugin::xmlTypeName};
}

bool registerOwnPluginTypes (engine::Engine& engine)
{
    auto& manager = engine.getPluginManager();
    bool allRegistered = true;

    // The call stands left of the &&, so after one refusal the remaining types are still
    // registered and only the result turns false.
    for (auto type : {makeType<SoundFontPlugin>(), makeType<LimiterPlugin>(), makeType<GatePlugin>(),
                      makeType<StripMeterPlugin>(), makeType<MonoPlugin>()})
        allRegistered = manager.createBuiltInType (std::move (type)) && allRegistered;

    return allRegistered;
}

} // namespace zell
