#pragma once

#include "ClipComponentTestSupport.h"
#include "OwnDisplayProgram.h"

namespace programtest
{
/** A clip fixture whose song the real program opens on an X server of the test's own, with the program's home and
    the song's folder under the fixture's folder. */
struct SongOnDisplayFixture : public cliptest::ClipFixture
{
    void SetUp() override { ASSERT_TRUE (screen.display.isNotEmpty()) << "no X server"; }

    OwnDisplay screen;
    const juce::File home = folder.getChildFile ("home");

    /** The song file of that name in a folder of its own, made together with the home's settings folder; a file
        that is no file when they could not be made. */
    juce::File songFile (const juce::String& name) const
    {
        const auto project = folder.getChildFile ("song").getChildFile (name);
        return home.getChildFile (".config").createDirectory() && project.getParentDirectory().createDirectory()
                   ? project
                   : juce::File();
    }

    /** The program's visible window whose name matches, asked to take 1400 x 800; empty when none showed. */
    juce::String showWindow (const juce::String& namePattern) const
    {
        const auto window = screen.waitForWindow (namePattern);

        if (window.isNotEmpty())
            screen.x ({"xdotool", "windowsize", window, "1400", "800"});

        return window;
    }
};
} // namespace programtest
