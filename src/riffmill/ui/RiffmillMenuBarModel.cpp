#include "riffmill/ui/RiffmillMenuBarModel.h"

#include "platform/CallSlot.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/RiffmillNativePanel.h"

namespace
{
const juce::StringArray menuNames{"Sketch", "Edit", "Song"};
} // namespace

RiffmillMenuBarModel::RiffmillMenuBarModel (RiffmillNativePanel& panelToUse)
    : panel (panelToUse)
{
}

RiffmillMenuBarModel::~RiffmillMenuBarModel() = default;

juce::StringArray RiffmillMenuBarModel::getMenuBarNames()
{
    return menuNames;
}

juce::PopupMenu RiffmillMenuBarModel::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    switch (topLevelMenuIndex)
    {
    case 0:
        return sketchMenu();
    case 1:
        return editMenu();
    case 2:
        return songMenu();
    default:
        return {};
    }
}

juce::PopupMenu RiffmillMenuBarModel::sketchMenu()
{
    sketchNames = riffmill::listSketchNames();
    const auto& shown = panel.getState().sketchName;

    juce::PopupMenu open;

    for (int i = 0; i < sketchNames.size(); ++i)
        open.addItem (firstOpenItem + i, sketchNames[i], true, sketchNames[i] == shown);

    juce::PopupMenu menu;
    menu.addItem (saveProject, "Save project  (Ctrl+S)");
    menu.addItem (saveProjectAs, "Save project as...  (Ctrl+Shift+S)");
    menu.addSeparator();
    menu.addItem (newSketch, "New Sketch");
    menu.addSubMenu ("Open", open, !sketchNames.isEmpty());
    menu.addSeparator();
    menu.addItem (saveSketch, "Save sketch");
    menu.addItem (saveSketchAs, "Save sketch as...");
    menu.addItem (renameSketch, "Rename...");
    menu.addItem (deleteSketch, "Delete...", !sketchNames.isEmpty());
    menu.addItem (openSongsFolder, "Open Songs Folder...");
    menu.addSeparator();
    menu.addItem (sendToZellbox, "Send to Zellbox");
    return menu;
}

juce::PopupMenu RiffmillMenuBarModel::editMenu()
{
    const auto& history = panel.getSongState().history;

    juce::PopupMenu menu;
    menu.addItem (undo, "Undo   (Ctrl+Z)", history.canUndo());
    menu.addItem (redo, "Redo   (Ctrl+Y)", history.canRedo());
    menu.addSeparator();
    menu.addItem (pasteChords, "Paste Chords...");
    menu.addSeparator();
    menu.addItem (lyricsPrompt, "Lyrics Prompt...");
    return menu;
}

juce::PopupMenu RiffmillMenuBarModel::songMenu()
{
    juce::PopupMenu menu;
    menu.addItem (syncPlay, "Sync Play - the band plays along with Zellbox", true,
                  panel.getSyncPlayButton().getToggleState());
    menu.addSeparator();
    menu.addItem (importChart, "Import Chart (chords over lyrics)...");
    menu.addSeparator();
    menu.addItem (transposeUp, "Transpose up a semitone");
    menu.addItem (transposeDown, "Transpose down a semitone");
    return menu;
}

void RiffmillMenuBarModel::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    auto& session = panel.getSketchSession();

    if (topLevelMenuIndex == 0)
    {
        if (menuItemID >= firstOpenItem)
        {
            // Only the names the menu showed when it was built.
            if (juce::isPositiveAndBelow (menuItemID - firstOpenItem, sketchNames.size()))
                session.cmdOpenSketch (sketchNames[menuItemID - firstOpenItem]);

            return;
        }

        switch (menuItemID)
        {
        case saveProject: zell::callSlot (panel.onSaveProject); break;
        case saveProjectAs: zell::callSlot (panel.onSaveProjectAs); break;
        case newSketch: session.cmdNewSketch(); break;
        case saveSketch: session.cmdSaveSketch(); break;
        case saveSketchAs: session.cmdSaveSketchAs(); break;
        case renameSketch: session.cmdRenameSketch(); break;
        case deleteSketch: session.confirmDeleteSketch(); break;
        case openSongsFolder: session.cmdOpenSongsFolder(); break;
        case sendToZellbox: panel.sendWholeSong(); break;
        default: break;
        }

        return;
    }

    if (topLevelMenuIndex == 1)
    {
        if (menuItemID == undo)
            panel.undo();
        else if (menuItemID == redo)
            panel.redo();
        else if (menuItemID == pasteChords)
            panel.openPasteChords();
        else if (menuItemID == lyricsPrompt)
            panel.openLyricsPrompt();

        return;
    }

    if (topLevelMenuIndex == 2)
    {
        if (menuItemID == syncPlay)
            panel.setSyncPlay (!panel.getSyncPlayButton().getToggleState());
        else if (menuItemID == transposeUp)
            panel.shiftKeyBox (1);
        else if (menuItemID == transposeDown)
            panel.shiftKeyBox (-1);
        else if (menuItemID == importChart)
            panel.openSongChart();
    }
}
