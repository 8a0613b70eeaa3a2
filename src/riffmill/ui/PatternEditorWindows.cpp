#include "riffmill/ui/PatternEditorWindows.h"

#include "app/FallbackDropTarget.h"
#include "riffmill/ui/DrumPatternEditorWindow.h"
#include "riffmill/ui/FillPatternEditorWindow.h"

namespace riffmill
{
PatternEditorWindows::PatternEditorWindows() = default;

PatternEditorWindows::~PatternEditorWindows()
{
    closeAll();
}

void PatternEditorWindows::closeAll()
{
    drum.reset();
    fill.reset();
    guitar.reset();
    bass.reset();
    melody.reset();
    piano.reset();
}

void installEditorFileDrops (juce::DocumentWindow& window, std::function<void (const juce::File&)> import)
{
    // The peer exists once the window is on screen; a window closed before this runs is left alone.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<juce::DocumentWindow> (&window), import = std::move (import)]
        {
            if (safe == nullptr)
                return;

            if (auto* peer = safe->getPeer())
                zell::installFallbackFileDropTarget (
                    peer->getNativeHandle(),
                    [safe, import] (const juce::StringArray& files, juce::Point<int>, bool isDragOver)
                    {
                        for (const auto& path : files)
                            if (const juce::File file (path); file.hasFileExtension ("mid;midi"))
                            {
                                if (!isDragOver && safe != nullptr)
                                    import (file);

                                return true;
                            }

                        return false;
                    });
        });
}
} // namespace riffmill
