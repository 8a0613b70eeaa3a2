#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace riffmill
{
/** What the song model needs of the program around it: the data folder that holds the sketches, and the stored
    settings. The program installs its own at start-up (the shell's data folder and settings file); a test installs
    one over a folder of its own. Through it the model builds and runs without the shell. */
class ModelHost
{
public:
    virtual ~ModelHost() = default;

    /** The per-user data folder. Any thread. */
    virtual juce::File dataFolder() const = 0;

    /** A stored setting's text, or fallback when none is stored. Message thread. */
    virtual juce::String getSetting (const juce::String& key, const juce::String& fallback) const = 0;

    /** Stores a setting's text before it returns. Message thread. */
    virtual void setSetting (const juce::String& key, const juce::String& value) = 0;
};

/** A host over a given data folder whose settings live in memory as long as it does: the stand-in while no host is
    installed (with no folder), and the host of tests and tools that have no settings file. */
class MemoryModelHost : public ModelHost
{
public:
    explicit MemoryModelHost (const juce::File& dataFolderToUse = {});

    juce::File dataFolder() const override;
    juce::String getSetting (const juce::String& key, const juce::String& fallback) const override;
    void setSetting (const juce::String& key, const juce::String& value) override;

private:
    juce::File folder;
    std::map<juce::String, juce::String> settings;

    JUCE_DECLARE_NON_COPYABLE (MemoryModelHost)
};

/** Installs the host the model uses from now on (nullptr for none) and returns the one installed before. The host
    must outlive its installation. Any thread, but hosts are installed before the model is used. */
ModelHost* setModelHost (ModelHost* host);

/** The installed host. Without one the data folder is unknown (modelDataFolder() gives an empty juce::File, so
    nothing is read or written there) and settings are kept in memory until the process ends. */
ModelHost& modelHost();

/** The host's data folder. */
juce::File modelDataFolder();

/** A file or folder of that name in the host's data folder; an empty juce::File while the data folder is unknown. */
juce::File modelDataFile (const juce::String& name);
} // namespace riffmill
