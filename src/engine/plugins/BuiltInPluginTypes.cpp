/*
 * Maps plugin type names to factories, so that a plugin object can be made from nothing but its
 * name and a PluginCreationInfo. The list function names the classes, and the template turns each
 * one into a name and lambda pair.
 */
#include "engine/plugins/BuiltInPluginTypes.h"

#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/ChorusPlugin.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/DeEssPlugin.h"
#include "engine/plugins/DelayPlugin.h"
#include "engine/plugins/DrivePlugin.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "engine/plugins/LowPassPlugin.h"
#include "engine/plugins/MidiPatchBayPlugin.h"
#include "engine/plugins/PhaserPlugin.h"
#include "engine/plugins/ReverbPlugin.h"
#include "engine/plugins/TapePlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace engine
{

// PluginType must have a static xmlTypeName and a constructor taking a PluginCreationInfo; a class
// lacking either fails to compile here.
template <typename PluginType>
static PluginManager::BuiltInType makeType()
{
    // The lambda captures nothing, so an entry stays valid for as long as it is kept, and the new
    // object goes straight into a Plugin::Ptr.
    return {PluginType::xmlTypeName,
            [] (const PluginCreationInfo& info) { return Plugin::Ptr (new PluginType (info)); }};
}

std::vector<PluginManager::BuiltInType> getEngineBuiltInPluginTypes()
{
    // A class can be created by name through this table only if it is listed here.
    return {makeType<VolumeAndPanPlugin>(), makeType<LevelMeterPlugin>(), makeType<EqualiserPlugin>(),
            makeType<CompressorPlugin>(),   makeType<ReverbPlugin>(),     makeType<DelayPlugin>(),
            makeType<ChorusPlugin>(),       makeType<PhaserPlugin>(),     makeType<LowPassPlugin>(),
            makeType<AuxSendPlugin>(),      makeType<AuxReturnPlugin>(),  makeType<MidiPatchBayPlugin>(),
            makeType<FourOscPlugin>(),      makeType<DrivePlugin>(),      makeType<TapePlugin>(),
            makeType<DeEssPlugin>(),        makeType<ExternalPlugin>()};
}

} // namespace engine
