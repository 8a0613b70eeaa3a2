#pragma once

#include "engine/Engine.h"
#include "engine/PluginManager.h"
#include "engine/plugins/ExternalPlugin.h"

#include <gtest/gtest.h>

namespace engine::test
{

/** The folder of the test VST3 plugins built with the tests. */
inline juce::File testVst3Folder()
{
    return juce::File (ZELLBOX_TEST_VST3_FOLDER);
}

/** One of the test plugins: "ZellTestGain", "ZellTestSine", "ZellTestBand", "ZellTestCrash" or "ZellTestHang". */
inline juce::File testVst3 (const juce::String& name)
{
    return testVst3Folder().getChildFile (name + ".vst3");
}

/** The description of a well-behaved test plugin, examined in this process, added to the engine's known list. */
inline juce::PluginDescription addKnownTestPlugin (Engine& engine, const juce::String& name)
{
    auto& manager = engine.getPluginManager();
    juce::OwnedArray<juce::PluginDescription> found;

    for (auto* format : manager.pluginFormatManager.getFormats())
        if (format->getName() == "VST3")
            format->findAllTypesForFile (found, testVst3 (name).getFullPathName());

    EXPECT_EQ (found.size(), 1) << name;

    if (found.isEmpty())
        return {};

    manager.knownPluginList.addType (*found[0]);
    return *found[0];
}

/** The plugin's parameter of that name; null when it has none. */
inline juce::AudioProcessorParameter* findInstanceParameter (ExternalPlugin& plugin, const juce::String& name)
{
    if (auto* instance = plugin.getAudioPluginInstance())
        for (auto* p : instance->getParameters())
            if (p->getName (64) == name)
                return p;

    return nullptr;
}

} // namespace engine::test
