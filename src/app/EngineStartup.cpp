#include "app/EngineStartup.h"

#include "app/DataFolder.h"
#include "app/EngineBehaviours.h"
#include "app/StartupLog.h"
#include "engine/Engine.h"

namespace zell
{

std::unique_ptr<engine::Engine> startEngine()
{
    startupLog ("engine start");
    auto engine = std::make_unique<engine::Engine> (std::make_unique<ZellPropertyStorage>(),
                                                    std::make_unique<ZellUIBehaviour>(),
                                                    std::make_unique<ZellEngineBehaviour>());
    startupLog ("engine made");

    engine->getPluginManager().registerEngineBuiltInTypes();
    startupLog ("built-in plugins + AirWindows");

    engine->getTemporaryFileManager().purgeOrphanEditTempFolders();
    startupLog ("temp folders purged");

    loadKnownPluginList (*engine, dataFolder().getChildFile ("known_plugins.xml"));
    startupLog ("plugin list loaded");

    return engine;
}

bool loadKnownPluginList (engine::Engine& engine, const juce::File& file)
{
    auto& list = engine.getPluginManager().knownPluginList;
    list.clear();

    if (! file.existsAsFile())
        return false;

    const auto xml = juce::parseXML (file);

    if (xml == nullptr || ! xml->hasTagName ("KNOWNPLUGINS"))
        return false;

    list.recreateFromXml (*xml);
    return true;
}

void stopEngine (engine::Engine&)
{
}

} // namespace zell
