#include "engine/PropertyStorage.h"

#include "engine/WholeFileWriter.h"

namespace engine
{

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

PropertyStorage::~PropertyStorage()
{
    if (propertiesFile != nullptr)
        savePropertiesFileWhole (*propertiesFile);
}

juce::File PropertyStorage::getAppCacheFolder()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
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

juce::PropertiesFile& PropertyStorage::getPropertiesFile()
{
    if (propertiesFile == nullptr)
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = -1; // saved explicitly after each change
        options.commonToAllUsers = false;
        options.doNotSave = false;
        options.ignoreCaseOfKeyNames = false;
        options.processLock = nullptr;

        const auto folder = getAppPrefsFolder();
        folder.createDirectory();
        propertiesFile = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("Settings.xml"), options);
    }

    return *propertiesFile;
}

juce::var PropertyStorage::getProperty (SettingID id, const juce::var& defaultValue)
{
    auto& file = getPropertiesFile();
    const auto key = getSettingName (id);
    return file.containsKey (key) ? juce::var (file.getValue (key)) : defaultValue;
}

void PropertyStorage::setProperty (SettingID id, const juce::var& value)
{
    auto& file = getPropertiesFile();
    file.setValue (getSettingName (id), value);
    savePropertiesFileWhole (file);
}

std::unique_ptr<juce::XmlElement> PropertyStorage::getXmlProperty (SettingID id)
{
    return getPropertiesFile().getXmlValue (getSettingName (id));
}

void PropertyStorage::setXmlProperty (SettingID id, const juce::XmlElement& xml)
{
    auto& file = getPropertiesFile();
    file.setValue (getSettingName (id), &xml);
    savePropertiesFileWhole (file);
}

void PropertyStorage::removeProperty (SettingID id)
{
    auto& file = getPropertiesFile();
    file.removeValue (getSettingName (id));
    savePropertiesFileWhole (file);
}

} // namespace engine
