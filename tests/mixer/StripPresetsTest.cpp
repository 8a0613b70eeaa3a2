/*
 * Drives the channel strip through ChannelStripEditor and checks the result in the plugin
 * parameters, the preset box or the saved XML. The fixture empties the shared preset folder before
 * and after a test, because the tests rely on exact item ids. Built-in presets take the ids 1 to
 * 11 and user files count up from 1000 in sorted order. Files written by hand must therefore exist
 * before an editor is built or its menu is rebuilt.
 */
#include "../app/UiTestSupport.h"
#include "EffectEditorTestSupport.h"

#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/ChannelStripEditor.h"
#include "mixer/StripPresets.h"
#include "plugins/GatePlugin.h"

// Channel-strip presets: the built-in starting points, the user's files and the preset box that applies, saves and
// deletes them.
namespace
{
struct StripPresetsTest : public editortest::EditorFixture
{
    engine::AudioTrack::Ptr track = addTrack (edit);
    zell::StripParts parts;

    StripPresetsTest()
    {
        zell::stripPresetFolder().deleteRecursively();
        // The strip goes in at the index of the track's own volume plugin and so ahead of it. The
        // parts can be looked up only after that.
        zell::addChannelStrip (track->pluginList, track->pluginList.indexOf (track->getVolumePlugin()));
        parts = zell::findStripParts (track->pluginList);
    }

    ~StripPresetsTest() override { zell::stripPresetFolder().deleteRecursively(); }

    /** Moves every value a preset sets away from the Flat values. */
    void disturb()
    {
        // These differ clearly from Flat: -10 dB against 0 for the volume, and -30, -10 and 500
        // against -80, -40 and 150 for the gate.
        parts.volume->setVolumeDb (-10.0f);
        parts.gate->getThresholdParameter()->setParameter (-30.0f, juce::sendNotification);
        parts.gate->getRangeParameter()->setParameter (-10.0f, juce::sendNotification);
        parts.gate->getReleaseParameter()->setParameter (500.0f, juce::sendNotification);

        for (auto* p : parts.eq->getAutomatableParameters())
            p->setParameter (p->valueRange.convertFrom0to1 (0.9f), juce::sendNotification);

        for (auto* p : {parts.comp->thresholdParam, parts.comp->ratioParam, parts.comp->attackParam,
                        parts.comp->releaseParam, parts.comp->outputGainParam})
            p->setParameter (p->valueRange.convertFrom0to1 (0.7f), juce::sendNotification);
    }

    static void expectSame (const zell::StripPreset& a, const zell::StripPreset& b)
    {
        // attributes() pairs a name with a pointer to member, so a field added to that table is
        // compared here without a change. The 0.01 leaves room for values converted to a parameter
        // and back.
        for (const auto& [name, member] : zell::StripPreset::attributes())
            EXPECT_NEAR (a.*member, b.*member, 0.01f) << name;
    }

    juce::File writePreset (const juce::String& name, const juce::String& xml)
    {
        // The folder has to be created first because the constructor deleted it. The checks are
        // EXPECT since ASSERT needs a function that returns void.
        auto file = zell::stripPresetFile (name);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText (xml));
        return file;
    }

    static int idOf (juce::ComboBox& box, const juce::String& text)
    {
        // Returns 0 when no text matches. A ComboBox uses that id for no selection, so a missing
        // item cannot pass for a real one.
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
                return box.getItemId (i);
        return 0;
    }
};

TEST_F (StripPresetsTest, TheBuiltInStartingPointsAreTheElevenOfTheTable)
{
    const auto& presets = zell::builtInStripPresets();
    ASSERT_EQ (presets.size(), 11u);
    juce::StringArray names;

    for (const auto& p : presets)
    {
        names.add (p.name);
        EXPECT_EQ (p.input, 0.0f);
        EXPECT_EQ (p.loQ, 0.5f);
        EXPECT_EQ (p.hiQ, 0.5f);
        EXPECT_EQ (p.gateThreshold, -80.0f);
        EXPECT_EQ (p.gateRange, -40.0f);
        EXPECT_EQ (p.gateRelease, 150.0f);
    }

    EXPECT_EQ (names.joinIntoString ("|"), "Flat (reset)|Lead vocal|Backing vocals|Acoustic guitar|Electric guitar|"
                                           "Bass|Piano / keys|Kick|Snare|Drum bus (glue)|Mix / master (gentle)");
    // Entry 7, counted from 0, is Kick. The values run from the low band to the high one, then
    // through the compressor.
    const auto& kick = presets[7];
    EXPECT_EQ (std::vector<float> ({kick.loFreq, kick.loGain, kick.mid1Freq, kick.mid1Gain, kick.mid1Q, kick.mid2Freq,
                                    kick.mid2Gain, kick.mid2Q, kick.hiFreq, kick.hiGain, kick.threshold, kick.ratio,
                                    kick.attack, kick.release, kick.makeup}),
               std::vector<float> ({60, 3, 350, -5, 1.2f, 3500, 3, 1, 10000, 0, -12, 4, 30, 80, 2}));
    const auto& master = presets[10];
    EXPECT_EQ (std::vector<float> ({master.hiFreq, master.hiGain, master.ratio, master.release}),
               std::vector<float> ({12000, 1.5f, 1.5f, 200}));
}

TEST_F (StripPresetsTest, FlatResetsTheStripAndAnEmptyFileAppliesTheFlatValues)
{
    writePreset ("Empty", "<CHANNELSTRIP/>");
    ChannelStripEditor editor (parts);
    auto& box = editor.getPresetBox();
    EXPECT_EQ (box.getText(), "");
    EXPECT_EQ (box.getTextWhenNothingSelected(), "Presets - pick a starting point");
    EXPECT_EQ (idOf (box, "Flat (reset)"), 1);
    EXPECT_EQ (idOf (box, "Mix / master (gentle)"), 11);
    EXPECT_EQ (idOf (box, "Empty"), 1000);

    disturb();
    // The synchronous notification runs the box's handler before the next line. The file's element
    // has no attributes, so the values moved by disturb() must all fall back to Flat.
    box.setSelectedId (idOf (box, "Empty"), juce::sendNotificationSync);
    EXPECT_TRUE (editor.getDeleteButton().isEnabled());
    expectSame (zell::readStripPreset (parts), zell::builtInStripPresets()[0]);

    disturb();
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (editor.getDeleteButton().isEnabled());
    // The compressor holds its threshold as a linear gain and its ratio as a reciprocal: 0 dB is
    // 1.0, and 0.5 stands for 2:1.
    EXPECT_FLOAT_EQ (parts.comp->thresholdParam->getCurrentValue(), 1.0f);
    EXPECT_FLOAT_EQ (parts.comp->ratioParam->getCurrentValue(), 0.5f);
    for (auto* gain : {parts.eq->loGainParam, parts.eq->midGain1Param, parts.eq->midGain2Param, parts.eq->hiGainParam})
        EXPECT_FLOAT_EQ (gain->getCurrentValue(), 0.0f);
    EXPECT_FLOAT_EQ (parts.gate->getThresholdParameter()->getCurrentValue(), -80.0f);
    EXPECT_NEAR (editor.getKnob (ChannelStripEditor::thresholdKnob).getValue(), -80.0, 1.0e-6);
    EXPECT_NEAR (parts.volume->getVolumeDb(), 0.0f, 0.01f);
}

TEST_F (StripPresetsTest, AppliedValuesAreClampedToWhatTheStripTakes)
{
    struct Case
    {
        const char* attribute;
        double value;
        // A function, so that the parameter is read after the preset has been applied and not
        // while the table is being built.
        std::function<float()> applied;
        float expected;
    };

    // -6 dB becomes 10^(-6/20) = 0.501187, while -70 dB would be about 0.0003 and stops at 0.01. A
    // ratio of 4 becomes 1/4 = 0.25, while 0.5 would give 2 and stops at 0.95.
    const std::vector<Case> cases{
        {"threshold", -70.0, [&] { return parts.comp->thresholdParam->getCurrentValue(); }, 0.01f},
        {"threshold", -6.0, [&] { return parts.comp->thresholdParam->getCurrentValue(); }, 0.501187f},
        {"ratio", 0.5, [&] { return parts.comp->ratioParam->getCurrentValue(); }, 0.95f},
        {"ratio", 4.0, [&] { return parts.comp->ratioParam->getCurrentValue(); }, 0.25f},
        {"gateRelease", 5.0, [&] { return parts.gate->getReleaseParameter()->getCurrentValue(); }, 20.0f},
        {"gateThreshold", 12.0, [&] { return parts.gate->getThresholdParameter()->getCurrentValue(); }, 0.0f},
        {"loGain", 30.0, [&] { return parts.eq->loGainParam->getCurrentValue(); }, 20.0f},
        {"mid2Q", 9.0, [&] { return parts.eq->midQ2Param->getCurrentValue(); }, 4.0f},
        {"hiFreq", 5.0, [&] { return parts.eq->hiFreqParam->getCurrentValue(); }, 20.0f},
        // The volume plugin's fader law stops at +6 dB, so the input does too.
        {"input", 12.0, [&] { return parts.volume->getVolumeDb(); }, 6.0f},
        {"input", -40.0, [&] { return parts.volume->getVolumeDb(); }, -24.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.attribute) + " " + juce::String (c.value));
        // Emptying the folder leaves One as the sole user preset, so a newly built editor gives it
        // the id 1000.
        zell::stripPresetFolder().deleteRecursively();
        writePreset ("One", "<CHANNELSTRIP " + juce::String (c.attribute) + "=\"" + juce::String (c.value) + "\"/>");
        ChannelStripEditor editor (parts);
        editor.applyPresetItem (1000);
        EXPECT_NEAR (c.applied(), c.expected, 1.0e-3f);
    }

    // Another root, or no XML at all, changes nothing but still allows Delete.
    for (const auto& text : {juce::String ("<OTHER input=\"-20\"/>"), juce::String ("not xml")})
    {
        zell::stripPresetFolder().deleteRecursively();
        writePreset ("Odd", text);
        // -3 dB tells the wrong outcomes apart: taking the attribute would give -20 dB, and
        // falling back to Flat would give 0 dB.
        parts.volume->setVolumeDb (-3.0f);
        ChannelStripEditor editor (parts);
        editor.applyPresetItem (1000);
        EXPECT_NEAR (parts.volume->getVolumeDb(), -3.0f, 0.01f);
        EXPECT_TRUE (editor.getDeleteButton().isEnabled());
    }
}

TEST_F (StripPresetsTest, SavingWritesTheTwentyOneAttributesInOrderAsDoubles)
{
    ChannelStripEditor editor (parts);
    editor.getPresetBox().setSelectedId (2, juce::sendNotificationSync);      // Lead vocal
    parts.comp->thresholdParam->setParameter (0.01f, juce::sendNotification); // the lowest it takes
    // The threshold of 0.01 is -40 dB. As a ratio, 0.01 would be 100:1 by its reciprocal, but the
    // file is expected to say 50.0, so the saved ratio is limited.
    parts.comp->ratioParam->setParameter (0.01f, juce::sendNotification);
    ASSERT_TRUE (editor.saveAs ("Vocal"));

    const auto file = zell::stripPresetFile ("Vocal");
    // The raw text is checked for what an XML parser hides: the declaration, the CRLF line ends
    // and the exact spelling of the numbers.
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_TRUE (text.contains ("loFreq=\"100.0\"")) << text;
    EXPECT_TRUE (text.contains ("gateThreshold=\"-80.0\"")) << text;
    EXPECT_TRUE (text.contains ("\r\n")) << text;

    juce::String out;
    // A parser other than JUCE's reads the file back. It prints the tag with its number of child
    // elements, the attribute names in document order and six values.
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(root.tag, len(list(root)))
print(' '.join(root.attrib.keys()))
print(' '.join(root.get(k) for k in ('mid2Freq', 'mid2Gain', 'threshold', 'ratio', 'makeup', 'gateRelease')))
)",
                                        {file.getFullPathName()}, out),
               0)
        << out;
    const auto lines = juce::StringArray::fromLines (out.trim());
    EXPECT_EQ (lines[0], "CHANNELSTRIP 0");
    EXPECT_EQ (lines[1], "input loFreq loGain loQ mid1Freq mid1Gain mid1Q mid2Freq mid2Gain mid2Q hiFreq hiGain hiQ "
                         "threshold ratio attack release makeup gateThreshold gateRange gateRelease");
    EXPECT_EQ (lines[2], "3500.0 2.5 -40.0 50.0 3.0 150.0");

    // The new preset is listed and selected; saving it again replaces the one file.
    EXPECT_EQ (editor.getPresetBox().getText(), "Vocal");
    EXPECT_TRUE (editor.getDeleteButton().isEnabled());
    ASSERT_TRUE (editor.saveAs ("Vocal"));
    EXPECT_EQ (editor.getUserPresets().size(), 1);
}

TEST_F (StripPresetsTest, NamesAreMadeLegalSortedAndABlankOrEmptyLegalNameSavesNothing)
{
    ChannelStripEditor editor (parts);
    ASSERT_TRUE (editor.saveAs ("My:Vocal?"));
    EXPECT_TRUE (zell::stripPresetFolder().getChildFile ("MyVocal.xml").existsAsFile());
    EXPECT_EQ (editor.getPresetBox().getText(), "MyVocal");
    EXPECT_EQ (editor.getPresetBox().getSelectedId(), 1000);

    // The files vanish behind the editor's back, so the menu must be rebuilt or it would still
    // list MyVocal.
    zell::stripPresetFolder().deleteRecursively();
    editor.rebuildPresetMenu();

    // Saved out of order and in mixed case: a plain character comparison would put beta after
    // Gamma.
    for (const auto* name : {"beta", "Alpha", "Gamma"})
        ASSERT_TRUE (editor.saveAs (name));

    juce::StringArray listed;
    for (const auto& f : editor.getUserPresets())
        listed.add (f.getFileNameWithoutExtension());
    EXPECT_EQ (listed.joinIntoString (","), "Alpha,beta,Gamma");
    EXPECT_EQ (idOf (editor.getPresetBox(), "Gamma"), 1002);

    // The first name is blank, and the other two have nothing left once their illegal characters
    // are removed.
    for (const auto* name : {"   ", "???", ":*"})
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (editor.saveAs (name));
    }

    EXPECT_FALSE (zell::stripPresetFolder().getChildFile (".xml").exists());
    EXPECT_EQ (editor.getUserPresets().size(), 3);

    // Delete asks nothing and removes the file of the listed item.
    editor.getPresetBox().setSelectedId (1001, juce::sendNotificationSync);
    // triggerClick() posts the click as a message, so the loop has to run before the file can be
    // gone.
    editor.getDeleteButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (zell::stripPresetFile ("beta").exists());
    EXPECT_EQ (editor.getUserPresets().size(), 2);
    EXPECT_FALSE (editor.getDeleteButton().isEnabled());
    EXPECT_EQ (editor.getPresetBox().getSelectedId(), 0);
}

TEST_F (StripPresetsTest, AStripWithoutAGateSavesTheGateDefaultsAndLeavesTheMissingGateAlone)
{
    parts.gate->deleteFromParent();
    // Looked up again because the old set still refers to the gate that was just removed.
    parts = zell::findStripParts (track->pluginList);
    ASSERT_EQ (parts.gate, nullptr);
    ChannelStripEditor editor (parts);
    ASSERT_TRUE (editor.saveAs ("NoGate"));
    const auto xml = juce::parseXML (zell::stripPresetFile ("NoGate"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("gateThreshold"), "-80.0");
    EXPECT_EQ (xml->getStringAttribute ("gateRange"), "-40.0");
    EXPECT_EQ (xml->getStringAttribute ("gateRelease"), "150.0");

    // Lead vocal also carries gate values. They must be skipped without a gate while the EQ still
    // gets its 2.5 dB.
    editor.applyPresetItem (2);
    EXPECT_FLOAT_EQ (parts.eq->midGain2Param->getCurrentValue(), 2.5f);
}
} // namespace

namespace
{
TEST_F (StripPresetsTest, SaveAsksForANameFilledWithTheSelectedUserPresetAndCancelSavesNothing)
{
    if (!uitest::haveDisplay())
        GTEST_SKIP() << "no X display";

    ChannelStripEditor editor (parts);
    // Runs the save dialog once: types a name, closes it with the given result (1 saves, 0
    // cancels) and returns what the field held before typing.
    const auto answer = [&] (const juce::String& typed, int result)
    {
        editor.promptSave();
        auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        EXPECT_NE (dialog, nullptr);

        if (dialog == nullptr)
            return juce::String();

        EXPECT_EQ (dialog->getName(), "Save channel strip preset");
        const auto offered = dialog->getTextEditorContents ("name");
        dialog->getTextEditor ("name")->setText (typed);
        dialog->exitModalState (result);
        // The dialog's result is handled from the message loop, so a save has not happened until
        // this has run.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        return offered;
    };

    EXPECT_EQ (answer ("Mine", 0), "");
    EXPECT_TRUE (editor.getUserPresets().isEmpty());

    EXPECT_EQ (answer ("  Mine  ", 1), "");
    ASSERT_EQ (editor.getUserPresets().size(), 1);
    EXPECT_EQ (editor.getPresetBox().getText(), "Mine");

    // With a user preset selected the field offers its name.
    EXPECT_EQ (answer ("Mine", 1), "Mine");
    EXPECT_EQ (editor.getUserPresets().size(), 1);
}
} // namespace
