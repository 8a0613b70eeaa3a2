#include "../../plugins/OwnPluginTestSupport.h"

#include "engine/EngineTestSupport.h"
#include "engine/model/EditFileOperations.h"
#include "riffmill/model/SongJson.h"

#include <gtest/gtest.h>

#if defined(ZELLBOX_RIFFMILL_PATH)
// zellbox-riffmill bandmix: a sketch's band mix on a track per lane, read back by python's xml.etree.
namespace
{
/** A line per track of a saved project: its name and its plugin types in order. */
const char* const chainsInProject = R"(
import sys, xml.etree.ElementTree as ET
for track in ET.parse(sys.argv[1]).getroot().iter('TRACK'):
    print(' '.join([track.get('name')] + [p.get('type') for p in track.findall('PLUGIN')]))
)";

/** Whether two saved projects hold the same tree, element by element with their attributes. */
const char* const sameTree = R"(
import sys, xml.etree.ElementTree as ET
def shape(e):
    return (e.tag, sorted(e.attrib.items()), [shape(c) for c in e])
print('same' if shape(ET.parse(sys.argv[1]).getroot()) == shape(ET.parse(sys.argv[2]).getroot()) else 'different')
)";

struct BandMixProgram : public zell::test::OwnPluginFixture
{
    BandMixProgram() { folder.createDirectory(); }
    ~BandMixProgram() override { folder.deleteRecursively(); }

    static int run (const juce::StringArray& arguments, juce::String& output)
    {
        juce::StringArray command{ZELLBOX_RIFFMILL_PATH, "bandmix"};
        command.addArray (arguments);
        return engine::test::runProgram (command, output, 60000);
    }

    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("band-mix", {});
};
} // namespace

TEST_F (BandMixProgram, EveryLanesRowBecomesTheSavedChainAndBadInputSaysWhy)
{
    riffmill::Song song;
    auto& mix = song.bandMix;
    mix.lanes[0] = {0, 0, 0, 0, 0, 30};     // pad: reverb
    mix.lanes[1] = {120, 0, 0, 0, 40, 0};   // bass: low cut and compression
    mix.lanes[2] = {0, 3, -2, 4, 0, 0};     // piano: equaliser
    mix.lanes[3] = {90, 0, 0, 2, 0, 25};    // guitar: all three
    mix.lanes[4] = {0, 0, 0, 0, 0, 0};      // melody: dry
    mix.lanes[5] = {0, 0, 0, 0, 60, 10};    // drums: compression and reverb
    mix.reverbType = 2;
    const auto sketch = folder.getChildFile ("Mixed.json");
    ASSERT_TRUE (sketch.replaceWithText (juce::JSON::toString (riffmill::songToVar (song))));

    const auto out = folder.getChildFile ("Mixed.zellbox");
    juce::String output;
    ASSERT_EQ (run ({sketch.getFullPathName(), out.getFullPathName()}, output), 0) << output;

    const juce::String strip = "volume zellGate 4bandEq compressor zellStripMeter";
    const juce::StringArray expected{"Pad reverb volume level",
                                     "Bass lowpass " + strip + " volume level",
                                     "Piano " + strip + " volume level",
                                     "Guitar lowpass " + strip + " reverb volume level",
                                     "Melody volume level",
                                     "Drums " + strip + " reverb volume level"};
    EXPECT_EQ (juce::StringArray::fromLines (output.trim()), expected) << output;

    juce::String saved;
    ASSERT_EQ (engine::test::runPython (chainsInProject, {out.getFullPathName()}, saved), 0) << saved;
    EXPECT_EQ (juce::StringArray::fromLines (saved.trim()), expected) << saved;

    // The project loads as it was written and saves again to the same tree.
    juce::String error;
    auto state = engine::EditFileOperations::loadEditState (out, error);
    ASSERT_TRUE (state.isValid()) << error;
    auto edit = engine::Edit::createEdit ({engine, state, {}}, &error);
    ASSERT_NE (edit, nullptr) << error;
    const auto again = folder.getChildFile ("Again.zellbox");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (*edit, again).wasOk());
    ASSERT_EQ (engine::test::runPython (sameTree, {out.getFullPathName(), again.getFullPathName()}, saved), 0)
        << saved;
    EXPECT_EQ (saved.trim(), "same");

    // Bad input: a missing sketch, a file that holds no sketch, a folder to write to, an argument short.
    const auto notASketch = folder.getChildFile ("Notes.txt");
    ASSERT_TRUE (notASketch.replaceWithText ("just words"));
    const auto before = out.loadFileAsString();
    const juce::StringArray bad[] = {{folder.getChildFile ("Missing.json").getFullPathName(), out.getFullPathName()},
                                     {notASketch.getFullPathName(), out.getFullPathName()},
                                     {sketch.getFullPathName(), folder.getFullPathName()},
                                     {sketch.getFullPathName()}};

    for (const auto& arguments : bad)
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        EXPECT_NE (run (arguments, output), 0);
        EXPECT_TRUE (output.contains ("zellbox-riffmill: ")) << output;
    }

    EXPECT_EQ (out.loadFileAsString(), before);
}
#endif
