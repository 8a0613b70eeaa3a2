#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ChannelStripWindow;

namespace engine
{
class PluginList;
class Track;
} // namespace engine

/** The main window's channel-strip command: one strip window per track and one for the master, kept in the main
    window's list of the open edit's windows. Message thread only. */
namespace mainwindow
{
/** Brings the track's (or, for none, the master's) open strip window to the front; otherwise completes the strip in
    the list and, when it has its equaliser and compressor, opens a window owned by owner and keeps it in windows.
    Returns the window shown, or null when the strip cannot be shown. */
ChannelStripWindow* openChannelStrip (juce::OwnedArray<juce::DocumentWindow>& windows, engine::PluginList&,
                                      engine::Track* track, juce::Component& owner);

/** Closes the strip windows of tracks that have left their edit. */
void closeStripWindowsOfRemovedTracks (juce::OwnedArray<juce::DocumentWindow>& windows);
} // namespace mainwindow
