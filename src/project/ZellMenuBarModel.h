#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TransportBar;
struct TimelineCommands;

/** The main window's menu bar: File, Edit, View, Preferences, Song and Help. It holds no command of its own: every
    item calls one of the transport bar's command slots, which the main window fills, and an empty slot does
    nothing. Menus are built afresh each time they open, so ticks and enabled states show the state of that moment;
    an item whose slot is empty (or whose slot only runs a timeline command that is empty) is disabled and says it
    is not available yet. Message thread only. */
class ZellMenuBarModel : public juce::MenuBarModel
{
public:
    /** The timeline commands, when given, decide the Edit menu's items and the MIDI export; without them the
        transport bar's slots alone decide. */
    explicit ZellMenuBarModel (TransportBar&, const TimelineCommands* = nullptr);
    ~ZellMenuBarModel() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    /** Top-level indexes. */
    enum Menu
    {
        fileMenu,
        editMenu,
        viewMenu,
        preferencesMenu,
        songMenu,
        helpMenu
    };

    /** The File menu's ids of the recent and example entries: Open is firstRecentOpen + i, Remove from list
        firstRecentRemove + i, an example firstExample + i. */
    static constexpr int clearRecentId = 19, firstRecentOpen = 20, firstRecentRemove = 40, firstExample = 200;

    /** The Edit menu's item that turns the plugins kept off since they crashed or stopped the program on again. */
    static constexpr int turnPluginsOnAgainId = 17;

private:
    TransportBar& transportBar;
    const TimelineCommands* timelineCommands;
    juce::StringArray recentProjects; // as fetched when the File menu was last built
    juce::StringArray exampleSongs;

    juce::PopupMenu fileMenuItems();
    juce::PopupMenu editMenuItems() const;
    juce::PopupMenu songMenuItems() const;
    juce::PopupMenu helpMenuItems() const;
    juce::PopupMenu viewMenuItems() const;
    juce::PopupMenu preferencesMenuItems() const;
    void fileItemSelected (int id);
    void viewItemSelected (int id);
    void preferencesItemSelected (int id);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZellMenuBarModel)
};
