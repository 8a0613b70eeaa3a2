#pragma once

#include "engine/EditItemID.h"
#include "engine/Selectable.h"
#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/PluginCreationInfo.h"

#include <atomic>
#include <functional>
#include <vector>

namespace engine
{
class Clip;
class PluginList;
class Track;

/** The base of every plugin: a thin view over one PLUGIN tree.

    The tree holds everything that is saved: "type", "id", "enabled", "process" and the plugin's own properties.
    A removed plugin stays valid, detached, while anything holds a Ptr to it. Plugins are deleted on the message
    thread only, through the engine's AsyncPluginDeleter. Message thread only unless marked.
*/
class Plugin : public juce::ReferenceCountedObject, public Selectable, protected juce::ValueTree::Listener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Plugin>;

    explicit Plugin (const PluginCreationInfo&);
    ~Plugin() override;

    Edit& edit;
    juce::ValueTree state;
    const EditItemID itemID;

    virtual juce::String getName() const = 0;
    virtual juce::String getPluginType() const = 0;
    virtual juce::String getShortName (int suggestedMaxLength) const;
    juce::String getSelectableDescription() override;

    /** Prepares the plugin for a stream; may run again for another rate. The base records the rate. */
    virtual void initialise (const PluginInitialisationInfo&);
    virtual void deinitialise();
    virtual void reset() {}

    /** [audio] Processes one block. The base leaves the audio and MIDI as they are. */
    virtual void applyToBuffer (const PluginRenderContext&) {}

    virtual int getNumOutputChannelsGivenInputs (int numInputs) { return numInputs; }
    virtual bool producesAudioWhenNoAudioInput() { return isSynth(); }
    virtual bool takesMidiInput() { return false; }
    virtual bool takesAudioInput() { return !isSynth(); }
    virtual bool isSynth() { return false; }
    virtual double getLatencySeconds() { return 0.0; }

    /** The latency in a graph built for an offline render, read when that graph is built (a plugin may look ahead
        there, where no one listens as it plays); the live latency unless a subclass looks ahead. */
    virtual double getRenderLatencySeconds() { return getLatencySeconds(); }
    virtual double getTailLengthSeconds() { return 0.0; }

    /** Whether the playback graph reads a property when it is built, so that changing it rebuilds the graph.
        A subclass adds the properties its graph node is made from (a bus, a width, a source) to the base's. */
    virtual bool isReadByPlaybackGraph (const juce::Identifier& property) const;

    /** The properties every plugin's graph node is made from: "enabled", "process" and "type". */
    static bool isReadByEveryPlaybackGraph (const juce::Identifier& property);

    /** Writes state that lives outside the tree (an external instance's state) into it. */
    virtual void flushPluginStateToValueTree() {}
    virtual void restorePluginStateFromValueTree (const juce::ValueTree&) {}

    /** "enabled": off is bypass (audio passes, latency kept as a delay). Edit undo. */
    bool isEnabled() const;
    void setEnabled (bool);

    /** "process": off takes the plugin out of every graph. Edit undo. */
    bool isProcessingEnabled() const;
    void setProcessingEnabled (bool);

    /** In construction order. */
    juce::Array<AutomatableParameter*> getAutomatableParameters() const;
    AutomatableParameter* getAutomatableParameterByID (const juce::String&) const;

    PluginList* getOwnerList() const;
    Track* getOwnerTrack() const;
    Clip* getOwnerClip() const;

    /** True while the plugin's tree is inside its edit. */
    bool isPartOfEdit() const;

    /** Removes the plugin's tree from its list, undoably. The object lives while referenced. */
    void deleteFromParent();

    /** The edit's undo manager. */
    juce::UndoManager* getUndoManager() const;

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    bool isInitialised() const noexcept { return initialised; }

    /** True for a plugin whose type or instance is not available; it keeps its stored state unchanged. */
    virtual bool isMissing() const { return false; }

    /** The name of the property backing a parameter id: the id itself when it is a valid XML name, otherwise
        its words joined in camelCase ("room size" -> "roomSize"). */
    static juce::Identifier propertyNameForParameter (const juce::String& paramID);

    /** The plain properties the plugin reads from its tree (bound with bindProperty), parameters' backing
        properties excluded. */
    juce::Array<juce::Identifier> getPropertyNames() const;

protected:
    /** Adds a parameter; with no backing value, one is made for the property named after the id. */
    AutomatableParameter* addParam (const juce::String& paramID, const juce::String& name,
                                    juce::NormalisableRange<float>, float defaultValue,
                                    juce::CachedValue<float>* backing = nullptr);

    /** Binds a plain property with the edit's undo manager. */
    template <typename Type>
    void bindProperty (juce::CachedValue<Type>& value, const juce::Identifier& property, const Type& defaultValue)
    {
        value.referTo (state, property, getUndoManager(), defaultValue);
        boundProperties.addIfNotAlreadyThere (property);
    }

    /** Keeps a copy of a plain property for the audio thread: store gets the value now and, on the message thread,
        whenever the property changes in the tree (undo, load and preset restores included). */
    template <typename Type>
    void bindAtomicCopy (juce::CachedValue<Type>& value, std::function<void (const Type&)> store)
    {
        auto refresh = [&value, store = std::move (store)]
        {
            value.forceUpdateOfCachedValue();
            store (value.get());
        };

        refresh();
        propertyRefreshers.push_back ({value.getPropertyID(), std::move (refresh)});
    }

    /** The same for a setting the audio thread reads as one atomic. */
    template <typename Type>
    void bindAtomicCopy (juce::CachedValue<Type>& value, std::atomic<Type>& copy)
    {
        bindAtomicCopy (value, std::function<void (const Type&)> ([&copy] (const Type& v) { copy.store (v); }));
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;

private:
    juce::CachedValue<bool> enabled, processing;
    juce::ReferenceCountedArray<AutomatableParameter> parameters;
    juce::Array<juce::Identifier> boundProperties;
    std::vector<std::pair<juce::Identifier, std::function<void()>>> propertyRefreshers;
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool initialised = false;

    AutomatableParameter* findParameterForCurve (const juce::ValueTree&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Plugin)
};

} // namespace engine
