/*
 * Checks plugin presets from both ends: it applies or saves them through the zell functions and
 * the preset bar, then reads the result from plugin state, parameters or files on disk. The larger
 * checks hand XML to a python script, so the program's own reader does not judge its own writer.
 * Tests share a fixture that supplies the edit and starts with an empty preset folder. One test
 * saves a file, then starts this same executable with a filter and an environment variable, so
 * that the last test restores the file in a fresh process.
 */
#include "EffectEditorTestSupport.h"

#include "../app/ChildProcessSupport.h"
#include "app/DataFolder.h"
#include "mixer/PluginPresetBar.h"
#include "mixer/PluginPresets.h"

// Factory presets applied as one undo step, and the user's own presets saved, listed, applied and deleted.
namespace
{
// The child-process test derives from this fixture too, so whatever is set up here also runs
// there, on the child's own data folder.
struct PluginPresets : public editortest::EditorFixture
{
    // Without this, presets left by an earlier test would appear in the listings and upset the
    // item ids and file counts. It also runs in the child process, so the file handed to the child
    // must lie outside the folder the child empties.
    PluginPresets() { presetsFolder().deleteRecursively(); }

    // Takes a snapshot of the live state as it is at the call. The before, after and undone files
    // of a preset therefore need different names, or a later snapshot would replace an earlier
    // one.
    juce::File writeState (engine::Plugin& plugin, const juce::String& name)
    {
        auto file = getTempFolder ("states").getChildFile (name + ".xml");
        EXPECT_TRUE (plugin.state.createXml()->writeTo (file));
        return file;
    }

    // Presets lie one level further down, in a folder for each plugin, as in "Presets/VST -
    // ZellTestGain/Loud.xml".
    static juce::File presetsFolder() { return zell::dataFolder().getChildFile ("Presets"); }

    /** The test gain's "Gain" as dB. */
    static float gainDb (engine::ExternalPlugin& plugin)
    {
        // The normalised 0 to 1 value spans -24 to +24 dB, so 0.5 is 0 dB and 0.625 is 6 dB. A
        // missing parameter gives -100, outside that span, so the comparison fails instead of a
        // null pointer being followed.
        auto* gain = engine::test::findInstanceParameter (plugin, "Gain");
        return gain != nullptr ? -24.0f + 48.0f * gain->getValue() : -100.0f;
    }
};

// For every factory preset of the twelve types: the state's attributes before, after and after one undo, read by
// python's xml.etree; only the named values change, to the preset's values, and the undo step takes them back.
TEST_F (PluginPresets, EachFactoryPresetChangesExactlyItsValuesAsOneUndoStep)
{
    // Parsing "[]" gives a var that already is an array, ready for an entry per preset. All cases
    // go to python in one run after the loop.
    auto manifest = juce::JSON::parse ("[]");
    int presetCount = 0;

    for (const auto& type : zell::typesWithFactoryPresets())
    {
        const auto& presets = zell::factoryPresetsFor (type);

        for (size_t i = 0; i < presets.size(); ++i)
        {
            const auto& preset = presets[i];
            SCOPED_TRACE ((type + ": " + preset.name).toStdString());
            // Each preset gets a new plugin, so "before" holds the default state and no value from
            // the preset before it can pass for one just set.
            auto plugin = make<engine::Plugin> (type);
            ASSERT_NE (plugin, nullptr);
            // The index keeps the file names distinct and free of preset names, which may hold
            // characters such as "/".
            const auto name = type + "-" + juce::String ((int)i);
            const auto before = writeState (*plugin, name + "-before");

            auto expected = std::make_unique<juce::DynamicObject>();

            for (const auto& value : preset.values)
            {
                // Preset names are not always attribute names. "lengthBeats" ends up in "length"
                // as milliseconds, reckoned here at 120 BPM, which must be the edit's first tempo;
                // one beat gives 500. Text is compared as it stands, a parameter ID is turned into
                // the property that backs it, and what remains is taken as a property name.
                if (value.name == "lengthBeats")
                    expected->setProperty ("length", zell::delayLengthMs (value.value, 120.0));
                else if (value.text.has_value())
                    expected->setProperty (value.name, *value.text);
                else if (auto* parameter = plugin->getAutomatableParameterByID (value.name))
                    expected->setProperty (parameter->getBackingProperty(), value.value);
                else
                    expected->setProperty (value.name, value.value);
            }

            zell::applyFactoryPreset (*plugin, preset);
            EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Preset: " + preset.name);
            const auto after = writeState (*plugin, name + "-after");
            // A single undo has to be enough: a preset split over several transactions would leave
            // some of its values in the "undone" snapshot.
            EXPECT_TRUE (edit.getUndoManager().undo());
            const auto undone = writeState (*plugin, name + "-undone");

            auto entry = std::make_unique<juce::DynamicObject>();
            entry->setProperty ("name", type + ": " + preset.name);
            entry->setProperty ("before", before.getFullPathName());
            entry->setProperty ("after", after.getFullPathName());
            entry->setProperty ("undone", undone.getFullPathName());
            // The var keeps a counted reference to the object, so release() hands it over; leaving
            // it in the unique_ptr as well would delete it twice.
            entry->setProperty ("expected", expected.release());
            manifest.append (entry.release());
            ++presetCount;
        }
    }

    // One term for each type, 69 in all. It fails when a type or preset drops out of the loop
    // unnoticed, and has to be updated when presets are added or removed.
    EXPECT_EQ (presetCount, 7 + 7 + 4 + 8 + 7 + 5 + 5 + 6 + 5 + 5 + 5 + 5);
    const auto manifestFile = getTempFolder ("states").getChildFile ("manifest.json");
    ASSERT_TRUE (manifestFile.replaceWithText (juce::JSON::toString (manifest)));

    juce::String output;
    // The changed attributes need only be a subset of the expected ones, because a preset value
    // may equal the default and change nothing. Every expected value is still looked up in
    // "after". Numbers may differ by 1e-5 of their size, or 1e-5 outright below 1, so 500 allows
    // 0.005.
    ASSERT_EQ (engine::test::runPython (R"(
import json, sys, xml.etree.ElementTree as ET
problems = []
for case in json.load(open(sys.argv[1])):
    before, after, undone = (ET.parse(case[k]).getroot().attrib for k in ('before', 'after', 'undone'))
    expected = case['expected']
    changed = {k for k in set(before) | set(after) if before.get(k) != after.get(k)}
    if not changed <= set(expected):
        problems.append('%s: also changed %s' % (case['name'], sorted(changed - set(expected))))
    for key, want in expected.items():
        got = after.get(key)
        if isinstance(want, str):
            ok = got == want
        else:
            ok = got is not None and abs(float(got) - want) <= 1e-5 * max(1.0, abs(want))
        if not ok:
            problems.append('%s: %s is %s, not %s' % (case['name'], key, got, want))
    left = sorted(k for k in set(before) | set(undone) if before.get(k) != undone.get(k))
    if left:
        problems.append('%s: the undo left %s' % (case['name'], left))
print('\n'.join(problems) if problems else 'ok')
)",
                                        {manifestFile.getFullPathName()}, output),
               0)
        << output;
    // The script lists mismatches and still exits with 0, so the exit code only tells that it ran;
    // the verdict is in the text.
    EXPECT_EQ (output.trim(), "ok");
}

// A delay length in beats follows the song's first tempo, at least 20 BPM, within 1 to 2000 ms.
TEST_F (PluginPresets, SongTempoEchoesFollowTheFirstTempo)
{
    struct Case
    {
        double bpm;
        const char* preset;
        int length;
    };

    // A beat lasts 60000 / BPM ms: 500 at 120, but 3000 at 20, which is cut to 2000, and 10 BPM
    // ends at the same limit. At 300 a beat is 200 ms, so 150 stands for three quarters of a beat.
    const Case cases[] = {{120.0, "Quarter-note echo (song tempo)", 500},
                          {20.0, "Quarter-note echo (song tempo)", 2000},
                          {10.0, "Quarter-note echo (song tempo)", 2000},
                          {300.0, "Dub echo (long feedback)", 150}};
    const auto& presets = zell::factoryPresetsFor ("delay");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bpm) + " BPM");
        // The tempo is set before the preset is applied, since the length is stored in
        // milliseconds at that point. A new delay for each case keeps the 2000 of one case from
        // satisfying the next.
        edit.tempoSequence.getTempo (0)->setBpm (c.bpm);
        auto delay = make<engine::Plugin> ("delay");
        const auto preset = std::find_if (presets.begin(), presets.end(), [&] (auto& p) { return p.name == c.preset; });
        ASSERT_NE (preset, presets.end());
        zell::applyFactoryPreset (*delay, *preset);
        EXPECT_EQ ((int)delay->state["length"], c.length);
    }
}

// The state of the gain VST3 saved as a preset: in "VST - ZellTestGain", without "id", and taken back by another
// process of these tests.
TEST_F (PluginPresets, AnOutsidePluginsStateIsSavedWithoutItsIdAndRestoredInAnotherProcess)
{
    auto gain = makeExternal ("ZellTestGain");
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (gain->getAudioPluginInstance(), nullptr) << gain->getLoadError();
    // 30/48 is 0.625, so -24 + 48 * 0.625 = 6 dB. That differs from the 0 dB a new gain starts
    // with, so a restore that did nothing would show.
    engine::test::findInstanceParameter (*gain, "Gain")->setValueNotifyingHost (30.0f / 48.0f);
    ASSERT_NEAR (gainDb (*gain), 6.0f, 0.01f);

    // The spaces around the name are there to be trimmed: the file must be "Loud.xml".
    const auto saved = zell::saveUserPreset (*gain, "  Loud  ");
    ASSERT_TRUE (saved.file.has_value()) << saved.problem;
    EXPECT_EQ (*saved.file, presetsFolder().getChildFile ("VST - ZellTestGain").getChildFile ("Loud.xml"));

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(root.tag, 'id' in root.attrib, root.get('type'), root.get('name'), len(root.get('state', '')) > 0)
)",
                                        {saved.file->getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "PLUGIN False vst ZellTestGain True");
    EXPECT_TRUE (saved.file->loadFileAsString().startsWith ("<?xml"));
    EXPECT_TRUE (saved.file->loadFileAsString().contains ("\r\n"));

    const auto log = getTempFolder ("child").getChildFile ("child.log");
    // The child is this very executable, narrowed by the filter to the one test that reads the
    // variable.
    const auto pid = childtest::startProgram (
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString(),
        {"ZELLBOX_TEST_PRESET_FILE=" + saved.file->getFullPathName().toStdString()},
        log.getFullPathName().toStdString(), {"--gtest_filter=PluginPresetInAnotherProcess.*"});
    ASSERT_GT (pid, 0);
    const auto ending = childtest::waitForChild (pid, 120000);
    EXPECT_TRUE (ending.ended && ending.exitCode == 0) << log.loadFileAsString();
    // googletest also exits with 0 when a test is skipped, so the exit code alone would pass if
    // the variable never arrived. The printed line proves that the restore ran.
    EXPECT_TRUE (log.loadFileAsString().contains ("restored at 6.0 dB")) << log.loadFileAsString();
}

// Folders by plugin: an outside plugin's name without the characters a file name cannot hold, a built-in one's
// type; names listed sorted ignoring case; a blank name or one that is nothing as a file name writes nothing.
TEST_F (PluginPresets, PresetsGoToTheirPluginsFolderAndAreListedIgnoringCase)
{
    // A description with just a name and a format is enough here, because the folder is derived
    // from the name and no plugin instance is needed.
    auto slashed = edit.getPluginCache().createNewPlugin (engine::ExternalPlugin::xmlTypeName,
                                                          []
                                                          {
                                                              juce::PluginDescription d;
                                                              d.name = "Echo/Verb";
                                                              d.pluginFormatName = "VST3";
                                                              return d;
                                                          }());
    ASSERT_NE (slashed, nullptr);
    EXPECT_EQ (zell::pluginPresetFolder (*slashed), presetsFolder().getChildFile ("VST - EchoVerb"));

    auto reverb = make<engine::Plugin> ("reverb");
    EXPECT_EQ (zell::pluginPresetFolder (*reverb), presetsFolder().getChildFile ("reverb"));

    PluginPresetBar bar (*reverb);

    for (const auto* name : {"beta", "Alpha", "Gamma"})
        bar.savePresetAs (1, name);

    // A sort that minded case would put "beta" last, after "Gamma".
    EXPECT_EQ (bar.getUserPresetNames().joinIntoString (","), "Alpha,beta,Gamma");
    // Factory presets come first, with ids from 1000, then the user's with ids from 1 in sorted
    // order. "beta" is therefore one place after the first user item, and "Gamma", saved last, has
    // id 3.
    auto& box = bar.getPresetBox();
    const auto& factory = zell::factoryPresetsFor ("reverb");
    ASSERT_EQ (box.getNumItems(), (int)factory.size() + 3);
    EXPECT_EQ (box.getItemId (0), 1000);
    EXPECT_EQ (box.getItemText (0), factory[0].name);
    EXPECT_EQ (box.getItemId ((int)factory.size()), 1);
    EXPECT_EQ (box.getItemText ((int)factory.size() + 1), "beta");
    EXPECT_EQ (box.getSelectedId(), 3) << "the saved preset is selected";
    EXPECT_FALSE (bar.getDeleteButton().isEnabled());

    // Reads the folder afresh at each call, so the counts below reflect the disk and not the bar's
    // list.
    const auto files = [&] { return zell::pluginPresetFolder (*reverb).findChildFiles (juce::File::findFiles, false); };
    EXPECT_EQ (files().size(), 3);

    for (const auto* name : {"", "   ", "???", " . . "})
    {
        SCOPED_TRACE (name);
        const auto saved = zell::saveUserPreset (*reverb, name);
        EXPECT_FALSE (saved.file.has_value());
        EXPECT_EQ (saved.problem.isEmpty(), juce::String (name).trim().isEmpty());
        EXPECT_EQ (files().size(), 3);
    }

    // Cancel writes nothing either.
    bar.savePresetAs (0, "Delta");
    EXPECT_EQ (files().size(), 3);

    // A type without factory presets lists its user presets alone.
    auto volume = make<engine::Plugin> ("volume");
    PluginPresetBar plain (*volume);
    plain.savePresetAs (1, "Mine");
    EXPECT_EQ (plain.getPresetBox().getNumItems(), 1);
    EXPECT_EQ (plain.getPresetBox().getItemId (0), 1);
}

// A file whose name the legal-name rule would change is still the one applied and deleted, and a user preset is
// the saved state, applied as it was saved.
TEST_F (PluginPresets, AListedFileIsAppliedAndDeletedWhateverItsName)
{
    auto reverb = make<engine::Plugin> ("reverb");
    auto* room = reverb->getAutomatableParameterByID ("room size");
    ASSERT_NE (room, nullptr);
    room->setParameter (0.9f, juce::sendNotification);
    const auto saved = zell::saveUserPreset (*reverb, "Wide");
    ASSERT_TRUE (saved.file.has_value());

    // Renamed outside the program to a name the rule would strip.
    const auto odd = saved.file->getSiblingFile ("Wide: 90%?.xml");
    // Guards the test itself: if the rule left this name alone, the steps below would prove
    // nothing about odd names.
    ASSERT_NE (juce::File::createLegalFileName ("Wide: 90%?"), juce::String ("Wide: 90%?"));
    ASSERT_TRUE (saved.file->moveFileTo (odd));
    // Moves the parameter away from the saved 0.9, so that finding 0.9 again can only come from
    // the file.
    room->setParameter (0.2f, juce::sendNotification);

    // Created after the renaming, so its list is built from the new file name.
    PluginPresetBar bar (*reverb);
    ASSERT_EQ (bar.getUserPresetNames(), juce::StringArray ("Wide: 90%?"));
    const auto& factory = zell::factoryPresetsFor ("reverb");
    // The selection is made silently and applied by the explicit call, so the preset is applied
    // once, at a known point.
    bar.getPresetBox().setSelectedId (1, juce::dontSendNotification);
    bar.applySelectedPreset();
    EXPECT_NEAR (room->getCurrentValue(), 0.9f, 1.0e-5f);
    EXPECT_TRUE (bar.getDeleteButton().isEnabled());

    // A factory preset, then "Delete" with it selected, does nothing to the files.
    bar.getPresetBox().setSelectedId (1000, juce::dontSendNotification);
    bar.applySelectedPreset();
    // Relies on the first value of the first reverb preset being the room size; reordering those
    // values breaks this line.
    EXPECT_NEAR (room->getCurrentValue(), (float)factory[0].values[0].value, 1.0e-5f);
    EXPECT_FALSE (bar.getDeleteButton().isEnabled());
    // Called directly, past the disabled button, so the method itself has to refuse when a factory
    // preset is selected.
    bar.deleteSelectedPreset();
    EXPECT_TRUE (odd.existsAsFile());

    // Applying the user preset again also puts the room size back to 0.9, which the loop over
    // unusable files below takes as its starting point.
    bar.getPresetBox().setSelectedId (1, juce::dontSendNotification);
    bar.applySelectedPreset();
    bar.deleteSelectedPreset();
    EXPECT_FALSE (odd.existsAsFile());
    EXPECT_TRUE (bar.getUserPresetNames().isEmpty());
    // Id 0 is the combo box's "nothing selected", so no item stands for the deleted file.
    EXPECT_EQ (bar.getPresetBox().getSelectedId(), 0);

    // A cut-off file, or another plugin's state, is skipped and leaves the plugin alone.
    const auto broken = zell::pluginPresetFolder (*reverb).getChildFile ("Broken.xml");

    // In turn: XML cut off in its tag, plain text, a well-formed state of another plugin type, and
    // a well-formed document with another root tag. The last two parse, so the content has to be
    // checked as well as the syntax.
    for (const auto* text : {"<PLUGIN", "not XML", "<PLUGIN type=\"delay\" length=\"10\"/>", "<CHANNELSTRIP/>"})
    {
        SCOPED_TRACE (text);
        ASSERT_TRUE (broken.replaceWithText (text));
        EXPECT_FALSE (zell::applyUserPreset (*reverb, broken));
        EXPECT_NEAR (room->getCurrentValue(), 0.9f, 1.0e-5f);
    }
}

} // namespace

namespace
{
// The other half of AnOutsidePluginsStateIsSavedWithoutItsIdAndRestoredInAnotherProcess, run by it in a process of
// its own: a new gain plugin takes the saved state.
struct PluginPresetInAnotherProcess : public PluginPresets
{
};

// Depends on the variable set by the parent test; in an ordinary run of all tests it is absent and
// the test skips itself.
TEST_F (PluginPresetInAnotherProcess, TakesTheSavedState)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("ZELLBOX_TEST_PRESET_FILE", {});

    if (path.isEmpty())
        GTEST_SKIP() << "run by AnOutsidePluginsStateIsSavedWithoutItsIdAndRestoredInAnotherProcess";

    auto gain = makeExternal ("ZellTestGain");
    ASSERT_NE (gain, nullptr);
    // Shows the starting point is 0 dB, so the 6 dB below must come from the file.
    ASSERT_NEAR (gainDb (*gain), 0.0f, 0.01f);
    ASSERT_TRUE (zell::applyUserPreset (*gain, juce::File (path)));
    EXPECT_NEAR (gainDb (*gain), 6.0f, 0.01f);
    // The parent searches the child's log for "restored at 6.0 dB", so the wording and the single
    // decimal have to stay in step with it.
    std::printf ("restored at %.1f dB\n", gainDb (*gain));
}
} // namespace
