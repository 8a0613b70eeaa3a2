/*
 * Merges repeated change calls into one asynchronous callback, and sends the deletion notice a
 * single time however often it is asked for.
 */
#include "engine/Selectable.h"

namespace engine
{

Selectable::~Selectable()
{
    // A subclass that forgot notifyListenersOfDeletion() still lets its listeners go.
    notifyListenersOfDeletion();
    cancelPendingUpdate();
}

void Selectable::changed()
{
    if (!listeners.isEmpty())
        triggerAsyncUpdate();
}

void Selectable::dispatchPendingChange()
{
    handleUpdateNowIfNeeded();
}

void Selectable::notifyListenersOfDeletion()
{
    if (hasNotifiedDeletion)
        return;

    // Set before the listeners are called, so the base destructor's later call sends nothing more.
    hasNotifiedDeletion = true;
    listeners.call ([this] (Listener& l) { l.selectableObjectAboutToBeDeleted (this); });
}

void Selectable::handleAsyncUpdate()
{
    listeners.call ([this] (Listener& l) { l.selectableObjectChanged (this); });
}

} // namespace engine
