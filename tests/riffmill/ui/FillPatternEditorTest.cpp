/*
 * Runs the fill editor against a temporary fill library and checks what the user would see or
 * keep: grid rows, status text, the JSON library and the drop log. The fixture writes the library,
 * then builds the panel; each window test opens the editor through that panel, writes hits into
 * the grid and calls the editor's own methods or sets its combo boxes. Direct grid writes go
 * unnoticed until gridChanged() is called, and deferred work needs settle() to run the message
 * loop. MIDI files are written and read back by Python's mido, so the import and the preview are
 * judged by an independent implementation. The FillEditorRules tests call the naming and MIDI
 * functions without a window.
 */
#include "app/ChildProcessSupport.h"
#include "app/FallbackDropTarget.h"
#include "app/PrettifyName.h"
#include "app/Toast.h"
#include "engine/EngineTestSupport.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/patterns/FillBarReader.h"
#include "riffmill/ui/FillPatternEditorRules.h"
#include "riffmill/ui/FillPatternEditorWindow.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include "../model/ModelTestHost.h"
#include "../patterns/DrumTestFiles.h"
#include "../patterns/EngineLibraries.h"
#include "PatternEditorTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>
#include <unistd.h>

// The drum fill editor in its window, driven through the Riffmill panel that owns it and fills its hooks.

namespace
{
using Steps = std::vector<int>;

/** Writes the import fixtures with an outside writer: name, then (bar, step, note) hits at 480 ticks a quarter in
    bars of barSteps sixteenths, an optional time signature and a text event of so many bytes. */
const char* const writeFixtures = R"(
import sys, os, mido
folder = sys.argv[1]
def write(name, hits, sig=None, bar=16, text=0):
    f = mido.MidiFile(ticks_per_beat=480)
    t = mido.MidiTrack()
    f.tracks.append(t)
    if sig:
        t.append(mido.MetaMessage('time_signature', numerator=sig[0], denominator=sig[1], time=0))
    if text:
        t.append(mido.MetaMessage('text', text='x' * text, time=0))
    events = []
    for b, s, note in hits:
        tick = (b * bar + s) * 120
        events += [(tick, 1, note), (tick + 30, 0, note)]
    now = 0
    for tick, on, note in sorted(events):
        t.append(mido.Message('note_on' if on else 'note_off', channel=9, note=note, velocity=100 if on else 0,
                              time=tick - now))
        now = tick
    f.save(os.path.join(folder, name))
hats = lambda b, steps: [(b, s, 42) for s in steps]
groove = []
for b in range(3):
    groove += hats(b, range(0, 16, 2)) + [(b, 0, 36), (b, 4, 38), (b, 8, 36), (b, 12, 38)]
write('groove4.mid', groove + hats(3, [0, 2, 4, 6]) + [(3, s, 38) for s in (8, 10, 12, 14)] + [(3, 15, 45)])
write('morebar3.mid', [(2, s, 38) for s in range(0, 16, 2)] + [(3, 12, 47)])
write('hatsnare.mid', hats(0, [0, 2, 4, 6, 8]) + [(0, s, 38) for s in range(10, 16)])
write('onehat.mid', hats(0, [0]) + [(0, s, 38) for s in range(10, 16)])
write('waltz.mid', [(0, s, 38) for s in range(12)], (3, 4), 12)
write('five.mid', [(0, s, 40) for s in range(20)], (5, 4), 20)
write('crash.mid', [(1, 0, 49), (2, 0, 57)])
write('kick.mid', [(0, s, 36) for s in range(0, 16, 4)])
write('big.mid', [(0, 0, 38)], text=5 * 1024 * 1024)
)";


// The range is half open: range (12, 16) gives 12, 13, 14, 15, the last beat of a sixteen-step
// bar. It is empty when from is not below to.
Steps range (int from, int to)
{
    Steps steps;

    for (int s = from; s < to; ++s)
        steps.push_back (s);

    return steps;
}

// The log grows across tests and is not emptied here, so callers keep the text from before an
// action and look at what follows it.
juce::String dropLogText()
{
    return zell::dragDropLogFile().loadFileAsString();
}

// Members are built in the order host, gui, panel, because the library path comes from the host
// and the panel is a component that needs JUCE running.
class FillEditorTest : public ::testing::Test
{
protected:
    FillEditorTest()
    {
        // The library is in place before the panel exists, so the editor finds two user fills: one
        // with snare hits on steps 12 and 14, one with a name and no hits. EXPECT is used because
        // gtest's ASSERT macros return, which a constructor does not allow.
        EXPECT_TRUE (library().replaceWithText (R"([{"name": "fill", "snare": [12, 14]}, {"name": "Mine"}])"));
        panel = std::make_unique<RiffmillNativePanel>();
    }

    ~FillEditorTest() override
    {
        // The panel goes first, taking its editor window with it, while JUCE and the host's data
        // folder are still alive. Toasts and engine libraries outlive the panel and would
        // otherwise carry over into the next test.
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
        librarytest::clearEngineLibraries();
    }

    juce::File library() const { return host.dataFolder().getChildFile ("fill_patterns.json"); }

    // Runs the message loop for the given time, so that posted callbacks such as a dropped file's
    // import or a deferred close get their turn.
    static void settle (int ms = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // Opening again while the window is up reuses it with a blanked grid; after a close it makes a
    // new one. The reference is good only until that window is closed.
    FillPatternEditorPanel& open()
    {
        panel->openFillPatternEditor();
        return panel->getFillEditorWindow()->getPanel();
    }

    static Steps row (FillPatternEditorPanel& editor, int r) { return editor.getGrid().stepsOfRow (r); }

    // The synchronous notification means the editor has already redone its grid when this returns,
    // so callers can check the rows at once.
    static void chooseLength (FillPatternEditorPanel& editor, int id)
    {
        editor.getLengthBox().setSelectedId (id, juce::sendNotificationSync);
    }

    /** Library names as the file holds them. */
    juce::StringArray libraryNames() const
    {
        juce::StringArray names;

        const auto parsed = juce::JSON::parse (library());

        // A missing or unparsable file gives a value that is not an array, so the result is an
        // empty list and not a crash.
        if (const auto* list = parsed.getArray())
            for (const auto& element : *list)
                names.add (element["name"].toString());

        return names;
    }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
};
} // namespace

TEST_F (FillEditorTest, OpensOneDrumFillWindowOnANewBlankFill)
{
    auto& editor = open();
    auto* window = panel->getFillEditorWindow();
    EXPECT_EQ (window->getName(), "Drum Fill");
    EXPECT_EQ (window->getWidth(), 700);
    EXPECT_EQ (window->getHeight(), 500);
    EXPECT_EQ (editor.getGrid().rows, 5);
    EXPECT_EQ (editor.getGrid().steps, 16);
    EXPECT_EQ (editor.getNameField().getText(), "My fill");

    // Start from: Blank, the presets made readable, then the user's fills by name.
    const auto& names = editor.getStartFromNames();
    ASSERT_FALSE (names.empty());
    EXPECT_EQ (names.begin()->second, "");
    EXPECT_EQ (std::prev (names.end())->second, "Mine");
    const auto presets = riffmill::fillNames();
    // One entry for Blank, one for each preset and two for the fills the fixture wrote.
    ASSERT_EQ ((int)names.size(), 1 + presets.size() + 2);
    auto& box = editor.getStartFrom();

    // Id 1 is Blank and the presets follow from id 2, so preset index is id minus 2. Items outside
    // that span are skipped here.
    for (int i = 0; i < box.getNumItems(); ++i)
        if (const auto id = box.getItemId (i); id >= 2 && id < 2 + presets.size())
            EXPECT_EQ (box.getItemText (i), zell::prettifyName (presets[id - 2]));

    // A stray hit and a three-beat song are set up before reopening: the hit must be gone, and the
    // grid must stay at 16 steps where a bar of three beats would have 12.
    editor.getGrid().cells[0][3] = 1;
    panel->getState().song.beatsPerBar = 3;
    panel->openFillPatternEditor();
    EXPECT_EQ (panel->getFillEditorWindow(), window);
    EXPECT_TRUE (row (editor, 0).empty());
    EXPECT_EQ (editor.getGrid().steps, 16) << "a fill ignores the song's meter";
}

TEST_F (FillEditorTest, StartFromLoadsFillsAndBlankClearsOnlyTheGrid)
{
    auto& editor = open();

    // User fills come after the presets, so their ids depend on how many presets there are; the id
    // is looked up by name.
    for (const auto& [id, name] : editor.getStartFromNames())
        if (name == "fill")
            editor.getStartFrom().setSelectedId (id, juce::sendNotificationSync);

    EXPECT_EQ (row (editor, 0), Steps ({12, 14}));
    EXPECT_EQ (editor.getNameField().getText(), "fill") << "a save replaces the user's fill";

    editor.getStartFrom().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (row (editor, 0).empty());
    // Blank emptied the grid but not the stored whole fill. JUCE's combo box reports only a change
    // of selection, so going to 4 first makes the choice of 1 a real change that redraws from the
    // whole fill.
    chooseLength (editor, 4);
    chooseLength (editor, 1);
    EXPECT_EQ (row (editor, 0), Steps ({12, 14})) << "Whole fill brings back the fill shown before Blank";

    // A preset leaves the name alone.
    editor.getStartFrom().setSelectedId (2, juce::sendNotificationSync);
    // Which drums a preset uses is left open; it is enough that one of rows 0, 1 and 4 has a hit.
    EXPECT_FALSE (editor.getGrid().stepsOfRow (0).empty() && editor.getGrid().stepsOfRow (1).empty()
                  && editor.getGrid().stepsOfRow (4).empty());
    EXPECT_EQ (editor.getNameField().getText(), "fill");
}

TEST_F (FillEditorTest, LengthKeepsTheLastBeatsOfTheWholeFillAndAnEditMakesANewWholeFill)
{
    auto& editor = open();
    editor.getGrid().cells[0].fill (0);

    for (int s = 0; s < 16; ++s)
        editor.getGrid().cells[0][(size_t)s] = 1;

    // Cells were written directly, so the editor must be told; this stores all sixteen hits as the
    // whole fill that the lengths below are cut from.
    editor.gridChanged();

    // Each pair is a Length id and the first step it keeps: id 2 keeps steps 4 to 15 (three
    // beats), id 3 two beats, id 4 one beat, and id 1 everything. Hits keep their place in the
    // bar. Ending on id 1 after the shortest cut shows that cutting loses nothing.
    for (const auto& [id, first] : {std::pair{2, 4}, {3, 8}, {4, 12}, {1, 0}})
    {
        chooseLength (editor, id);
        EXPECT_EQ (row (editor, 0), range (first, 16)) << id;
    }

    chooseLength (editor, 4);
    // Step 0 lies outside the last beat that Length 4 shows. The edit turns the grid as shown into
    // the whole fill and puts Length back to 1, so the new hit survives while snare steps 0 to 11
    // are gone for good.
    editor.getGrid().cells[1][0] = 1;
    editor.gridChanged();
    EXPECT_EQ (editor.getLengthBox().getSelectedId(), 1);
    EXPECT_EQ (editor.getWholeFill()[0], range (12, 16));
    chooseLength (editor, 1);
    EXPECT_EQ (row (editor, 0), range (12, 16)) << "the cut grid became the whole fill";
    EXPECT_EQ (row (editor, 1), Steps ({0}));
}

TEST_F (FillEditorTest, SavingRefusesBadNamesReplacesByNameAndDeleteStopsFirst)
{
    auto& editor = open();
    // Types the name without a notification, saves and hands back the status, the one place where
    // a refusal is told.
    const auto save = [&] (const char* name)
    {
        editor.getNameField().setText (name, false);
        editor.saveFill();
        return editor.getStatusLabel().getText();
    };

    // A valid name with an empty grid is refused, so one hit has to be added before the name rules
    // can be tried.
    EXPECT_EQ (save ("Empty"), "Add some hits first.");
    editor.getGrid().cells[2][8] = 1;

    // The reserved check respects case: "tomRoll" is refused but "TomRoll" is saved. Spaces around
    // a name are trimmed and those inside it kept, so " tom Roll " becomes a third name of its
    // own. A name of spaces alone counts as missing.
    for (const auto& [name, status] : {std::pair{"  ", "Enter a name."},
                                       {"tomRoll", "That name is reserved - pick another."},
                                       {"none", "That name is reserved - pick another."},
                                       {"off", "That name is reserved - pick another."},
                                       {"TomRoll", "Saved \"TomRoll\"."},
                                       {" tom Roll ", "Saved \"tom Roll\"."},
                                       {"fill", "Saved \"fill\"."}})
        EXPECT_EQ (save (name), status) << name;

    // The replaced fill keeps its first place and the new ones are appended in the order they were
    // saved.
    EXPECT_EQ (libraryNames(), juce::StringArray ({"fill", "Mine", "TomRoll", "tom Roll"}));
    EXPECT_EQ (juce::JSON::parse (library())[0]["tomMid"][0], juce::var (8)) << "replaced, not added";

    // Delete while playing: the preview stops before the fill goes.
    juce::StringArray calls;
    // The panel's own delete hook is kept and called from the recording one, so the order is noted
    // and the fill still leaves the library file.
    const auto wiredDelete = editor.onDelete;
    editor.onStop = [&] { calls.add ("stop"); };
    // Replacing the stop and preview hooks means that no sound is started; the editor's playing
    // state alone drives the button and the stop call.
    editor.onPreview = [&] (const Steps&, const Steps&, const Steps&, const Steps&, const Steps&, const Steps&,
                            const Steps&) { calls.add ("preview"); };
    editor.onDelete = [&] (const juce::String& name)
    {
        calls.add ("delete " + name);
        wiredDelete (name);
    };
    editor.togglePlay();
    EXPECT_EQ (editor.getPlayButton().getButtonText(), "Stop");
    // The name field still holds "fill" from the last save, and that is the fill deleted.
    editor.deleteFill();
    EXPECT_EQ (calls, juce::StringArray ({"preview", "stop", "delete fill"}));
    EXPECT_FALSE (editor.isPlaying());
    EXPECT_EQ (editor.getStatusLabel().getText(), "Deleted \"fill\".");
    EXPECT_EQ (libraryNames(), juce::StringArray ({"Mine", "TomRoll", "tom Roll"}));

    editor.getNameField().setText ("Never saved", false);
    editor.deleteFill();
    EXPECT_EQ (editor.getStatusLabel().getText(), "Cleared - it wasn't saved, so there was nothing to delete.");
}

TEST_F (FillEditorTest, ASaveThatCannotBeWrittenSaysSoAndLeavesTheFile)
{
    auto& editor = open();
    EXPECT_TRUE (patterneditortest::lockedOutSaveIsTold (
        host.dataFolder(), library(),
        [&]
        {
            // A hit and a usable name are needed, since an empty grid or a blank name would be
            // refused before any attempt to write the file.
            editor.getGrid().cells[0][4] = 1;
            editor.getNameField().setText ("Locked out", false);
            editor.saveFill();
        },
        [&] { return editor.getStatusLabel().getText(); }));
}

TEST_F (FillEditorTest, ImportsTheBarOfFillFromFilesAnOutsideWriterMade)
{
    const juce::TemporaryFile folder;
    // TemporaryFile only picks an unused path, so the folder has to be made before fixtures can be
    // put in it.
    ASSERT_TRUE (folder.getFile().createDirectory());
    juce::String output;
    ASSERT_EQ (engine::test::runPython (writeFixtures, {folder.getFile().getFullPathName()}, output), 0) << output;
    const auto fixture = [&] (const char* name) { return folder.getFile().getChildFile (name); };
    // Two malformed time signatures: one with a single data byte where the format has four, one
    // with a denominator of 2 to the power 40. Both are expected to give step 13, just as the same
    // hit does under the plain 4/4 signature in the drop test below.
    drumtest::writeWithTimeSignature (fixture ("short-signature.mid"), {0xff, 0x58, 0x01, 0x03}, 38);
    drumtest::writeWithTimeSignature (fixture ("exponent-40.mid"), {0xff, 0x58, 0x04, 0x03, 0x28, 0x18, 0x08}, 38);
    // big.mid does hold a snare hit, yet it is expected to import nothing; this makes sure the
    // file really is over 5 MiB, so that its size is what the case tests.
    ASSERT_GT (fixture ("big.mid").getSize(), 5 * 1024 * 1024);

    constexpr const char* wholeBar = " - a whole bar of fill; pick a shorter Length to keep just the end. Review and Save.";
    constexpr const char* none = "No snare, tom or crash hits found in that MIDI file.";

    struct Case
    {
        const char* file;
        // Rows follow the grid: 0 is the snare, 2 the mid tom and 4 the crash. For a failing case
        // they are the hit the loop puts in beforehand.
        std::array<Steps, 5> rows;
        juce::String status, logLine;
    };

    // In groove4.mid the hats stop after step 6 of bar 4, so the fill is four snares and a tom
    // from step 8, which is beat 3 (8 / 4 + 1). Four hats in hatsnare.mid's lead-in count as
    // groove, but onehat.mid's single hat does not. Bars are aligned at their end: waltz.mid's 12
    // steps land on 4 to 15, and five.mid's 20 lose their first 4. crash.mid takes bar 2 and
    // passes over the crash opening bar 3.
    const Case cases[] = {
        {"groove4.mid",
         {Steps{8, 10, 12, 14}, {}, Steps{15}, {}, {}},
         "Imported 5 hits from bar 4 of 4 of groove4.mid - the fill starts on beat 3; the groove before it is left "
         "to the band. Review and Save.",
         "imported 5 hits from bar 4 of groove4.mid"},
        {"morebar3.mid",
         {Steps{}, {}, Steps{12}, {}, {}},
         juce::String ("Imported 1 hits from bar 4 of 4 of morebar3.mid") + wholeBar,
         "imported 1 hits from bar 4 of morebar3.mid"},
        {"hatsnare.mid",
         {range (10, 16), {}, {}, {}, {}},
         "Imported 6 hits of hatsnare.mid - the fill starts on beat 3 and; the groove before it is left to the band. "
         "Review and Save.",
         "imported 6 hits from bar 1 of hatsnare.mid"},
        {"onehat.mid", {range (10, 16), {}, {}, {}, {}}, juce::String ("Imported 6 hits of onehat.mid") + wholeBar,
         "imported 6 hits from bar 1 of onehat.mid"},
        {"waltz.mid", {range (4, 16), {}, {}, {}, {}},
         "Imported 12 hits of waltz.mid - the fill starts on beat 2; the groove before it is left to the band. "
         "Review and Save.",
         "imported 12 hits from bar 1 of waltz.mid"},
        {"five.mid", {range (0, 16), {}, {}, {}, {}}, juce::String ("Imported 16 hits of five.mid") + wholeBar,
         "imported 16 hits from bar 1 of five.mid"},
        {"crash.mid", {Steps{}, {}, {}, {}, Steps{0}}, "Imported 1 hits from bar 2 of 3 of crash.mid. Review and Save.",
         "imported 1 hits from bar 2 of crash.mid"},
        {"short-signature.mid", {Steps{13}, {}, {}, {}, {}},
         juce::String ("Imported 1 hits of short-signature.mid") + wholeBar,
         "imported 1 hits from bar 1 of short-signature.mid"},
        {"exponent-40.mid", {Steps{13}, {}, {}, {}, {}}, juce::String ("Imported 1 hits of exponent-40.mid") + wholeBar,
         "imported 1 hits from bar 1 of exponent-40.mid"},
        {"kick.mid", {Steps{1}, {}, {}, {}, {}}, none, "no fill hits in kick.mid"},
        {"big.mid", {Steps{1}, {}, {}, {}, {}}, none, "no fill hits in big.mid"},
    };

    auto& editor = open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto failing = c.status == none;

        // A failed import leaves the grid and the name as they were.
        editor.getGrid().clear();
        // A hit on step 1 and the name "Before" are markers: a failed import must leave both, a
        // successful one must replace them. Clearing first keeps the previous case's rows from
        // passing for this one's.
        editor.getGrid().cells[0][1] = 1;
        editor.getNameField().setText ("Before", false);
        const auto logBefore = dropLogText();
        // The direct call imports at once, so the checks follow without running the message loop;
        // a drop, by contrast, is deferred.
        editor.importMidi (fixture (c.file));

        EXPECT_EQ (editor.getStatusLabel().getText(), c.status);

        for (int r = 0; r < 5; ++r)
            EXPECT_EQ (row (editor, r), c.rows[(size_t)r]) << "row " << r;

        // Holds both ways: the name stays exactly when the import fails.
        EXPECT_EQ (editor.getNameField().getText() == "Before", failing);
        const auto added = dropLogText().substring (logBefore.length());
        // The earlier text must still be a prefix, otherwise the log was rewritten and the part
        // cut off above would mean nothing.
        EXPECT_TRUE (dropLogText().startsWith (logBefore));
        EXPECT_TRUE (added.endsWith ("] fill editor: " + c.logLine + "\r\n")) << added;
    }
}

TEST (FillEditorRules, NamesAnImportFreeOfUserFillsAndBuiltInIds)
{
    const juce::StringArray userFills{"fill", "tomRoll 2"};

    // The extension goes whatever its case, then a number from 2 up is added until the name is
    // free. "tomRoll" is built in and "tomRoll 2" is the user's, which gives "tomRoll 3". A stem
    // of spaces falls back to "Imported fill", while JUCE treats ".mid" as a name without an
    // extension. The files need not exist.
    for (const auto& [file, name] : {std::pair{"fill.mid", "fill 2"},
                                     {"Groove.MID", "Groove"},
                                     {"tomRoll.mid", "tomRoll 3"},
                                     {"tomsToSnare.mid", "tomsToSnare 2"},
                                     {" .mid", "Imported fill"},
                                     {".mid", ".mid"}})
        EXPECT_EQ (riffmill::importedFillName (juce::File ("/tmp").getChildFile (file), userFills), name) << file;

    EXPECT_EQ (riffmill::importedFillName (juce::File ("/tmp/tomRoll.mid"), {}), "tomRoll 2");
}

// At 960 ticks a quarter a step is 240 ticks, so steps 12 to 15 start at 2880, 3120, 3360 and
// 3600, and the bar ends at 3840. The tempo of 500000 microseconds a quarter is 120 beats a
// minute.
TEST (FillEditorRules, ThePreviewIsOneBarWithRisingVelocitiesAsAnOutsideReaderSeesIt)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    // A failed ASSERT leaves just this lambda and not the test, which then fails again when the
    // script cannot open the file.
    const auto write = [&] (const char* name, const std::array<riffmill::StepList, 5>& rows)
    {
        const auto midi = riffmill::fillPatternToMidi (rows, 120.0);
        ASSERT_TRUE (folder.getFile().getChildFile (name).replaceWithData (midi.getData(), midi.getSize()));
    };
    write ("fill.mid", {riffmill::StepList{12, 13, 14}, {15}, {}, {}, {15}});
    // With no hits the file must still last a full bar: the closing controller 123 (all notes off)
    // at tick 3840 is its one channel message.
    write ("empty.mid", {});

    const char* const check = R"(
import sys, os, mido
def events(name):
    f = mido.MidiFile(os.path.join(sys.argv[1], name))
    assert f.type == 1 and f.ticks_per_beat == 960 and len(f.tracks) == 1, (f.type, f.ticks_per_beat)
    now, out = 0, []
    for m in f.tracks[0]:
        now += m.time
        out.append((now, m))
    return out
ev = events('fill.mid')
ons = [(t, m.note, m.velocity) for t, m in ev if m.type == 'note_on' and m.velocity > 0]
offs = [(t, m.note) for t, m in ev if m.type == 'note_off' or (m.type == 'note_on' and m.velocity == 0)]
assert sorted(ons) == sorted([(2880, 38, 92), (3120, 38, 94), (3360, 38, 96), (3600, 50, 98), (3600, 49, 98)]), ons
assert sorted(offs) == sorted([(t + 30, n) for t, n, v in ons]), offs
assert all(m.channel == 9 for t, m in ev if not m.is_meta)
tempo = [m.tempo for t, m in ev if m.type == 'set_tempo']
assert tempo == [500000], tempo
cc = [(t, m) for t, m in ev if not m.is_meta][-1]
assert cc[0] == 3840 and cc[1].type == 'control_change' and cc[1].control == 123 and cc[1].value == 0, cc
empty = [(t, m) for t, m in events('empty.mid') if not m.is_meta]
assert [(t, m.type, m.control) for t, m in empty] == [(3840, 'control_change', 123)], empty
print('ok')
)";
    juce::String output;
    // A failed assert makes Python exit with a non-zero code, and its traceback in the output
    // names the value that was wrong.
    EXPECT_EQ (engine::test::runPython (check, {folder.getFile().getFullPathName()}, output), 0) << output;
}

TEST_F (FillEditorTest, DropsTakeTheFirstMidiFileAndLogEachLineWithItsDate)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto beat = folder.getFile().getChildFile ("beat.MIDI");
    drumtest::writeWithTimeSignature (beat, {0xff, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}, 38);
    const auto notes = folder.getFile().getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("hello"));

    auto& editor = open();
    settle(); // the window's own drop check logs once it is on screen
    const auto before = dropLogText();
    EXPECT_FALSE (editor.isInterestedInFileDrag ({notes.getFullPathName()}));
    // Called although the drag was declined, so the drop handler itself has to ignore a list
    // without MIDI files.
    editor.filesDropped ({notes.getFullPathName()}, 0, 0);
    settle();
    EXPECT_EQ (dropLogText(), before) << "a drop of text files only leaves no line";

    // Two runs of the editor: each appends, none shortens.
    for (int run = 0; run < 2; ++run)
    {
        // The first run reuses the window already open; the second gets a new one, because the
        // first was closed at the end of its turn.
        auto& shown = open();
        // The text file comes first in the list, so the editor must look past it, and must accept
        // the upper-case extension.
        EXPECT_TRUE (shown.isInterestedInFileDrag ({notes.getFullPathName(), beat.getFullPathName()}));
        shown.filesDropped ({notes.getFullPathName(), beat.getFullPathName()}, 0, 0);
        EXPECT_TRUE (row (shown, 0).empty()) << "the import waits a turn";
        settle();
        EXPECT_EQ (row (shown, 0), Steps ({13}));
        // The close also waits for the message loop; once settle() has run, the editor reference
        // of this run must not be used.
        panel->closeFillEditorDeferred();
        settle();
        EXPECT_EQ (panel->getFillEditorWindow(), nullptr);
    }

    juce::MemoryBlock bytes;
    ASSERT_TRUE (zell::dragDropLogFile().loadFileAsData (bytes));
    const auto all = bytes.toString();
    ASSERT_TRUE (all.startsWith (before));
    const auto added = all.substring (before.length()).toStdString();
    // Matches a bracketed day, short month, year and twelve-hour time, and captures the text
    // between "fill editor: " and the CR LF.
    const std::regex line (R"(\[\d{1,2} [A-Z][a-z]{2} \d{4} \d{1,2}:\d{2}:\d{2}[ap]m\] fill editor: ([^\r\n]*)\r\n)");
    std::vector<std::string> texts;

    for (std::sregex_iterator it (added.begin(), added.end(), line), end; it != end; ++it)
        texts.push_back ((*it)[1]);

    // Each run leaves two lines, the drop and its import; the text file is not mentioned.
    const std::vector<std::string> expected{"drop received: beat.MIDI", "imported 1 hits from bar 1 of beat.MIDI",
                                            "drop received: beat.MIDI", "imported 1 hits from bar 1 of beat.MIDI"};
    EXPECT_EQ (texts, expected);
    size_t fillLines = 0;

    // The regex iterator silently skips lines that do not fit, so the bare marker is counted as
    // well; an undated line, or one ending in LF alone, makes the two counts differ.
    for (auto at = added.find ("fill editor:"); at != std::string::npos; at = added.find ("fill editor:", at + 1))
        ++fillLines;

    EXPECT_EQ (fillLines, texts.size()) << "each fill editor line is dated and ends in CR LF:\n" << added;
}
