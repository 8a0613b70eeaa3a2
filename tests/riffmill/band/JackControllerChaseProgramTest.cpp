#include "../../project/ProgramStartSupport.h"
#include "../../tracks/TransportBarProgramSupport.h"
#include "../ui/RiffmillProgramSupport.h"

#include "tracks/TransportBarRules.h"

#include <gtest/gtest.h>

#include <iostream>

// The real program on the JACK server with a project opened from the command line: a SoundFont organ whose clip
// plays a quarter-second note in bar 1 and presses the sustain pedal at bar 2 (120 BPM, bars of 2 s). Played past
// bar 3, then "Rewind to the start" clicked: the jump lifts the pedal, so the bar-1 note heard again ends within
// the organ's release after its note-off, where a pedal left down would hold it until bar 2 came round again.

using namespace programtest;

namespace
{
struct JackControllerChaseProgramTest : public JackProgramTest
{
};
} // namespace

TEST_F (JackControllerChaseProgramTest, JackRewindToTheStartLiftsThePedalOfTheBarItLeft)
{
    const auto& home = screen->home;
    const auto song = home.getChildFile ("Songs/pedal.zellbox");
    ASSERT_TRUE (song.getParentDirectory().createDirectory());
    // Drawbar organ (program 16): it sounds as long as a key or the pedal holds it.
    ASSERT_TRUE (song.replaceWithText (
        R"(<?xml version="1.0" encoding="UTF-8"?>
<EDIT appVersion="0.1.0">
  <TEMPOSEQUENCE><TEMPO startBeat="0" bpm="120"/><TIMESIG startBeat="0" numerator="4" denominator="4"/></TEMPOSEQUENCE>
  <TRACK id="10" name="Organ">
    <PLUGIN type="soundFont" id="11" instrument="16"/>
    <MIDICLIP id="12" name="Pedal" start="0" length="16">
      <SEQUENCE channel="1">
        <NOTE p="60" b="0" l="0.5" v="100"/>
        <CONTROL b="4" type="64" val="16256"/>
      </SEQUENCE>
    </MIDICLIP>
  </TRACK>
</EDIT>
)"));

    const auto portsBefore = juce::StringArray::fromLines (engine::test::runTool ({"jack_lsp"}));
    program = std::make_unique<ProgramStart> (*screen, home, "program.log", song, juce::String());
    const auto id = waitForWindow (*screen, "^pedal  -  Zellbox [0-9.]+$");
    ASSERT_TRUE (id.isNotEmpty()) << program->logText();
    const auto outputs = engine::test::waitForNewOutputPorts (portsBefore, 30000);
    ASSERT_EQ (outputs.size(), 2) << engine::test::runTool ({"jack_lsp"});

    const auto info = windowInfo (*screen, id);
    const auto shots = home.getChildFile ("shots");
    shots.createDirectory();
    const auto barTop = transportbartest::waitForBarTop (
        [&] (const juce::File& shot) {
            screen->x ({"import", "-window", id, shot.getFullPathName()});
        },
        shots.getChildFile ("window.png"));
    ASSERT_GE (barTop, 0) << "no transport bar in " << shots.getChildFile ("window.png").getFullPathName();

    const auto toStart = transportbar::layoutFor (info.width, 48).toStart;
    const auto recording = home.getChildFile ("pedal.wav");
    programtest::BandTake take (recording, outputs, 12);
    ASSERT_TRUE (take.started);

    screen->x ({"xdotool", "windowactivate", "--sync", id});
    screen->x ({"xdotool", "mousemove", juce::String (info.x + info.width / 2), juce::String (info.y + 400)});
    take.until (0.5);
    screen->x ({"xdotool", "key", "space"});
    // Past bar 3 (4 s), with the pedal down since bar 2.
    take.until (6.0);
    const auto rewound = take.since();
    screen->x ({"xdotool", "mousemove", juce::String (info.x + toStart.getCentreX()),
                juce::String (info.y + barTop + toStart.getCentreY()), "click", "1"});
    take.until (9.0);
    screen->x ({"xdotool", "key", "space"});
    take.recorder.waitForProcessToFinish (30000);
    EXPECT_TRUE (shootWindow (*screen, id, shots.getChildFile ("zellbox-chase-rewound.png")).isValid());

    juce::String output;
    ASSERT_EQ (engine::test::runPython (soundRunsScript, {recording.getFullPathName(), "-50"}, output), 0) << output;
    std::cout << "runs of sound (start s, length s, Hz, peak):\n" << output << std::endl;
    const auto runs = juce::StringArray::fromLines (output.trim());
    // The note once after Play and once after Rewind (the clock's start runs a little ahead of jack_rec's).
    ASSERT_EQ (runs.size(), 2) << output;
    const auto second = juce::StringArray::fromTokens (runs[1], " ", {});
    EXPECT_GT (second[0].getDoubleValue(), rewound - 1.0) << output;
    // It stops within the organ's release after its note-off at 0.25 s; a pedal left down would hold it on.
    EXPECT_LT (second[1].getDoubleValue(), 0.25 + 0.8) << output;
    EXPECT_EQ (second.size(), 4) << "still sounding at the end: " << output;
}
