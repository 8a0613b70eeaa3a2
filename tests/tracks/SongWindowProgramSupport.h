#pragma once

#include "../app/ProgramOnDisplay.h"
#include "TransportBarProgramSupport.h"

// The start that the real program's window tests on JACK share: a home of the program's own with its settings and
// a folder for the song, the song's window waited for, and that window brought to a size that holds.
namespace transportbartest
{
/** A new home for the program in the temp folder, named after name: home/.config/Zellbox/Zellbox.settings holds a
    VALUE for each "key=value" of settings, and home/songs is there for the test's song. A file that is no file
    when one of them could not be made. */
inline juce::File makeProgramHome (const juce::String& name, const juce::StringArray& settings)
{
    const auto home =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, {}, false);
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n");

    for (const auto& setting : settings)
        text << "  <VALUE name=\"" << setting.upToFirstOccurrenceOf ("=", false, false) << "\" val=\""
             << setting.fromFirstOccurrenceOf ("=", false, false) << "\"/>\n";

    text << "</PROPERTIES>\n";
    const auto zellbox = home.getChildFile (".config/Zellbox");

    if (!zellbox.createDirectory() || !zellbox.getChildFile ("Zellbox.settings").replaceWithText (text) ||
        !home.getChildFile ("songs").createDirectory())
        return {};

    return home;
}

/** The id of the first visible window whose name matches the pattern, waited for; empty when none showed. */
inline juce::String waitForWindow (const juce::String& namePattern, int timeoutMs)
{
    juce::String window;
    childtest::waitFor (
        [&]
        {
            window = juce::StringArray::fromLines (
                x ({"xdotool", "search", "--onlyvisible", "--name", namePattern}).trim())[0];
            return window.isNotEmpty();
        },
        timeoutMs);
    return window;
}

/** Sizes the window to width x 800, asked again until it holds: a window that is still settling at start may take
    its own size back. */
inline bool resizeWindow (const juce::String& window, int width)
{
    return childtest::waitFor (
        [&]
        {
            if (x ({"xwininfo", "-id", window}).contains ("Width: " + juce::String (width)))
                return true;

            x ({"xdotool", "windowsize", window, juce::String (width), "800"});
            juce::Thread::sleep (300);
            return false;
        },
        15000);
}

/** The x of the red playhead column in the area (red down at least three quarters of it), or -1. */
inline int playheadColumn (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());

    for (int x = area.getX(); x < area.getRight(); ++x)
    {
        int red = 0, all = 0;

        for (int y = area.getY(); y < area.getBottom(); y += 4, ++all)
            red += uitest::rgbDistance (image.getPixelAt (x, y), juce::Colour (0xffff0000)) <= 30;

        if (all > 0 && red * 4 >= all * 3)
            return x;
    }

    return -1;
}
} // namespace transportbartest
