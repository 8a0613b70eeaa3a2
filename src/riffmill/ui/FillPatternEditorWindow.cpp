/*
 * Puts the fill editor panel in a resizable native window and hands close presses and dropped
 * files on to their handlers.
 */
#include "riffmill/ui/FillPatternEditorWindow.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"
#include "riffmill/ui/PatternEditorWindows.h"

FillPatternEditorWindow::FillPatternEditorWindow()
    : juce::DocumentWindow (title, zell::palette::window, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setContentNonOwned (&panel, false);
    centreWithSize (width, height);
    setVisible (true);
    riffmill::installEditorFileDrops (*this, [&panel = panel] (const juce::File& file) { panel.importMidiLater (file); });
}

FillPatternEditorWindow::~FillPatternEditorWindow()
{
    // The panel is a member that the window does not own, so it is detached before members are
    // destroyed.
    clearContentComponent();
}

void FillPatternEditorWindow::closeButtonPressed()
{
    zell::callSlot (onClose);
}
