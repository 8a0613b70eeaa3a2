#include <benchmark/benchmark.h>

#include "PrivateConfigFolder.h"
#include "app/DataFolder.h"
#include "app/Settings.h"
#include "engine/PropertiesFileStore.h"

namespace
{
using benchsupport::privateConfig;

/** A settings file of about 200 keys, as a program that has been in use for a while keeps. */
bool prepareSettingsFile (benchmark::State& state)
{
    if (!zell::settings::settingsFile().isAChildOf (privateConfig.folder))
    {
        state.SkipWithError ("the data folder was resolved before the private config folder was set");
        return false;
    }

    zell::settings::settingsFile().deleteFile();
    juce::PropertySet seed;

    for (int i = 0; i < 200; ++i)
        seed.setValue ("benchKey" + juce::String (i), "a stored value of some length " + juce::String (i));

    if (!engine::PropertiesFileStore::save (zell::settings::settingsFile(), seed.getAllProperties()))
    {
        state.SkipWithError ("the settings file could not be written");
        return false;
    }

    return true;
}
} // namespace

static void settingsGetDouble (benchmark::State& state)
{
    if (!prepareSettingsFile (state))
        return;

    zell::settings::setDouble ("exportSampleRate", 48000.0);

    for (auto _ : state)
        benchmark::DoNotOptimize (zell::settings::getDouble ("exportSampleRate", 44100.0));
}
BENCHMARK (settingsGetDouble)->Unit (benchmark::kMicrosecond);

static void settingsSetDouble (benchmark::State& state)
{
    if (!prepareSettingsFile (state))
        return;

    double value = 0.0;

    // Each set changes the value, so every one rewrites the file.
    for (auto _ : state)
        zell::settings::setDouble ("rmMasterGain", value += 0.001);
}
BENCHMARK (settingsSetDouble)->Unit (benchmark::kMicrosecond);

// The same read through the framework's own properties loader, as settings were read before: the peer figure for
// settingsGetDouble (which also refuses what is not a regular file and cleans the text for the parser).
static void settingsGetDoubleFrameworkLoader (benchmark::State& state)
{
    if (!prepareSettingsFile (state))
        return;

    zell::settings::setDouble ("exportSampleRate", 48000.0);
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    for (auto _ : state)
        benchmark::DoNotOptimize (juce::PropertiesFile (zell::settings::settingsFile(), options)
                                      .getDoubleValue ("exportSampleRate", 44100.0));
}
BENCHMARK (settingsGetDoubleFrameworkLoader)->Unit (benchmark::kMicrosecond);
