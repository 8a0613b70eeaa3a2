/*
 * Opens at most one live strip window per track, a null track standing for the master, and closes
 * those whose track has left its edit. The caller's array both owns the windows and is searched
 * for one already open, so it must outlive the close handlers, which refer to it. A window is made
 * only once the equaliser and the compressor have been found.
 */
#include "project/ChannelStripCommand.h"

#include "app/WindowFunctions.h"
#include "engine/model/PluginList.h"
#include "engine/model/Track.h"
#include "mixer/ChannelStripWindow.h"

ChannelStripWindow* mainwindow::openChannelStrip (juce::OwnedArray<juce::DocumentWindow>& windows,
                                                  engine::PluginList& list, engine::Track* track,
                                                  juce::Component& owner)
{
    for (auto* window : windows)
        if (auto* strip = dynamic_cast<ChannelStripWindow*> (window);
            strip != nullptr && !strip->closed && strip->track.get() == track)
        {
            strip->toFront (true);
            return strip;
        }

    zell::completeChannelStrip (list);
    const auto parts = zell::findStripParts (list);

    if (parts.eq == nullptr || parts.comp == nullptr)
        return nullptr;

    const auto title = track != nullptr ? "Channel Strip  -  " + track->getName() : juce::String ("Master Strip");
    auto* window = new ChannelStripWindow (title, parts);
    window->track = track;
    zell::setOwnerWindow (*window, owner);

    // Not deleted inside its own close button's handler: the list lets go of it at once, so a request for the same
    // strip makes a new window, and the message loop deletes it.
    window->onClose = [&windows] (ChannelStripWindow& closing)
    {
        // A second close before the queued deletion finds the window gone from the list and stops;
        // otherwise it would be deleted twice.
        if (!windows.contains (&closing))
            return;

        zell::activateOwnerWindow (closing);
        closing.setVisible (false);
        windows.removeObject (&closing, false);
        std::shared_ptr<ChannelStripWindow> last (&closing);
        juce::MessageManager::callAsync ([last] {});
    };
    windows.add (window);
    window->closed = false;
    return window;
}

void mainwindow::closeStripWindowsOfRemovedTracks (juce::OwnedArray<juce::DocumentWindow>& windows)
{
    // Runs backwards because each removal moves the later windows down. The master's strip has no
    // track and stays.
    for (int i = windows.size(); --i >= 0;)
        if (auto* strip = dynamic_cast<ChannelStripWindow*> (windows[i]);
            strip != nullptr && strip->track != nullptr && !strip->track->isPartOfEdit())
            windows.remove (i);
}
