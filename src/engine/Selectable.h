#pragma once

#include <juce_events/juce_events.h>

namespace engine
{

/** Something the user can select: a track, clip or plugin. It tells its listeners, asynchronously, that it has
    changed, and synchronously that it is about to be deleted. Message thread only. */
class Selectable : private juce::AsyncUpdater
{
public:
    Selectable() = default;
    ~Selectable() override;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void selectableObjectChanged (Selectable*) = 0;
        virtual void selectableObjectAboutToBeDeleted (Selectable*) = 0;
    };

    void addSelectableListener (Listener* l) { listeners.add (l); }
    void removeSelectableListener (Listener* l) { listeners.remove (l); }

    /** A short text naming the object for the user. */
    virtual juce::String getSelectableDescription() = 0;

    /** Posts a change message to the listeners. */
    void changed();

    /** Sends the change message now if one is pending. */
    void dispatchPendingChange();

protected:
    /** Subclasses call this first thing in their destructor. */
    void notifyListenersOfDeletion();

private:
    void handleAsyncUpdate() override;

    juce::ListenerList<Listener> listeners;
    bool hasNotifiedDeletion = false;

    JUCE_DECLARE_NON_COPYABLE (Selectable)
};

} // namespace engine
