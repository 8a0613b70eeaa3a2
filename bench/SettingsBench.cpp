#include <benchmark/benchmark.h>

#include "PrivateConfigFolder.h"
#include "app/DataFolder.h"
#include "app/Settings.h"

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
    juce::PropertiesFile seed (zell::settings::settingsFile(), zell::settings::settingsFileOptions());

    for (int i = 0; i < 200; ++i)
        seed.setValue ("benchKey" + juce::String (i), "a stored value of some length " + juce::String (i));

    if (!seed.saveIfNeeded())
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
