/*
 * Exercises the SoundFont editor's boxes, file label and default button against a real font, an
 * altered copy of it and a rendered part. The fixture puts a short MIDI part on a track with the
 * instrument plugin, flattens a box's menu to strings, and rewrites preset headers inside a font's
 * bytes. A choice is followed from the box into the plugin, and from there through an offline
 * render, a save and a load. An instrument's box id is its program plus 2 and a kit's id is its
 * number plus 1, which keeps clear of 0, JUCE's id for no selection.
 */
#include "EffectEditorTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "engine/model/MidiClip.h"
#include "mixer/SoundFontEditor.h"

// The SoundFont instrument's editor with Debian's TimGM6mb as "gm.sf2" and with fonts made from it: its lists,
// and a chosen instrument heard in a render, saved and loaded again.
namespace
{
// The font is only read: changedFont alters a copy in memory and writes it to a new file. The
// tests that compare lists assert that it exists before they use it.
const juce::File timGM ("/usr/share/sounds/sf2/TimGM6mb.sf2");

struct SoundFontEditorTest : public editortest::EditorFixture
{
    /** A piano part (channel 1, its own program 0) of a few notes on a SoundFont track of the edit. */
    zell::SoundFontPlugin& pianoPart (engine::Edit& into)
    {
        auto track = addTrack (into);
        auto plugin = into.getPluginCache().createNewPlugin (zell::SoundFontPlugin::xmlTypeName, {});
        track->pluginList.insertPlugin (plugin, 0);
        auto clip = track->insertMIDIClip ({0.0, 3.0});
        auto& list = clip->getSequence();
        list.setMidiChannel (1, nullptr);
        // The part asks for program 0 itself, so with no instrument chosen in the editor the
        // program comes from here.
        list.addControllerEvent (0.0, engine::MidiControllerEvent::programChangeType, 0, nullptr);

        // Gives keys 60, 64, 68 and 72, starting 0.5 apart and 0.45 long, so each ends 0.05 before
        // the next begins.
        for (int i = 0; i < 4; ++i)
            list.addNote (60 + 4 * i, i * 0.5, 0.45, 100, 0, nullptr);

        return *dynamic_cast<zell::SoundFontPlugin*> (plugin.get());
    }

    /** Each entry of a box: "# heading" or "id text". */
    static juce::StringArray entriesOf (juce::ComboBox& box)
    {
        juce::StringArray entries;

        for (juce::PopupMenu::MenuItemIterator items (*box.getRootMenu()); items.next();)
        {
            const auto& item = items.getItem();
            // The '#' lets callers tell a heading from a selectable entry, whose text starts with
            // the digits of its id.
            entries.add (item.isSectionHeader ? "# " + item.text : juce::String (item.itemID) + " " + item.text);
        }

        return entries;
    }

    /** TimGM6mb with its preset headers changed: each (program, bank) record given becomes (newProgram, newBank). */
    juce::File changedFont (const juce::String& name, const std::function<void (int& program, int& bank)>& change)
    {
        juce::MemoryBlock data;
        EXPECT_TRUE (timGM.loadFileAsData (data));
        auto* bytes = static_cast<juce::uint8*> (data.getData());
        const std::string_view view (static_cast<const char*> (data.getData()), data.getSize());
        // A RIFF chunk is a four-byte id, a four-byte little-endian size and then the data, hence
        // the size at +4 and the first record at +8.
        const auto at = view.find ("phdr");
        EXPECT_NE (at, std::string_view::npos);
        const auto size = (int)juce::ByteOrder::littleEndianInt (bytes + at + 4);
        // A preset header takes 38 bytes: a 20-byte name, the program and the bank as 16-bit
        // values, then fields left untouched here. Record 1 therefore starts at +46, with its
        // program at +66 and its bank at +68.
        const auto records = size / 38;

        // The last record is the list's terminal one.
        for (int r = 0; r < records - 1; ++r)
        {
            auto* record = bytes + at + 8 + 38 * r;
            int program = juce::ByteOrder::littleEndianShort (record + 20);
            int bank = juce::ByteOrder::littleEndianShort (record + 22);
            change (program, bank);
            // Written back in place, low byte first, so bank 128 becomes 0x80 0x00. No length
            // changes, so the chunk sizes and offsets elsewhere in the file still hold.
            record[20] = (juce::uint8) (program & 0xff);
            record[21] = (juce::uint8) (program >> 8);
            record[22] = (juce::uint8) (bank & 0xff);
            record[23] = (juce::uint8) (bank >> 8);
        }

        auto file = getTempFolder ("fonts").getChildFile (name + ".sf2");
        EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        return file;
    }
};

TEST_F (SoundFontEditorTest, TheDefaultFontListsItsProgramsUnderTheirFamiliesAndItsEightKits)
{
    ASSERT_TRUE (timGM.existsAsFile());
    auto& plugin = pianoPart (edit);
    SoundFontEditor editor (plugin);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 460, 270));
    EXPECT_EQ (editor.getFileLabel().getText(), "gm.sf2 (default)");

    const auto entries = entriesOf (editor.getInstrumentBox());
    // The default entry and sixteen headings make 17, so a larger count means that at least one
    // program is listed.
    ASSERT_GT (entries.size(), 17);
    EXPECT_EQ (entries[0], "1 From the MIDI part (default)");
    EXPECT_EQ (editor.getInstrumentBox().getSelectedId(), 1);

    // The sixteen families in General MIDI order, each before the programs it holds, the programs ascending.
    const juce::StringArray families{"Piano",         "Chromatic Percussion",
                                     "Organ",         "Guitar",
                                     "Bass",          "Strings",
                                     "Ensemble",      "Brass",
                                     "Reed",          "Pipe",
                                     "Synth Lead",    "Synth Pad",
                                     "Synth Effects", "Ethnic",
                                     "Percussive",    "Sound Effects"};
    juce::StringArray headings;
    // Starting at -1 lets program 0 pass the ascending check, and makes a program fail when it
    // comes before any heading.
    int family = -1, lastProgram = -1, programs = 0;

    for (const auto& entry : entries)
    {
        if (entry.startsWith ("# "))
        {
            headings.add (entry.substring (2));
            family = families.indexOf (entry.substring (2));
            continue;
        }

        // Takes the offset off the id: 26 gives program 24, and 24 / 8 = 3 is the index of
        // "Guitar". The default entry, id 1, gives -1 and is skipped.
        const auto program = entry.getIntValue() - 2;

        if (program < 0)
            continue;

        ++programs;
        EXPECT_GT (program, lastProgram) << entry;
        EXPECT_EQ (program / 8, family) << entry;
        lastProgram = program;
    }

    EXPECT_EQ (headings, families);
    // The order checks alone would pass if the box left a program out, so the count is compared
    // with the plugin's own list.
    EXPECT_EQ (programs, (int)plugin.getInstruments().size());
    EXPECT_EQ (lastProgram, 127);

    const auto kits = entriesOf (editor.getDrumKitBox());
    EXPECT_EQ (kits.size(), 8) << kits.joinIntoString (" | ");
    EXPECT_TRUE (kits[0].startsWith ("1 ")) << kits[0];
    EXPECT_EQ (editor.getDrumKitBox().getSelectedId(), 1);

    // The choices go to the plugin.
    editor.getInstrumentBox().setSelectedId (24 + 2, juce::sendNotificationSync);
    // The synchronous notification runs the box's change handler before setSelectedId returns, so
    // the plugin can be read at once.
    EXPECT_EQ (plugin.getInstrument(), 24);
    editor.getInstrumentBox().setSelectedId (1, juce::sendNotificationSync);
    // Id 1 maps to 1 - 2 = -1, which stands for no chosen instrument.
    EXPECT_EQ (plugin.getInstrument(), -1);
    const auto lastKit = kits[kits.size() - 1].getIntValue();
    editor.getDrumKitBox().setSelectedId (lastKit, juce::sendNotificationSync);
    EXPECT_EQ (plugin.getDrumKit(), lastKit - 1);
}

TEST_F (SoundFontEditorTest, AFontListsTheFirstPresetOfAProgramAndNoKitsWithoutBank128)
{
    ASSERT_TRUE (timGM.existsAsFile());
    auto& plugin = pianoPart (edit);
    // Bank 0 of the unchanged font, as (program, name) pairs, supplies the names expected below.
    const auto defaults =
        zell::SoundFontPlugin::presetsOf (zell::SoundFontPlugin::loadSharedFont (timGM.getFullPathName()), 0);
    ASSERT_GE (defaults.size(), 2u);
    ASSERT_EQ (defaults[0].first, 0);
    ASSERT_EQ (defaults[1].first, 1);

    // Program 1 turned into a second program-0 preset, and every kit moved out of bank 128.
    const auto font = changedFont ("doubled",
                                   [] (int& program, int& bank)
                                   {
                                       if (bank == 0 && program == 1)
                                           program = 0;

                                       // The kits go to bank 1 and not to bank 0, where they would
                                       // mix with the programs compared below.
                                       if (bank == 128)
                                           bank = 1;
                                   });
    plugin.setSoundFontFile (font.getFullPathName());
    SoundFontEditor editor (plugin);
    EXPECT_EQ (editor.getFileLabel().getText(), "doubled.sf2");

    const auto entries = entriesOf (editor.getInstrumentBox());
    EXPECT_TRUE (entries.contains ("2 " + defaults[0].second)) << entries.joinIntoString (" | ");
    EXPECT_FALSE (entries.contains ("2 " + defaults[1].second));
    EXPECT_FALSE (entries.contains ("3 " + defaults[1].second));
    // With program 1 gone, id 4 (program 2) comes directly after id 2; no heading falls between
    // them because both belong to the first family.
    EXPECT_EQ (entries.indexOf ("4 " + defaults[2].second), entries.indexOf ("2 " + defaults[0].second) + 1);
    EXPECT_EQ (editor.getDrumKitBox().getNumItems(), 0);

    // "Default" goes back to gm.sf2.
    editor.getDefaultButton().triggerClick();
    // triggerClick only posts a message, so the dispatch loop must run before the click has any
    // effect.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (editor.getFileLabel().getText(), "gm.sf2 (default)");
    EXPECT_EQ (editor.getDrumKitBox().getNumItems(), 8);
}

TEST_F (SoundFontEditorTest, AChosenInstrumentIsHeardAndHeardAgainAfterSavingAndLoading)
{
    auto& plugin = pianoPart (edit);
    const auto piano = renderOffline (edit, {0.0, 2.5});

    {
        // The editor is destroyed before the next render, so the guitar heard there depends on the
        // plugin's own state and not on an open editor.
        SoundFontEditor editor (plugin);
        editor.getInstrumentBox().setSelectedId (24 + 2, juce::sendNotificationSync);
    }

    const auto guitar = renderOffline (edit, {0.0, 2.5});
    const auto file = getTempFolder ("songs").getChildFile ("guitar.zellbox");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, file).wasOk());

    juce::String error;
    auto& loaded = createEdit (engine::EditFileOperations::loadEditState (file, error));
    ASSERT_TRUE (error.isEmpty()) << error;
    auto* reloadedPlugin = loaded.getAudioTracks().getLast()->pluginList.findFirstPluginOfType<zell::SoundFontPlugin>();
    ASSERT_NE (reloadedPlugin, nullptr);
    EXPECT_EQ (reloadedPlugin->getInstrument(), 24);
    const auto again = renderOffline (loaded, {0.0, 2.5});

    // Spectra by numpy: the guitar is far from the piano, and the loaded song sounds as the saved one did.
    const auto script = R"(
import sys, numpy as np
a, b, c = (np.fromfile(f, dtype=np.float32).astype(np.float64) for f in sys.argv[1:])
def spectrum(x):
    s = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    return s / np.linalg.norm(s)
pa, pb, pc = spectrum(a), spectrum(b), spectrum(c)
print('%.4f %.4f %.3f' % (np.dot(pa, pb), np.dot(pb, pc), np.sqrt(np.mean(b ** 2))))
)";
    juce::String output;
    // The file order fixes the output: piano against guitar, guitar against the loaded song, then
    // the guitar's RMS. Each spectrum is scaled to unit length, so a dot product near 1 means the
    // same shape whatever the loudness. np.dot needs equal lengths, so the three renders must
    // cover the same range.
    ASSERT_EQ (engine::test::runPython (script,
                                        {writeRaw (piano, "piano").getFullPathName(),
                                         writeRaw (guitar, "guitar").getFullPathName(),
                                         writeRaw (again, "again").getFullPathName()},
                                        output),
               0)
        << output;
    const auto values = juce::StringArray::fromTokens (output.trim(), " ", {});
    ASSERT_EQ (values.size(), 3) << output;
    EXPECT_LT (values[0].getDoubleValue(), 0.9) << "piano against guitar: " << output;
    // The script prints four decimals, so 0.9990 fails here and 0.9991 passes.
    EXPECT_GT (values[1].getDoubleValue(), 0.999) << "guitar against the loaded song: " << output;
    // The scaled spectra say nothing of level; this shows that the guitar is not close to silence.
    EXPECT_GT (values[2].getDoubleValue(), 0.001) << output;
}

TEST (SoundFontEditorFolder, TheChooserStartsInTheOwnFolderElseTheSharedOneElseHome)
{
    // Folders are created from the least to the most preferred, so each step shows the new one
    // taking over from the last. The shared folder lies inside the temporary home, so one delete
    // removes everything.
    const auto home =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sf-home", {});
    const auto shared = home.getChildFile ("shared-sf2");
    ASSERT_TRUE (home.createDirectory());
    EXPECT_EQ (SoundFontEditor::defaultFontFolder (home, shared), home);
    ASSERT_TRUE (shared.createDirectory());
    EXPECT_EQ (SoundFontEditor::defaultFontFolder (home, shared), shared);
    ASSERT_TRUE (home.getChildFile ("SoundFonts").createDirectory());
    EXPECT_EQ (SoundFontEditor::defaultFontFolder (home, shared), home.getChildFile ("SoundFonts"));
    home.deleteRecursively();
}
} // namespace
