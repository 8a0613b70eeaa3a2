#include "app/Settings.h"

#include "app/DataFolder.h"
#include "engine/PropertiesFileStore.h"
#include "platform/UserFolders.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace zell::settings
{
namespace
{
const char* const lastBrowseKey = "lastBrowseDir";
const char* const uiScaleKey = "uiScale";
const char* const waveformZoomKey = "waveformZoom";
const char* const windowStatePrefix = "win_";

/** The stored values; none when the file is missing or cannot be read. */
juce::PropertySet openSettings()
{
    juce::PropertySet properties;
    juce::String error;

    if (!engine::PropertiesFileStore::load (settingsFile(), properties, error))
        juce::Logger::writeToLog (error);

    return properties;
}

/** One change of the settings file, saved before it returns. A file that exists but cannot be read is moved
    aside first rather than replaced by a file that holds only this change; when it cannot be moved, nothing is
    written. */
template <typename Change>
void writeSettings (Change&& change)
{
    auto file = settingsFile();
    juce::PropertySet properties;
    juce::String error;

    if (!engine::PropertiesFileStore::load (file, properties, error))
    {
        juce::Logger::writeToLog (error);

        if (!file.moveFileTo (unreadableSettingsFile()))
            return;
    }

    change (properties);

    engine::PropertiesFileStore::save (file, properties.getAllProperties());
}

/** A stored number, or nothing when the text is not a finite number in the form the framework writes. */
std::optional<double> parseNumber (const juce::String& stored)
{
    const auto text = stored.trim().toStdString();
    double value = 0.0;
    const auto* begin = text.data();
    const auto* end = begin + text.size();
    const auto [last, error] = std::from_chars (begin, end, value);

    if (text.empty() || error != std::errc() || last != end || !std::isfinite (value))
        return std::nullopt;

    return value;
}
} // namespace

juce::File settingsFile()
{
    return dataFolder().getChildFile ("Zellbox.settings");
}

juce::File unreadableSettingsFile()
{
    return dataFolder().getChildFile ("Zellbox.settings.unreadable");
}

bool getBool (const juce::String& key, bool defaultValue)
{
    return openSettings().getBoolValue (key, defaultValue);
}

void setBool (const juce::String& key, bool value)
{
    writeSettings ([&] (juce::PropertySet& properties) { properties.setValue (key, value); });
}

juce::String getString (const juce::String& key, const juce::String& defaultValue)
{
    return openSettings().getValue (key, defaultValue);
}

void setString (const juce::String& key, const juce::String& value)
{
    writeSettings ([&] (juce::PropertySet& properties) { properties.setValue (key, value); });
}

double getDouble (const juce::String& key, double defaultValue)
{
    const auto properties = openSettings();

    if (!properties.containsKey (key))
        return defaultValue;

    return parseNumber (properties.getValue (key)).value_or (defaultValue);
}

void setDouble (const juce::String& key, double value)
{
    writeSettings ([&] (juce::PropertySet& properties) { properties.setValue (key, value); });
}

juce::String restoreWindowState (const juce::String& windowName)
{
    return getString (windowStatePrefix + windowName, {});
}

void saveWindowState (const juce::String& windowName, const juce::String& state)
{
    if (state.isNotEmpty())
        setString (windowStatePrefix + windowName, state);
}

juce::File lastBrowseFolder()
{
    const auto stored = getString (lastBrowseKey, {});

    // Only a path from the root is a folder: the framework would read anything else relative to somewhere.
    if (stored.startsWithChar ('/'))
    {
        const juce::File folder (stored);

        if (folder.isDirectory())
            return folder;
    }

    return platform::UserFolders::system().music();
}

void rememberBrowseFolder (const juce::File& fileOrFolder)
{
    if (fileOrFolder == juce::File())
        return;

    const auto folder = fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory();

    if (folder.isDirectory())
        setString (lastBrowseKey, folder.getFullPathName());
}

float uiScale()
{
    return (float)juce::jlimit (1.0, 1.75, getDouble (uiScaleKey, 1.0));
}

float& waveformZoom()
{
    static float zoom = (float)juce::jlimit (1.0, 8.0, getDouble (waveformZoomKey, 1.0));
    return zoom;
}
} // namespace zell::settings
