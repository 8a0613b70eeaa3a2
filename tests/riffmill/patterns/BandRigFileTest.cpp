/*
 * Checks how band rigs and user styles pass between JSON and memory, which defaults fill the gaps,
 * and what is refused or dropped. The fromVar tests parse literals and touch no file; the
 * LibraryTest ones go through a library folder and let Python look at what was saved, so the
 * writer is not judged by its own reader. Lane kinds are numbers in memory and names in the file:
 * 0 GM, 1 SoundFont, 2 VSTi, 3 HardwareMidi. User styles are also held in a list reached without a
 * folder, which both saving and loading replace.
 */
#include "riffmill/patterns/BandRigFile.h"
#include "riffmill/patterns/StyleLibrary.h"

#include "LibraryTestFolder.h"

using librarytest::LibraryTest;

namespace
{
// Text that does not parse gives a void var, not an error, so a typing mistake in a literal shows
// up in these tests as unexpected default values.
juce::var parsed (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}

void expectDefaultLane (const BandLane& lane)
{
    // The default plugin name is taken from a fresh lane, so this helper does not depend on its
    // wording.
    const BandLane defaults;
    EXPECT_EQ (lane.kind, 0);
    EXPECT_EQ (lane.gmProgram, 0);
    EXPECT_EQ (lane.pluginProgram, -1);
    EXPECT_EQ (lane.midiChannel, 1);
    EXPECT_EQ (lane.level, 1.0f);
    EXPECT_EQ (lane.pan, 0.0f);
    EXPECT_TRUE (lane.fx.isEmpty());
    EXPECT_EQ (lane.pluginName, defaults.pluginName);
}
} // namespace

// A rig file's lanes fill the rig's lanes from the first; what is missing takes the defaults, nothing is clamped.
TEST (BandRigFromVar, ReadsTheFirstSixLanesWithTheirDefaults)
{
    // Three lanes are given, each testing something different. The second holds an effect list
    // whose last entry is the number 4, which must still take up a slot. The third has a kind in
    // the wrong case, which falls back to 0, and a channel given as the text "9", which is read as
    // the number 9.
    const auto rig = BandRig::fromVar (parsed (R"({"masterGain": 1.5, "lanes": [
        {"kind": "SoundFont", "soundFontFile": "/sf/a.sf2", "soundFontPreset": "Warm", "level": 0.5, "pan": -0.25},
        {"kind": "VSTi", "pluginId": "id", "pluginName": "Test Bass", "pluginProgram": 3,
         "fx": [{"pluginId": "reverb", "name": "Reverb", "stateXml": "<R/>", "bypassed": true}, 4]},
        {"kind": "vsti", "gmProgram": 200, "midiChannel": "9"}]})"));

    EXPECT_EQ (rig.name, "Default");
    EXPECT_EQ (rig.masterGain, 1.5f);
    EXPECT_EQ (rig.lanes[0].kind, 1);
    EXPECT_EQ (rig.lanes[0].soundFontPreset, "Warm");
    EXPECT_EQ (rig.lanes[0].pan, -0.25f);
    EXPECT_EQ (rig.lanes[1].kind, 2);
    EXPECT_EQ (rig.lanes[1].pluginProgram, 3);
    ASSERT_EQ (rig.lanes[1].fx.size(), 2);
    EXPECT_EQ (rig.lanes[1].fx[0].stateXml, "<R/>");
    EXPECT_TRUE (rig.lanes[1].fx[0].bypassed);
    EXPECT_TRUE (rig.lanes[1].fx[1].pluginId.isEmpty()) << "an effect that is no object reads as defaults";
    EXPECT_EQ (rig.lanes[2].kind, 0) << "kinds compare exactly";
    EXPECT_EQ (rig.lanes[2].gmProgram, 200);
    EXPECT_EQ (rig.lanes[2].midiChannel, 9);

    // The file stops after lane 2, so lanes 3 to 5 have to come out as untouched defaults.
    for (int lane = 3; lane < BandRig::numLanes; ++lane)
    {
        SCOPED_TRACE (lane);
        expectDefaultLane (rig.lanes[lane]);
    }

    // Two entries more than a rig has lanes: the sixth lands in lanes[5] with program 6, and the 7
    // after it must not replace it.
    const auto eight = BandRig::fromVar (
        parsed (R"({"name": "Eight", "lanes": [{}, {}, {}, {}, {}, {"gmProgram": 6}, {"gmProgram": 7}, {}]})"));
    EXPECT_EQ (eight.lanes[5].gmProgram, 6);

    // fromVar() cannot report a failure: it answers these with a complete rig. Code that has to
    // keep its present rig when the file is useless needs the check loadBandRig() makes.
    for (const auto* notAnObject : {"[1]", "5", "\"rig\""})
    {
        SCOPED_TRACE (notAnObject);
        const auto rigOf = BandRig::fromVar (parsed (notAnObject));
        EXPECT_EQ (rigOf.name, "Default") << "a rig read from JSON, even from no object, is the Default rig";
        EXPECT_EQ (rigOf.masterGain, 0.75f);
    }
}

// A lane and an effect read alone keep the defaults of what they lack and clamp nothing they hold.
TEST (BandRigFromVar, ALaneAndAnEffectReadAloneKeepTheirDefaults)
{
    const auto lane = BandLane::fromVar (parsed (R"({"kind": "HardwareMidi", "midiDevice": "Port 1",
        "gmProgram": 300, "fx": [{"pluginId": "delay"}]})"));
    EXPECT_EQ (lane.kind, 3);
    EXPECT_EQ (lane.midiDevice, "Port 1");
    EXPECT_EQ (lane.gmProgram, 300) << "the users of a lane limit it";
    EXPECT_EQ (lane.pluginProgram, -1);
    EXPECT_EQ (lane.midiChannel, 1);
    EXPECT_EQ (lane.level, 1.0f);
    ASSERT_EQ (lane.fx.size(), 1);
    EXPECT_FALSE (lane.fx[0].bypassed) << "an effect without \"bypassed\" is active";

    // An array has no properties to offer, so each field falls back to its default.
    expectDefaultLane (BandLane::fromVar (parsed ("[1, 2]")));
    const auto slot = BandFxSlot::fromVar (parsed (R"({"name": "Echo", "bypassed": true, "other": 1})"));
    EXPECT_EQ (slot.name, "Echo");
    EXPECT_TRUE (slot.bypassed);
    EXPECT_TRUE (slot.pluginId.isEmpty());
}

// Written and read back, a rig is the same; every key is written in order, kinds by name.
TEST_F (LibraryTest, BandRigRoundTripsThroughItsFile)
{
    BandRig rig;
    rig.name = "Stage";
    rig.masterGain = 0.5f;
    rig.lanes[1].kind = 2;
    rig.lanes[1].pluginName = "Test Bass";
    // The state is kept as text, so binary plugin data is encoded as Base64 before it goes into
    // the lane.
    rig.lanes[1].pluginState = juce::MemoryBlock ("\x01\x02", 2).toBase64Encoding();
    rig.lanes[1].fx.add ({"compressor", "Compressor", "<C ratio=\"4\"/>", false});
    // A kind outside 0 to 3 is written as "HardwareMidi", so this lane does not keep its number:
    // it goes out as 7 and is read back as 3.
    rig.lanes[3].kind = 7;
    rig.lanes[4].kind = 3;
    rig.lanes[4].midiDevice = "USB Synth";
    rig.lanes[4].midiChannel = 16;

    EXPECT_TRUE (riffmill::saveBandRig (folder, rig).wasOk());
    const auto target = file ("band_rig.json");
    // The keys are compared as one ordered string, so moving, adding or renaming a key fails here
    // even if the rig would still load.
    EXPECT_EQ (librarytest::keysWithPython (target, "[]"), "crlf name,masterGain,lanes");
    EXPECT_EQ (librarytest::keysWithPython (target, "[\"lanes\", 1]"),
               "crlf kind,gmProgram,soundFontFile,soundFontPreset,pluginId,pluginState,pluginName,pluginProgram,"
               "midiDevice,midiChannel,level,pan,fx");
    EXPECT_EQ (librarytest::keysWithPython (target, "[\"lanes\", 1, \"fx\", 0]"),
               "crlf pluginId,name,stateXml,bypassed");

    const auto written = juce::JSON::parse (target);
    juce::StringArray kinds;

    for (const auto& lane : *written["lanes"].getArray())
        kinds.add (lane["kind"].toString());

    EXPECT_EQ (kinds.joinIntoString (","), "GM,VSTi,GM,HardwareMidi,HardwareMidi,GM");
    // A lane without effects still gets an empty array, not a missing key or null.
    EXPECT_TRUE (written["lanes"][0]["fx"].isArray());

    BandRig read;
    EXPECT_TRUE (riffmill::loadBandRig (folder, read));
    EXPECT_EQ (read.name, "Stage");
    EXPECT_EQ (read.masterGain, 0.5f);
    EXPECT_EQ (read.lanes[1].pluginState, rig.lanes[1].pluginState);
    EXPECT_EQ (read.lanes[1].fx[0].stateXml, "<C ratio=\"4\"/>");
    EXPECT_EQ (read.lanes[3].kind, 3);
    EXPECT_EQ (read.lanes[4].midiDevice, "USB Synth");

    // A file of no use leaves the rig as it was.
    ASSERT_TRUE (target.replaceWithText ("[]"));
    // "[]" is valid JSON but no object, so parsing alone is not enough to accept a file; the name
    // checked next shows that nothing was assigned before the refusal.
    EXPECT_FALSE (riffmill::loadBandRig (folder, read));
    EXPECT_EQ (read.name, "Stage");
}

TEST (InstrumentButtonText, NamesTheInstrumentAndMarksEffects)
{
    // The General MIDI name follows the program passed in, not the lane's own: gm still has
    // program 0 but is shown as program 33. A plugin lane uses its plugin name and falls back to
    // the General MIDI name when that is empty. One effect, even a default one, adds two spaces
    // and a filled circle.
    BandLane gm, vst, unnamedVst;
    vst.kind = unnamedVst.kind = 2;
    vst.pluginName = "Test Bass";
    vst.fx.add ({});

    EXPECT_EQ (riffmill::instrumentButtonText (gm, 33), "Electric Bass (finger)");
    EXPECT_EQ (riffmill::instrumentButtonText (vst, 33), juce::String::fromUTF8 ("Test Bass  \xe2\x97\x8f"));
    EXPECT_EQ (riffmill::instrumentButtonText (unnamedVst, 0), "Acoustic Grand Piano");
}

// User styles: every key written in order, read back alike; a style without genre or variation is dropped.
TEST_F (LibraryTest, UserStylesRoundTripAndDropNamelessOnes)
{
    riffmill::StylePreset style;
    style.genre = "surf";
    style.variation = "Reverb Wall";
    style.patterns.drums = "My beat";
    style.patterns.fillIn = "Roll";
    // Swing, tempo and bass patch all differ from their defaults (-1, 0 and 33), so a value lost
    // on the way cannot pass for one that was kept.
    style.swing = 0.25;
    style.bpm = 168;
    style.pBass = 35;

    EXPECT_TRUE (riffmill::saveUserStyles (folder, {style}).wasOk());
    EXPECT_EQ (librarytest::keysWithPython (file ("styles.json"), "[0]"),
               "crlf genre,variation,pad,bass,piano,guitar,drums,fill,fillIn,melody,voicing,swing,bpm,intro,ending,"
               "pPad,pBass,pPiano,pGuitar,pMelody");
    // Saving alone has already updated the shared list; no load is needed in between.
    EXPECT_EQ (riffmill::userStylePresets(), juce::Array<riffmill::StylePreset>{style});

    // Only the first entry has both names. Its tempo is the text "120" and must be read as a
    // number, its unknown key is ignored, and the number 3 at the end is skipped without spoiling
    // the rest.
    ASSERT_TRUE (
        file ("styles.json").replaceWithText (R"([{"genre": "surf", "variation": "Dry", "bpm": "120", "extra": 1},
                                          {"genre": "surf"}, {"variation": "x"}, 3])"));
    juce::Array<riffmill::StylePreset> read;
    riffmill::loadUserStyles (folder, read);
    ASSERT_EQ (read.size(), 1);
    EXPECT_EQ (read[0].bpm, 120);
    EXPECT_EQ (read[0].swing, -1.0);
    EXPECT_EQ (read[0].pMelody, 73);
    EXPECT_EQ (riffmill::userStylePresets(), read);
}

// The rig file's cases, each read into a rig whose lanes were all changed before, then written back: what python
// finds in the written file.
TEST_F (LibraryTest, BandRigFileCases)
{
    struct Case
    {
        const char* what;
        const char* text; ///< nullptr: no file
        bool taken;
        // Tells a refused file from a nameless one: "Default (GM)" is what a freshly built rig is
        // called, while a file that is read but lacks a name gives "Default".
        const char* name;
        const char* programs; ///< the six lanes' General MIDI programs after reading
        const char* kinds;    ///< the six lanes' kinds after reading
        // Applied between reading and writing; nullptr makes an empty function, which has to be
        // tested before the call because calling it would throw.
        std::function<void (BandRig&)> change;
        // nullptr ends the case after the reading checks, without saving.
        const char* written; ///< what python reads back: kinds, then each lane's "fx" length
    };
    // Each lane starts with program 9, kind 1 and one effect, so a 9 left over means the lane was
    // not touched. With three lanes in the file the programs become 5,0,0,0,0,0: the lanes the
    // file does not mention are reset too, not kept.
    const Case cases[] = {
        {"no file", nullptr, false, "Default (GM)", "9,9,9,9,9,9", "1,1,1,1,1,1", nullptr,
         "SoundFont,SoundFont,SoundFont,SoundFont,SoundFont,SoundFont / 1,1,1,1,1,1"},
        {"three lanes", R"({"name": "Three", "lanes": [{"gmProgram": 5}, {}, {"kind": "VSTi"}]})", true, "Three",
         "5,0,0,0,0,0", "0,0,2,0,0,0", nullptr, "GM,GM,VSTi,GM,GM,GM / 0,0,0,0,0,0"},
        {"eight lanes", R"({"lanes": [{}, {}, {}, {}, {}, {"gmProgram": 6}, {"gmProgram": 7}, {"gmProgram": 8}]})",
         true, "Default", "0,0,0,0,0,6", "0,0,0,0,0,0", nullptr, "GM,GM,GM,GM,GM,GM / 0,0,0,0,0,0"},
        {"vsti in lower case", R"({"name": "Low", "lanes": [{"kind": "vsti"}, {"kind": "HardwareMIDI"}]})", true, "Low",
         "0,0,0,0,0,0", "0,0,0,0,0,0", nullptr, "GM,GM,GM,GM,GM,GM / 0,0,0,0,0,0"},
        {"kind 7 and an empty chain", R"({"name": "Odd", "lanes": [{"fx": [{"pluginId": "delay"}]}]})", true, "Odd",
         "0,0,0,0,0,0", "0,0,0,0,0,0",
         [] (BandRig& rig)
         {
             rig.lanes[2].kind = 7;
             // The file gave this lane one effect; once it is cleared, the count written must be
             // 0, still as a list.
             rig.lanes[0].fx.clear();
         },
         "GM,GM,HardwareMidi,GM,GM,GM / 0,0,0,0,0,0"},
        {"not JSON", "{\"name\": ", false, "Default (GM)", "9,9,9,9,9,9", "1,1,1,1,1,1", nullptr, nullptr},
        {"an array", "[{\"name\": \"x\"}]", false, "Default (GM)", "9,9,9,9,9,9", "1,1,1,1,1,1", nullptr, nullptr},
    };

    const auto target = file ("band_rig.json");
    // Taking a pointer to member lets one function list either the programs or the kinds.
    const auto summary = [] (const BandRig& rig, int BandLane::*member)
    {
        juce::StringArray values;

        for (const auto& lane : rig.lanes)
            values.add (juce::String (lane.*member));

        return values.joinIntoString (",");
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The previous case may have left its file here, which would turn "no file" into a
        // successful read.
        target.deleteFile();

        if (c.text != nullptr)
            ASSERT_TRUE (target.replaceWithText (c.text));

        BandRig rig;

        // None of these values is a default, so a lane that was reset and a lane that was left
        // alone cannot look the same.
        for (auto& lane : rig.lanes)
        {
            lane.kind = 1;
            lane.gmProgram = 9;
            lane.fx.add ({"reverb", "Reverb", {}, false});
        }

        // A new folder object for each case, so nothing held in it carries over from the case
        // before; the save below goes through the same object as the load.
        riffmill::LibraryFolder reading (data);
        EXPECT_EQ (riffmill::loadBandRig (reading, rig), c.taken);
        EXPECT_EQ (rig.name, c.name);
        EXPECT_EQ (summary (rig, &BandLane::gmProgram), c.programs);
        EXPECT_EQ (summary (rig, &BandLane::kind), c.kinds);
        EXPECT_EQ (target.exists(), c.text != nullptr) << "reading makes no file";

        if (c.written == nullptr)
            continue;

        if (c.change)
            c.change (rig);

        ASSERT_TRUE (riffmill::saveBandRig (reading, rig).wasOk());
        // Lanes whose "fx" is no list are left out of the counts, so writing null for an empty
        // chain would give fewer than six numbers and fail. The empty end keeps a newline out of
        // the compared output.
        const auto script = "import json, sys\n"
                            "lanes = json.load(open(sys.argv[1], encoding='utf-8'))['lanes']\n"
                            "print(','.join(l['kind'] for l in lanes) + ' / ' + "
                            "','.join(str(len(l['fx'])) for l in lanes if isinstance(l['fx'], list)), end='')";
        EXPECT_EQ (programtest::run ({"/usr/bin/python3", "-c", script, target.getFullPathName()}), c.written);
    }
}

// A style holding only its genre and variation takes every default and is written back with all twenty keys;
// styles missing either name are dropped.
TEST_F (LibraryTest, AStyleOfOnlyItsNamesTakesTheDefaults)
{
    // Missing names, empty names, a bare string and null are all dropped, which leaves one style
    // of the seven entries.
    ASSERT_TRUE (file ("styles.json")
                     .replaceWithText (
                         R"([{"genre": "pop", "variation": "Mine"}, {"genre": "pop"}, {"variation": "Yours"},
            {"genre": "", "variation": "Blank"}, {"genre": "pop", "variation": ""}, "pop", null])"));
    juce::Array<riffmill::StylePreset> styles;
    riffmill::loadUserStyles (folder, styles);
    ASSERT_EQ (styles.size(), 1);

    // Comparing with a style that was built, not loaded, shows that reading fills gaps with the
    // same values as a fresh StylePreset.
    riffmill::StylePreset expected;
    expected.genre = "pop";
    expected.variation = "Mine";
    EXPECT_EQ (styles[0], expected);
    EXPECT_EQ (styles[0].swing, -1.0);
    EXPECT_EQ (styles[0].bpm, 0);
    EXPECT_EQ (riffmill::userStylePresets(), styles);

    ASSERT_TRUE (riffmill::saveUserStyles (folder, styles).wasOk());
    // %r shows the number types as well: swing has to be written as -1.0 and bpm as 0, without a
    // fraction. The items print in file order, so the order of the keys is checked along with
    // their values.
    const auto script = "import json, sys\n"
                        "s = json.load(open(sys.argv[1], encoding='utf-8'))[0]\n"
                        "print(len(s), ','.join('%s=%r' % kv for kv in s.items()), end='')";
    EXPECT_EQ (programtest::run ({"/usr/bin/python3", "-c", script, file ("styles.json").getFullPathName()}),
               "20 genre='pop',variation='Mine',pad='',bass='',piano='',guitar='',drums='',fill='',fillIn='',"
               "melody='',voicing='',swing=-1.0,bpm=0,intro='',ending='',pPad=48,pBass=33,pPiano=0,pGuitar=25,"
               "pMelody=73");
}
