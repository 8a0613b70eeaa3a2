#include "app/EngineStartup.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

namespace
{

TEST (EngineStartup, KnownPluginListReadsOnlyAKnownPluginsFile)
{
    engine::Engine engine (nullptr, nullptr, nullptr);
    const auto folder = juce::File::createTempFile ("known");
    folder.createDirectory();

    juce::PluginDescription description;
    description.name = "Tape Verb";
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = "/usr/lib/vst3/TapeVerb.vst3";
    description.uniqueId = 42;
    juce::KnownPluginList written;
    written.addType (description);

    const auto good = folder.getChildFile ("known_plugins.xml");
    ASSERT_TRUE (written.createXml()->writeTo (good));
    const auto garbage = folder.getChildFile ("garbage.xml");
    ASSERT_TRUE (garbage.replaceWithText ("<KNOWNPLUGINS><PLUGIN name="));
    const auto otherRoot = folder.getChildFile ("other.xml");
    ASSERT_TRUE (otherRoot.replaceWithText ("<SOMETHING/>"));

    EXPECT_TRUE (zell::loadKnownPluginList (engine, good));
    ASSERT_EQ (engine.getPluginManager().knownPluginList.getNumTypes(), 1);
    EXPECT_EQ (engine.getPluginManager().knownPluginList.getTypes()[0].name, "Tape Verb");

    for (const auto& file : {garbage, otherRoot, folder.getChildFile ("missing.xml")})
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        EXPECT_FALSE (zell::loadKnownPluginList (engine, file));
        EXPECT_EQ (engine.getPluginManager().knownPluginList.getNumTypes(), 0);
    }

    folder.deleteRecursively();
}

} // namespace
