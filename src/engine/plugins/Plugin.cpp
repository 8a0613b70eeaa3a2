/*
 * Ties a plugin object to its tree: settings are read from and written to the tree, and changes
 * come back through the listener callbacks. A changed property is passed to the parameter it backs
 * and to the refreshers that feed the audio thread, while a change inside an automation curve goes
 * to the parameter the curve names. Ownership is not stored but looked up from the tree's current
 * parent, so it follows moves, removals and undo.
 */
#include "engine/plugins/Plugin.h"

#include "engine/Identifiers.h"
#include "engine/model/Edit.h"

namespace engine
{

Plugin::Plugin (const PluginCreationInfo& info)
    : edit (info.edit)
    , state (info.state)
    , itemID (EditItemID::fromID (info.state))
{
    // Both switches read as on when the tree lacks them. They are bound directly rather than with
    // bindProperty, so getPropertyNames does not list them.
    enabled.referTo (state, IDs::enabled, getUndoManager(), true);
    processing.referTo (state, IDs::process, getUndoManager(), true);
    state.addListener (this);
}

Plugin::~Plugin()
{
    // Subclass destructors may have called this already, while their own part still existed; by
    // now only the base is left.
    notifyListenersOfDeletion();
    state.removeListener (this);
}

juce::String Plugin::getShortName (int suggestedMaxLength) const
{
    // At least one character is kept, so a length of 0 turns "Phaser" into "P".
    return getName().substring (0, std::max (1, suggestedMaxLength));
}

juce::String Plugin::getSelectableDescription()
{
    return getName() + " Plugin";
}

void Plugin::initialise (const PluginInitialisationInfo& info)
{
    // Zero or negative values fall back to usable ones, so subclasses can size buffers from the
    // getters once this has run.
    sampleRate = info.sampleRate > 0.0 ? info.sampleRate : 44100.0;
    blockSize = info.blockSizeSamples > 0 ? info.blockSizeSamples : 512;
    initialised = true;
}

void Plugin::deinitialise()
{
    initialised = false;
}

bool Plugin::isReadByEveryPlaybackGraph (const juce::Identifier& property)
{
    return property == IDs::enabled || property == IDs::process || property == IDs::type;
}

bool Plugin::isReadByPlaybackGraph (const juce::Identifier& property) const
{
    return isReadByEveryPlaybackGraph (property);
}

bool Plugin::isEnabled() const
{
    return enabled.get();
}

void Plugin::setEnabled (bool shouldBeEnabled)
{
    if (isPartOfEdit())
        enabled = shouldBeEnabled;
}

bool Plugin::isProcessingEnabled() const
{
    return processing.get();
}

void Plugin::setProcessingEnabled (bool shouldProcess)
{
    if (isPartOfEdit())
        processing = shouldProcess;
}

juce::Array<AutomatableParameter*> Plugin::getAutomatableParameters() const
{
    juce::Array<AutomatableParameter*> result;

    for (auto* p : parameters)
        result.add (p);

    return result;
}

AutomatableParameter* Plugin::getAutomatableParameterByID (const juce::String& paramID) const
{
    // If two parameters share an id, the one added first is found.
    for (auto* p : parameters)
        if (p->paramID == paramID)
            return p;

    return nullptr;
}

juce::Identifier Plugin::propertyNameForParameter (const juce::String& paramID)
{
    const bool valid = paramID.isNotEmpty() &&
                       paramID.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.") &&
                       !juce::CharacterFunctions::isDigit (paramID[0]) && paramID[0] != '-' && paramID[0] != '.';

    if (valid)
        return paramID;

    juce::String camel;
    bool upperNext = false;

    for (auto c : paramID)
    {
        if (!juce::CharacterFunctions::isLetterOrDigit (c))
        {
            // Separators before the first kept character do not capitalise it; later ones
            // capitalise the character that follows.
            upperNext = camel.isNotEmpty();
            continue;
        }

        // A name may not start with a digit, so "2nd gain" becomes "p2ndGain".
        if (camel.isEmpty() && juce::CharacterFunctions::isDigit (c))
            camel << "p";

        camel << (upperNext ? juce::CharacterFunctions::toUpperCase (c)
                            : (camel.isEmpty() ? juce::CharacterFunctions::toLowerCase (c) : c));
        upperNext = false;
    }

    // An id with no letters or digits at all, such as "!!", ends up here.
    return camel.isNotEmpty() ? camel : juce::String ("param");
}

juce::Array<juce::Identifier> Plugin::getPropertyNames() const
{
    auto names = boundProperties;

    for (auto* p : parameters)
        names.removeFirstMatchingValue (p->getBackingProperty());

    return names;
}

AutomatableParameter* Plugin::addParam (const juce::String& paramID, const juce::String& name,
                                        juce::NormalisableRange<float> range, float defaultValue,
                                        juce::CachedValue<float>* backing)
{
    const auto property = backing != nullptr ? backing->getPropertyID() : propertyNameForParameter (paramID);
    // The array holds a reference, so the returned pointer stays valid as long as the plugin does.
    auto* p = new AutomatableParameter (*this, paramID, name, range, defaultValue, backing, property);
    parameters.add (p);
    return p;
}

PluginList* Plugin::getOwnerList() const
{
    return edit.getPluginListForTree (state.getParent());
}

Track* Plugin::getOwnerTrack() const
{
    return edit.findTrackForState (state.getParent());
}

Clip* Plugin::getOwnerClip() const
{
    return edit.findClipForState (state.getParent());
}

bool Plugin::isPartOfEdit() const
{
    // ValueTree's == compares identity, not content, so a copy of the edit's tree does not count.
    // The setters ask this first so that a removed plugin adds nothing to the edit's undo history.
    for (auto v = state; v.isValid(); v = v.getParent())
        if (v == edit.state)
            return true;

    return false;
}

void Plugin::deleteFromParent()
{
    auto parent = state.getParent();

    if (parent.isValid() && isPartOfEdit())
    {
        // Removing the tree notifies listeners at once, and one of them may drop the last other
        // reference; this keeps the object alive until the call returns.
        Ptr keepAlive (this);
        parent.removeChild (state, getUndoManager());
    }
}

juce::UndoManager* Plugin::getUndoManager() const
{
    return &edit.getUndoManager();
}

AutomatableParameter* Plugin::findParameterForCurve (const juce::ValueTree& curve) const
{
    if (!curve.hasType (IDs::AUTOMATIONCURVE))
        return nullptr;

    return getAutomatableParameterByID (curve[IDs::paramID].toString());
}

void Plugin::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == state)
    {
        for (auto* p : parameters)
            if (p->getBackingProperty() == property)
                p->backingPropertyChanged();

        // Each refresher rereads its CachedValue from the tree before storing it, so it does not
        // matter which listener hears of the change first.
        for (auto& [name, refresh] : propertyRefreshers)
            if (name == property)
                refresh();

        return;
    }

    // A point of a curve, or a curve's own property.
    for (auto v = tree; v.isValid() && v != state; v = v.getParent())
        if (auto* p = findParameterForCurve (v))
        {
            p->curveChanged();
            return;
        }
}

void Plugin::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // A child added to the plugin's own tree may be a whole curve; anywhere else the parent may be
    // a curve that gained a point.
    if (auto* p = parent == state ? findParameterForCurve (child) : findParameterForCurve (parent))
        p->curveChanged();
}

void Plugin::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (auto* p = parent == state ? findParameterForCurve (child) : findParameterForCurve (parent))
        p->curveChanged();
}

} // namespace engine
