/*
 * Closes the six pattern editor windows together and gives editors their MIDI file drops. Drops
 * arrive by two routes: MidiFileDropPanel handles JUCE's own drag callbacks and highlights itself,
 * while installEditorFileDrops hooks a fallback target to the native window. Both use
 * firstMidiFile to pick the file, so a drop of several files imports one.
 */
#include "riffmill/ui/PatternEditorWindows.h"

#include "app/FallbackDropTarget.h"
#include "riffmill/ui/DrumPatternEditorWindow.h"
#include "riffmill/ui/FillPatternEditorWindow.h"
#include "riffmill/ui/PitchedPatternEditorWindows.h"

namespace riffmill
{
PatternEditorWindows::PatternEditorWindows() = default;

PatternEditorWindows::~PatternEditorWindows()
{
    closeAll();
}

// Resetting an empty pointer does nothing, so this may run again, as it does in the destructor
// after an explicit call.
void PatternEditorWindows::closeAll()
{
    drum.reset();
    fill.reset();
    guitar.reset();
    bass.reset();
    melody.reset();
    piano.reset();
}

bool anyMidiFile (const juce::StringArray& paths)
{
    for (const auto& path : paths)
        if (path.endsWithIgnoreCase (".mid") || path.endsWithIgnoreCase (".midi"))
            return true;

    return false;
}

juce::File firstMidiFile (const juce::StringArray& paths)
{
    // The extension test takes a semicolon-separated list and ignores case. When nothing matches,
    // an empty File is returned, which callers compare with juce::File().
    for (const auto& path : paths)
        if (const juce::File file (path); file.hasFileExtension ("mid;midi"))
            return file;

    return {};
}

void paintFileDragOver (juce::Graphics& g, juce::Rectangle<int> area)
{
    const juce::Colour accent (0xff1abc9cu);
    // An alpha of 46 out of 255 is about 18 %, so the editor stays readable under the tint.
    g.setColour (accent.withAlpha ((juce::uint8)46));
    g.fillRect (area);
    g.setColour (accent);
    g.drawRect (area, 2);
}

void installEditorFileDrops (juce::DocumentWindow& window, std::function<void (const juce::File&)> import)
{
    // The peer exists once the window is on screen; a window closed before this runs is left alone.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<juce::DocumentWindow> (&window), import = std::move (import)]
        {
            if (safe == nullptr)
                return;

            // A window that is not on the desktop has no peer, and then no target is installed.
            if (auto* peer = safe->getPeer())
                zell::installFallbackFileDropTarget (
                    peer->getNativeHandle(),
                    [safe, import] (const juce::StringArray& files, juce::Point<int>, bool isDragOver)
                    {
                        // Runs both while files hover and when they are dropped. Hovering only
                        // reports whether there is a MIDI file to take; the import happens on the
                        // drop, and only if the window still exists.
                        const auto file = firstMidiFile (files);

                        if (file != juce::File() && !isDragOver && safe != nullptr)
                            import (file);

                        return file != juce::File();
                    });
        });
}

//==============================================================================
void MidiFileDropPanel::setDragOver (bool over)
{
    dragOver = over;
    repaint();
}

void MidiFileDropPanel::paintOverChildren (juce::Graphics& g)
{
    if (dragOver)
        paintFileDragOver (g, getLocalBounds());
}

bool MidiFileDropPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    return anyMidiFile (files);
}

void MidiFileDropPanel::fileDragEnter (const juce::StringArray&, int, int)
{
    setDragOver (true);
}

void MidiFileDropPanel::fileDragExit (const juce::StringArray&)
{
    setDragOver (false);
}

void MidiFileDropPanel::filesDropped (const juce::StringArray& files, int, int)
{
    // The drag is over whether or not a file is imported, so the highlight goes first.
    setDragOver (false);

    if (const auto file = firstMidiFile (files); file != juce::File())
        midiFileDropped (file);
}
} // namespace riffmill
