/*
 * Keeps the engine's settings in one property set in memory and mirrors it to a file. The
 * accessors go through getProperties(), which reads the file on first use, and the ones that
 * change a value then write the whole set out again. XML settings take the same path as plain
 * ones, stored as text and parsed only when asked for.
 */
#include "engine/PropertyStorage.h"

#include "engine/PropertiesFileStore.h"

namespace engine
{

// These names are the keys in the settings file, so changing one leaves values stored under the
// old name unfound.
juce::String getSettingName (SettingID id)
{
    switch (id)
    {
    case SettingID::audiosettings:
        return "audiosettings";
    case SettingID::waveInputDevices:
        return "waveInputDevices";
    case SettingID::midiInputDevices:
        return "midiInputDevices";
    case SettingID::countInMode:
        return "countInMode";
    case SettingID::lastClickTrackLevel:
        return "lastClickTrackLevel";
    case SettingID::defaultRecordingsFolder:
        return "defaultRecordingsFolder";
    }

    return "unknown";
}

PropertyStorage::PropertyStorage (const juce::String& name)
    : applicationName (name)
{
}

PropertyStorage::~PropertyStorage() = default;

juce::File PropertyStorage::getAppCacheFolder()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    // An unset or relative XDG_CACHE_HOME falls back to .cache in the home folder. With /tmp/c and
    // the default name the result is /tmp/c/Zellbox.
    const auto base = juce::File::isAbsolutePath (xdg)
                          ? juce::File (xdg)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return base.getChildFile (getApplicationName());
}

juce::File PropertyStorage::getAppPrefsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (getApplicationName());
}

juce::String PropertyStorage::getApplicationName()
{
    return applicationName;
}

juce::File PropertyStorage::getSettingsFile()
{
    return getAppPrefsFolder().getChildFile ("Settings.xml");
}

juce::PropertySet& PropertyStorage::getProperties()
{
    // Loading waits for the first use because the folder comes from a virtual method, and an
    // override could not be reached from the base constructor.
    if (properties == nullptr)
    {
        properties = std::make_unique<juce::PropertySet>();
        getAppPrefsFolder().createDirectory();
        juce::String error;

        // An unreadable file counts as no settings; it is replaced by the next change.
        if (!PropertiesFileStore::load (getSettingsFile(), *properties, error))
            juce::Logger::writeToLog (error);
    }

    return *properties;
}

void PropertyStorage::save()
{
    PropertiesFileStore::save (getSettingsFile(), getProperties().getAllProperties());
}

juce::var PropertyStorage::getProperty (SettingID id, const juce::var& defaultValue)
{
    auto& values = getProperties();
    const auto key = getSettingName (id);
    // Asking for the key first tells a stored empty text from an absent setting; only the absent
    // one gives the default. A stored value comes back as text, so 3 returns as "3".
    return values.containsKey (key) ? juce::var (values.getValue (key)) : defaultValue;
}

void PropertyStorage::setProperty (SettingID id, const juce::var& value)
{
    getProperties().setValue (getSettingName (id), value);
    save();
}

std::unique_ptr<juce::XmlElement> PropertyStorage::getXmlProperty (SettingID id)
{
    // An absent key gives an empty text, which is no XML element, so the result is null.
    return PropertiesFileStore::parseXmlValue (getProperties().getValue (getSettingName (id)));
}

void PropertyStorage::setXmlProperty (SettingID id, const juce::XmlElement& xml)
{
    // Passing the address picks the overload that stores the element as text; no pointer to the
    // caller's element is kept.
    getProperties().setValue (getSettingName (id), &xml);
    save();
}

void PropertyStorage::removeProperty (SettingID id)
{
    getProperties().removeValue (getSettingName (id));
    save();
}

} // namespace engine
