/*
 * Reads a window's XdndAware property, sets it again if it is missing, and appends one log entry
 * with the version found and the outcome. The drop callback is left unnamed because nothing here
 * calls it.
 */
#include "app/FallbackDropTarget.h"

#include "app/DataFolder.h"
#include "platform/XdndAware.h"

namespace zell
{
namespace
{
juce::String versionText (int version)
{
    // Negative values are results, not versions: 5 gives "0x5", notAnnounced gives "none" and
    // another negative value "unknown".
    if (version >= 0)
        return "0x" + juce::String::toHexString (version);
    return version == platform::XdndAware::notAnnounced ? "none" : "unknown";
}

} // namespace

void appendToDragDropLog (const juce::String& entry)
{
    // The stream opens at the end of an existing file, so earlier entries stay.
    juce::FileOutputStream out (dragDropLogFile(), 16384);
    if (out.openedOk())
        out.writeText (entry, false, false, "\r\n");
}

juce::File dragDropLogFile()
{
    return dataFolder().getChildFile ("DragDropLog.txt");
}

void installFallbackFileDropTarget (void* nativeWindowHandle, FileDropCallback)
{
    if (nativeWindowHandle == nullptr)
        return;

    using platform::XdndAware;
    const int version = XdndAware::versionOf (nativeWindowHandle);

    juce::String outcome;
    // Only a missing announcement is set again; a property that could not be read is left alone.
    if (version >= 0)
        outcome = "=> JUCE drop target already present; fallback not needed.";
    else if (version == XdndAware::notAnnounced && XdndAware::announce (nativeWindowHandle, XdndAware::juceVersion))
        outcome = "=> restored the window's XdndAware (JUCE's was missing); drops reach JUCE's drop handling.";
    else
        outcome = "=> XdndAware could not be read or set; drag-drop unavailable.";

    appendToDragDropLog ("\n[" + juce::Time::getCurrentTime().toString (true, true) + "] X11 XdndAware=" + versionText (version)
                 + "  " + outcome);
}
} // namespace zell
