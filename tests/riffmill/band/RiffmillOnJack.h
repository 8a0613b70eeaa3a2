#pragma once

#include "../ui/RiffmillProgramSupport.h"

#include "engine/devices/DeviceTestSupport.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/RiffmillPanelLayout.h"

#include <gtest/gtest.h>

namespace programtest
{

/** The real program on the JACK server with a sketch open in its Riffmill window: the sketch is written into the
    data folder and chosen as the last one, the window opens by the test steps, and the program's two outputs are
    found among the server's ports. */
struct RiffmillOnJack
{
    static constexpr int width = 1120, height = 760;

    juce::File dataFolder() const { return screen.home.getChildFile (".config").getChildFile ("Zellbox"); }

    /** Starts it; check ready afterwards (a failure has been reported). */
    void start (const riffmill::Song& song, const juce::String& sketchName)
    {
        const auto data = dataFolder();
        ASSERT_TRUE (data.getChildFile ("Sketches").createDirectory());
        ASSERT_TRUE (riffmill::writeSketchFile (data.getChildFile ("Sketches").getChildFile (sketchName + ".json"),
                                                riffmill::sketchJsonText (song, {}, {}, {})));
        ASSERT_TRUE (data.getChildFile ("Zellbox.settings")
                         .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                           "  <VALUE name=\"rmLastSketch\" val=\"" +
                                           sketchName + "\"/>\n</PROPERTIES>\n"));

        const auto portsBefore = engine::test::portsBeforeOpening();
        program = std::make_unique<RiffmillProgram> (screen);
        log = program->log;
        ASSERT_TRUE (program->openRiffmill()) << log.loadFileAsString();
        const auto id = program->window;
        outputs = engine::test::waitForNewOutputPorts (portsBefore);
        ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ") << "\n" << log.loadFileAsString();

        riffmill::PanelLayoutInput input;
        input.width = width;
        input.height = height - RiffmillWindow::menuBarHeight;
        input.featureRowsWanted = riffmill::wantedFeatureRows (song);
        layout = riffmill::layoutPanel (input);
        window = windowInfo (screen, id);
        ready = true;
    }

    /** Clicks the middle of a part of the panel with xdotool. */
    void click (juce::Rectangle<int> area) const
    {
        screen.x ({"xdotool", "mousemove", juce::String (window.x + area.getCentreX()),
                   juce::String (window.y + RiffmillWindow::menuBarHeight + area.getCentreY()), "click", "1"});
    }

    const DisplayWithWindowManager& screen;
    std::unique_ptr<RiffmillProgram> program;
    juce::File log;
    juce::StringArray outputs; ///< the program's two outputs, in order
    riffmill::PanelLayout layout;
    WindowInfo window;
    bool ready = false;
};

} // namespace programtest
