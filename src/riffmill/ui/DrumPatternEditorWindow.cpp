#include "riffmill/ui/DrumPatternEditorWindow.h"

#include "app/FallbackDropTarget.h"
#include "app/Palette.h"
#include "platform/CallSlot.h"

DrumPatternEditorWindow::DrumPatternEditorWindow()
    : juce::DocumentWindow (title, zell::palette::window, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setContentNonOwned (&panel, false);
    centreWithSize (width, height);
    setVisible (true);

    // The peer exists once the window is on screen; a window closed before this runs is left alone.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<DrumPatternEditorWindow> (this)]
        {
            if (safe == nullptr)
                return;

            if (auto* peer = safe->getPeer())
                zell::installFallbackFileDropTarget (
                    peer->getNativeHandle(),
                    [safe] (const juce::StringArray& files, juce::Point<int>, bool isDragOver)
                    {
                        for (const auto& path : files)
                            if (const juce::File file (path); file.hasFileExtension ("mid;midi"))
                            {
                                if (!isDragOver && safe != nullptr)
                                    safe->getPanel().importMidi (file);

                                return true;
                            }

                        return false;
                    });
        });
}

DrumPatternEditorWindow::~DrumPatternEditorWindow()
{
    clearContentComponent();
}

void DrumPatternEditorWindow::closeButtonPressed()
{
    zell::callSlot (onClose);
}
