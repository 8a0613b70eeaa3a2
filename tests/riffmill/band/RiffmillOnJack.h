#pragma once

#include "../../app/ProgramOnDisplay.h"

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

        const auto portsBefore = juce::StringArray::fromLines (engine::test::runTool ({"jack_lsp"}));
        const auto go = screen.home.getChildFile ("go");
        log = screen.home.getChildFile ("program.log");
        program = std::make_unique<Program> (
            screen, juce::StringArray{}, log,
            juce::StringArray{"ZELLBOX_TEST_STEPS=wait-for " + go.getFullPathName() + "\nriffmill"});
        ASSERT_TRUE (waitFor ([&] { return screen.mainWindow().isNotEmpty(); }, 30000)) << log.loadFileAsString();
        ASSERT_TRUE (go.create());
        ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Riffmill$").isNotEmpty(); }, 20000))
            << log.loadFileAsString();
        const auto id = screen.mainWindow ("^Riffmill$");
        ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).width == width; }, 5000));

        ASSERT_TRUE (waitFor (
            [&]
            {
                outputs.clear();

                for (auto port : juce::StringArray::fromLines (engine::test::runTool ({"jack_lsp"})))
                    if (!portsBefore.contains (port) && (port.endsWith (":out_1") || port.endsWith (":out_2")))
                        outputs.add (port.trim());

                return outputs.size() == 2;
            },
            10000))
            << outputs.joinIntoString (", ") << "\n"
            << log.loadFileAsString();
        outputs.sort (false);

        riffmill::PanelLayoutInput input;
        input.width = width;
        input.height = height;
        input.featureRowsWanted = riffmill::wantedFeatureRows (song);
        layout = riffmill::layoutPanel (input);
        window = windowInfo (screen, id);
        ready = true;
    }

    /** Clicks the middle of a part of the panel with xdotool. */
    void click (juce::Rectangle<int> area) const
    {
        screen.x ({"xdotool", "mousemove", juce::String (window.x + area.getCentreX()),
                   juce::String (window.y + area.getCentreY()), "click", "1"});
    }

    const DisplayWithWindowManager& screen;
    std::unique_ptr<Program> program;
    juce::File log;
    juce::StringArray outputs; ///< the program's two outputs, in order
    riffmill::PanelLayout layout;
    WindowInfo window;
    bool ready = false;
};

} // namespace programtest
