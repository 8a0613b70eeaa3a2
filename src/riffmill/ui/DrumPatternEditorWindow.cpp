/*
 * Sets up a resizable window around its panel member, shows it at once and passes dropped MIDI
 * files to the panel's import.
 */
#include "riffmill/ui/DrumPatternEditorWindow.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"
#include "riffmill/ui/PatternEditorWindows.h"

DrumPatternEditorWindow::DrumPatternEditorWindow()
    : juce::DocumentWindow (title, zell::palette::window, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setContentNonOwned (&panel, false);
    centreWithSize (width, height);
    setVisible (true);

    riffmill::installEditorFileDrops (*this, [&panel = panel] (const juce::File& file) { panel.importMidi (file); });
}

DrumPatternEditorWindow::~DrumPatternEditorWindow()
{
    // The panel member is destroyed before the window base class, so the base must let go of it
    // first.
    clearContentComponent();
}

void DrumPatternEditorWindow::closeButtonPressed()
{
    zell::callSlot (onClose);
}
