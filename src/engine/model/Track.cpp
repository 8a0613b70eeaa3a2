/*
 * Binds a track to its tree node and works out what its state means within the edit. The
 * constructor ties the cached values to the node through the edit's undo manager and enters the
 * track in the edit's track cache; the destructor takes it out again. Indirect mute and solo are
 * found by breadth-first walks over parents, outputs and the links from getTracksFedDirectly(),
 * computed afresh on each call. Setters write only while the node still hangs under the edit's
 * tree.
 */
#include "engine/model/Track.h"

#include "engine/Identifiers.h"
#include "engine/ValueTreeUtilities.h"
#include "engine/model/Edit.h"

#include <deque>
#include <unordered_set>

namespace engine
{

Track::Track (Edit& e, const juce::ValueTree& v)
    : edit (e)
    , state (v)
    , itemID (EditItemID::fromID (v))
{
    auto* um = &edit.getUndoManager();
    name.referTo (state, IDs::name, um);
    mute.referTo (state, IDs::mute, um, false);
    solo.referTo (state, IDs::solo, um, false);
    hidden.referTo (state, IDs::hidden, um, false);
    colour.referTo (state, IDs::colour, um);
    automationMode.referTo (state, IDs::automationMode, um);
    edit.getTrackCache().add (*this);
}

Track::~Track()
{
    // The derived part is already destroyed at this point, so a listener that calls a virtual
    // method such as isAudioTrack() gets Track's own version.
    notifyListenersOfDeletion();
    edit.getTrackCache().remove (*this);
}

juce::UndoManager* Track::getUndoManager() const
{
    return &edit.getUndoManager();
}

juce::String Track::getName() const
{
    // The length limit is applied on reading too, because the node may hold a longer name than
    // setName() would write. A name of spaces alone counts as none.
    const auto stored = name.get().substring (0, maxNameLength);
    return stored.trim().isNotEmpty() ? stored : getDefaultName();
}

void Track::setName (const juce::String& newName)
{
    if (isPartOfEdit())
        name = newName.trim().substring (0, maxNameLength);
}

juce::String Track::getDefaultName() const
{
    return "Track";
}

bool Track::isMuted (bool includeMuteByDestination) const
{
    if (mute.get())
        return true;

    if (!includeMuteByDestination)
        return false;

    // Walks parents and output destinations; the visited set keeps a cyclic file from looping.
    std::unordered_set<const Track*> visited{this};
    std::deque<const Track*> queue{this};

    while (!queue.empty())
    {
        const auto* t = queue.front();
        queue.pop_front();

        if (t != this && t->mute.get())
            return true;

        juce::Array<const Track*> next;
        next.add (t->getParentTrack());

        if (auto* audio = dynamic_cast<const AudioTrack*> (t))
            next.add (audio->getOutput().getDestinationTrack());

        // Either entry may be null, and both routes can reach the same track, as when a track
        // outputs to a bus whose parent folder is also its own. insert() reports true only the
        // first time, so a track is queued once.
        for (auto* n : next)
            if (n != nullptr && visited.insert (n).second)
                queue.push_back (n);
    }

    return false;
}

void Track::setMute (bool shouldMute)
{
    if (isPartOfEdit())
        mute = shouldMute;
}

juce::Array<Track*> Track::getTracksFedDirectly() const
{
    juce::Array<Track*> fed;

    if (auto* audio = dynamic_cast<const AudioTrack*> (this))
        if (auto* destination = audio->getOutput().getDestinationTrack())
            fed.addIfNotAlreadyThere (destination);

    // A plain folder only groups its tracks; it counts as fed only when it is a submix.
    if (auto* folder = dynamic_cast<FolderTrack*> (getParentTrack()); folder != nullptr && folder->isSubmixFolder())
        fed.addIfNotAlreadyThere (folder);

    juce::Array<int> sendBuses;

    // Sends are read from the node's direct PLUGIN children. A missing bus number converts to 0,
    // so such a send matches returns on bus 0.
    for (const auto& child : state)
        if (child.hasType (IDs::PLUGIN) && child[IDs::type].toString() == "auxsend")
            sendBuses.addIfNotAlreadyThere ((int)child[IDs::busNumber]);

    // Several tracks may return the same bus, and then all of them are fed. This track's own
    // return is skipped, so it is not listed as feeding itself through a bus.
    if (!sendBuses.isEmpty())
        for (auto* other : edit.getAllTracks())
            if (other != this)
                for (const auto& child : other->state)
                    if (child.hasType (IDs::PLUGIN) && child[IDs::type].toString() == "auxreturn" &&
                        sendBuses.contains ((int)child[IDs::busNumber]))
                        fed.addIfNotAlreadyThere (other);

    return fed;
}

bool Track::isSoloedUpstream() const
{
    // Tracks feeding this one, transitively.
    std::unordered_map<const Track*, juce::Array<const Track*>> feeders;

    // getTracksFedDirectly() gives only outgoing links, so they are reversed here: if A feeds B, A
    // is added to feeders[B]. This visits every track of the edit, and tracks with sends scan all
    // the others again.
    for (auto* t : edit.getAllTracks())
        for (auto* destination : t->getTracksFedDirectly())
            feeders[destination].add (t);

    std::unordered_set<const Track*> visited{this};
    std::deque<const Track*> queue{this};

    while (!queue.empty())
    {
        const auto* t = queue.front();
        queue.pop_front();

        if (t != this && t->solo.get())
            return true;

        // For a track that nothing feeds, operator[] adds an empty array and the loop has no
        // turns.
        for (auto* f : feeders[t])
            if (visited.insert (f).second)
                queue.push_back (f);
    }

    return false;
}

bool Track::isSolo (bool includeIndirectSolo) const
{
    if (solo.get())
        return true;

    if (!includeIndirectSolo)
        return false;

    // Parents get a pass of their own because the walk below reaches a folder only when it is a
    // submix or an output leads there.
    for (auto* p = getParentTrack(); p != nullptr; p = p->getParentTrack())
        if (p->solo.get())
            return true;

    // Downstream: what this track feeds, transitively.
    std::unordered_set<const Track*> visited{this};
    std::deque<const Track*> queue{this};

    while (!queue.empty())
    {
        const auto* t = queue.front();
        queue.pop_front();

        if (t != this && t->solo.get())
            return true;

        for (auto* n : t->getTracksFedDirectly())
            if (visited.insert (n).second)
                queue.push_back (n);
    }

    // Downstream and upstream are walked separately and must not be merged. With A and B both
    // feeding C, a solo on A reaches C but not B; a single walk in both directions would go from B
    // through C to A and report B as soloed.
    return isSoloedUpstream();
}

void Track::setSolo (bool shouldSolo)
{
    if (isPartOfEdit())
        solo = shouldSolo;
}

bool Track::isHidden() const
{
    return hidden.get();
}

void Track::setHidden (bool shouldHide)
{
    setHidden (shouldHide, getUndoManager());
}

void Track::setHidden (bool shouldHide, juce::UndoManager* um)
{
    if (isPartOfEdit())
        hidden.setValue (shouldHide, um);
}

juce::Colour Track::getColour() const
{
    const auto text = colour.get().trim().removeCharacters ("#");

    // Text with anything but hex digits reads as no colour. The value is taken as ARGB, so eight
    // digits are needed for a visible colour: "00ff00" becomes 0x0000ff00, whose alpha is 0.
    if (text.isEmpty() || !text.containsOnly ("0123456789abcdefABCDEF"))
        return juce::Colours::transparentBlack;

    return juce::Colour ((juce::uint32)text.getHexValue64());
}

void Track::setColour (juce::Colour c)
{
    if (!isPartOfEdit())
        return;

    // Alpha 0 stands for no colour, so the property is removed instead of storing a transparent
    // value.
    if (c.getAlpha() == 0)
        removePropertyKeepingOrder (state, IDs::colour, getUndoManager());
    else
        colour = c.toString();
}

juce::String Track::automationModeToString (AutomationMode mode)
{
    switch (mode)
    {
    case AutomationMode::touch:
        return "touch";
    case AutomationMode::latch:
        return "latch";
    case AutomationMode::write:
        return "write";
    case AutomationMode::read:
        break;
    }

    return "read";
}

AutomationMode Track::automationModeFromString (const juce::String& text)
{
    if (text == "touch")
        return AutomationMode::touch;

    if (text == "latch")
        return AutomationMode::latch;

    if (text == "write")
        return AutomationMode::write;

    // Empty or unknown text falls back to read, which is also what a node without the property
    // gives.
    return AutomationMode::read;
}

AutomationMode Track::getAutomationMode() const
{
    return automationModeFromString (automationMode.get());
}

void Track::setAutomationMode (AutomationMode mode)
{
    if (isPartOfEdit())
        automationMode = automationModeToString (mode);
}

Track* Track::getParentTrack() const
{
    const auto parent = state.getParent();
    return parent.hasType (IDs::FOLDERTRACK) ? edit.findTrackForState (parent) : nullptr;
}

bool Track::isPartOfEdit() const
{
    // ValueTree's == compares the shared node, not its contents, so a copy of the edit's tree does
    // not count. The climb goes through all ancestors, so a track inside a removed folder is
    // detached as well.
    for (auto v = state; v.isValid(); v = v.getParent())
        if (v == edit.state)
            return true;

    return false;
}

juce::String Track::getSelectableDescription()
{
    return "Track: " + getName();
}

} // namespace engine
