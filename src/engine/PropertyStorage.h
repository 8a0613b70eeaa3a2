#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{

/** The engine's own settings. */
enum class SettingID
{
    audiosettings,
    waveInputDevices,
    midiInputDevices,
    countInMode,
    lastClickTrackLevel,
    defaultRecordingsFolder
};

/** The settings key of a SettingID ("countInMode" ...). */
juce::String getSettingName (SettingID);

/** Where the engine keeps its files and settings. The default keeps a properties file "Settings.xml" (XML, no
    inter-process lock) in getAppPrefsFolder() and saves it after every change. Message thread only. */
class PropertyStorage
{
public:
    explicit PropertyStorage (const juce::String& applicationName = "Zellbox");
    virtual ~PropertyStorage();

    /** Temporary files, proxies and freeze files live in <cache>/Temporary. Default: $XDG_CACHE_HOME (or ~/.cache)
        + the application name. */
    virtual juce::File getAppCacheFolder();

    /** "Settings.xml" lives here. Default: the user's configuration folder + the application name. */
    virtual juce::File getAppPrefsFolder();

    virtual juce::var getProperty (SettingID, const juce::var& defaultValue = {});
    virtual void setProperty (SettingID, const juce::var&);
    virtual std::unique_ptr<juce::XmlElement> getXmlProperty (SettingID);
    virtual void setXmlProperty (SettingID, const juce::XmlElement&);
    virtual void removeProperty (SettingID);

    /** "Zellbox": the JACK client name and the settings file's owner. */
    virtual juce::String getApplicationName();

    /** The settings, read from "Settings.xml" on first use. */
    juce::PropertySet& getProperties();

private:
    juce::File getSettingsFile();
    void save();

    juce::String applicationName;
    std::unique_ptr<juce::PropertySet> properties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertyStorage)
};

} // namespace engine
