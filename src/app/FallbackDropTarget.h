#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zell
{
/** A window's answer to dragged files: whether it takes these files at that point of the screen (logical desktop
    coordinates). isDragOver is true while the drag only hovers and false for the drop itself. */
using FileDropCallback =
    std::function<bool (const juce::StringArray& files, juce::Point<int> screenPosition, bool isDragOver)>;

/** Makes sure that a window on screen takes files dragged from the file manager, and appends the outcome to
    "DragDropLog.txt" in the data folder.

    On X11 a window is offered drops only while it announces drag and drop (its XdndAware property). JUCE's peer
    announces it and handles the drops itself, handing them to the window's juce::FileDragAndDropTarget components,
    so the check normally finds it there and leaves everything to JUCE. When the announcement is missing, it is
    restored, and JUCE's own handling takes the drops again. Either way the callback is not needed on Linux and is
    dropped: windows take their drops through juce::FileDragAndDropTarget.

    Call it once per window, after the window is on screen, with its peer's native handle; a null handle does
    nothing and logs nothing. A log that cannot be written is ignored. Message thread.
*/
void installFallbackFileDropTarget (void* nativeWindowHandle, FileDropCallback callback);

/** The log that installFallbackFileDropTarget appends to. */
juce::File dragDropLogFile();

/** Appends an entry to dragDropLogFile, each line break written as CR LF; the file is never shortened. An entry
    that cannot be written is lost without a word. Message thread. */
void appendToDragDropLog (const juce::String& entry);
} // namespace zell
