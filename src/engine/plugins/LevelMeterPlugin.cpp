/*
 * Hands the block's sample range to the measurer without altering it, and does nothing when there
 * is no buffer or the range is empty.
 */
#include "engine/plugins/LevelMeterPlugin.h"

namespace engine
{

LevelMeterPlugin::LevelMeterPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
}

LevelMeterPlugin::~LevelMeterPlugin()
{
    notifyListenersOfDeletion();
}

void LevelMeterPlugin::applyToBuffer (const PluginRenderContext& context)
{
    if (context.destBuffer != nullptr && context.bufferNumSamples > 0)
        measurer.processBuffer (*context.destBuffer, context.bufferStartSample, context.bufferNumSamples);
}

} // namespace engine
