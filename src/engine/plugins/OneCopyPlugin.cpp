#include "engine/plugins/OneCopyPlugin.h"

#include "engine/plugins/ExternalPlugin.h"

namespace engine
{

bool isOneCopyPlugin (const Plugin& plugin)
{
    return dynamic_cast<const ExternalPlugin*> (&plugin) != nullptr && plugin.getName().contains ("Band-in-a-Box");
}

} // namespace engine
