/*
 * Checks how the panel's header controls change the song: tap tempo, meter, feel, key, genre and
 * variation, with the style lookup behind the last two. The fixture builds a real panel over a
 * data folder of its own. A test usually loads a song with showSong, moves a control with a
 * synchronous notification, then reads the song state, the undo count and the controls. For the
 * genre change, two JSON snapshots are compared leaf by leaf, so a change outside the allowed list
 * fails. User style presets and toasts outlive a panel, so the fixture clears them at its end.
 */
#include "app/Toast.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/engine/StyleCatalogue.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/HeaderRules.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"
#include "riffmill/ui/StyleSound.h"

#include "../model/ModelTestHost.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
/** A windowless panel over a data folder of its own, showing a song of two sections. */
class PanelHeaderTest : public ::testing::Test
{
protected:
    // The panel is made in the body, when the data folder and JUCE are already up.
    PanelHeaderTest()
    {
        panel = std::make_unique<RiffmillNativePanel>();
        // Tests compare absolute undo counts, so the history has to start empty.
        panel->clearUndoHistory();
    }

    // The body runs before the members go, so JUCE is still up while the panel and the toasts are
    // deleted.
    ~PanelHeaderTest() override
    {
        panel.reset();
        // The preset list belongs to the process, not to the panel; left filled, it would reach
        // the next test.
        riffmill::setUserStylePresets ({});
        zell::Toast::deleteAllLiveToasts();
    }

    // A chord with only its root and slash bass set; an empty bass means no slash.
    static riffmill::Chord chord (const char* root, const char* bass = "")
    {
        riffmill::Chord c;
        c.note = root;
        c.bass = bass;
        return c;
    }

    // Writes the song straight into the state and rebuilds the rows and boxes from it. This adds
    // no undo step: the key test counts exactly one after its first key change.
    void showSong (const riffmill::Song& song)
    {
        panel->getState().song = song;
        panel->rebuildFromSong();
    }

    /** Two sections: C, E/G#, A#, an unknown root; then B/D#. */
    static riffmill::Song chordSong()
    {
        riffmill::Song song;
        riffmill::Section verse, chorus;
        verse.id = "Verse";
        verse.chords.addArray ({chord ("C"), chord ("E", "G#"), chord ("A#"), chord ("H")});
        chorus.id = "Chorus";
        chorus.chords.add (chord ("B", "D#"));
        song.sections.addArray ({verse, chorus});
        return song;
    }

    // The chords of all sections in order as "root" or "root/bass", read from currentSong so that
    // the panel's own answer is tested. chordSong gives C, E/G#, A#, H, B/D#.
    juce::StringArray roots()
    {
        juce::StringArray found;

        for (const auto& section : panel->currentSong().sections)
            for (const auto& c : section.chords)
                found.add (c.bass.isEmpty() ? c.note : c.note + "/" + c.bass);

        return found;
    }

    juce::String songJson() { return juce::JSON::toString (riffmill::songToVar (panel->currentSong()), true); }

    // Members are destroyed in reverse order: the panel first, then JUCE, then the host with its
    // data folder. Keep this order, since a JUCE component must not outlive the GUI initialiser.
    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
};

/** Every leaf of a JSON value by its path ("sections/0/ovPad"). */
void flatten (const juce::var& value, const juce::String& path, std::map<juce::String, juce::String>& leaves)
{
    // The root path is empty and each level adds "/" and a name or index, so real keys start with
    // a slash, as in "/sections/0/ovPad". An empty object or array adds no leaf.
    if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
            flatten (property.value, path + "/" + property.name.toString(), leaves);
    }
    else if (auto* array = value.getArray())
    {
        for (int i = 0; i < array->size(); ++i)
            flatten (array->getReference (i), path + "/" + juce::String (i), leaves);
    }
    else
    {
        // The JSON text keeps the type apart: the number 7 and the string "7" give different
        // leaves.
        leaves[path] = juce::JSON::toString (value, true);
    }
}

// The paths whose text differs, plus those found on one side only. The first loop finds changed
// and removed leaves, the second finds added ones.
std::set<juce::String> changedPaths (const juce::var& before, const juce::var& after)
{
    std::map<juce::String, juce::String> a, b;
    flatten (before, {}, a);
    flatten (after, {}, b);
    std::set<juce::String> changed;

    for (const auto& [path, text] : a)
        if (b.count (path) == 0 || b[path] != text)
            changed.insert (path);

    for (const auto& [path, text] : b)
        if (a.count (path) == 0)
            changed.insert (path);

    return changed;
}
} // namespace

// Four taps are needed before the tempo moves. The taps give beats a minute, which the meter turns
// into quarter notes: 500 ms is 120 taps a minute, so 120 BPM in 4/4, 240 in 2/2 (a half note is
// two quarters) and 180 in 6/8 (a dotted beat is one and a half).
TEST_F (PanelHeaderTest, TapTempoSetsTheTempoByTheMeterFromTheLastEightTaps)
{
    struct Case
    {
        const char* name;
        int meterItem;
        std::vector<double> taps;
        int bpm; ///< -1: the tempo stays
        const char* status;
    };

    const std::vector<double> halfSecond{0, 500, 1000, 1500};
    // The result is held within 40 to 240: taps 200 ms apart would be 300 BPM, taps 2000 ms apart
    // 30 BPM. A gap of 2000 ms still counts as tapping, while the 2100 ms gap in the pause case
    // starts again at one tap.
    const Case cases[] = {
        {"4/4", 1, halfSecond, 120, "Tap tempo: 120 BPM"},
        {"2/2", 6, halfSecond, 240, "Tap tempo: 240 BPM (120 half notes a minute)"},
        {"6/8", 4, halfSecond, 180, "Tap tempo: 180 BPM (120 dotted beats a minute)"},
        {"12/8", 5, halfSecond, 180, "Tap tempo: 180 BPM (120 dotted beats a minute)"},
        {"past 240", 1, {0, 200, 400, 600}, 240, "Tap tempo: 240 BPM"},
        {"below 40", 1, {0, 2000, 4000, 6000}, 40, "Tap tempo: 40 BPM"},
        {"a pause restarts", 1, {0, 500, 1000, 3100}, -1, "Tap tempo: keep tapping (1 of 4)"},
        {"three taps", 1, {0, 500, 1000}, -1, "Tap tempo: keep tapping (3 of 4)"},
        // All nine would average 625 ms (96 BPM); the last eight are 500 ms apart.
        {"nine taps", 1, {0, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000}, 120, "Tap tempo: 120 BPM"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto now = 0.0;
        // A new tap meter for each case forgets the earlier taps and reads its time from the local
        // variable, so no test has to wait.
        panel->getTapMeter() = riffmill::TapTempo ([&now] { return now; });
        panel->getMeterBox().setSelectedId (c.meterItem, juce::sendNotificationSync);
        // A known tempo to start from; the cases with bpm -1 expect to find this 100 again.
        panel->getTempoSlider().setValue (100.0, juce::sendNotificationSync);

        for (auto at : c.taps)
        {
            now = 10000.0 + at;
            panel->tapTempo();
        }

        const auto expected = c.bpm > 0 ? c.bpm : 100;
        EXPECT_EQ (panel->getState().song.bpm, expected);
        EXPECT_EQ ((int)panel->getTempoSlider().getValue(), expected);
        EXPECT_EQ (panel->getStatusLabel().getText(), c.status);
    }
}

// Each box item stands for a fixed row of values: meter item 5 gives six compound beats, item 6
// four beats in cut time. The pattern editor's callback must hear the same beats and compound flag
// as the song gets.
TEST_F (PanelHeaderTest, TheMeterAndFeelBoxesWriteTheirTables)
{
    struct Case
    {
        int item, beats;
        bool compound, cutTime;
    };

    int editorBeats = 0;
    bool editorCompound = false;
    panel->onPatternEditorMeter = [&] (int beats, bool compound)
    {
        editorBeats = beats;
        editorCompound = compound;
    };

    // Neighbouring cases use different items, because a JUCE combo box sends no change when the
    // selected id is set again.
    for (const auto& c : {Case{5, 6, true, false}, Case{4, 3, true, false}, Case{6, 4, false, true},
                          Case{2, 3, false, false}, Case{3, 2, false, false}, Case{1, 4, false, false}})
    {
        SCOPED_TRACE (c.item);
        panel->getMeterBox().setSelectedId (c.item, juce::sendNotificationSync);
        const auto& song = panel->getState().song;
        EXPECT_EQ (song.beatsPerBar, c.beats);
        EXPECT_EQ (song.compound, c.compound);
        EXPECT_EQ (song.cutTime, c.cutTime);
        EXPECT_EQ (editorBeats, c.beats);
        EXPECT_EQ (editorCompound, c.compound);
    }

    // Six compound beats give a melody grid of 3; three compound beats and four plain ones keep
    // their number.
    EXPECT_EQ (riffmill::melodyGridBeats (6, true), 3);
    EXPECT_EQ (riffmill::melodyGridBeats (3, true), 3);
    EXPECT_EQ (riffmill::melodyGridBeats (4, false), 4);

    const double swings[] = {-1.0, 0.0, 0.33, 0.55, 0.8};

    // Item ids start at 1 and the table at 0, hence item - 1: item 5 is 0.8 and item 1 is -1.
    // Counting down makes every step a real change of selection.
    for (int item = 5; item >= 1; --item)
    {
        panel->getFeelBox().setSelectedId (item, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (panel->getState().song.swing, swings[item - 1]) << item;
    }
}

// A key change transposes upwards by the distance between the keys, wrapping at twelve, and writes
// the new roots with sharps. The key and the chords share one undo step.
TEST_F (PanelHeaderTest, TheKeyBoxMovesEveryRootAndSlashBassAsOneUndoStep)
{
    showSong (chordSong());
    const auto original = songJson();

    // Two semitones up: E/G# becomes F#/A# and B/D# becomes C#/F. The unknown root H is moved as
    // if it were C, so it comes out as D.
    panel->getKeyBox().setSelectedId (3, juce::sendNotificationSync); // C to D
    EXPECT_EQ (roots(), juce::StringArray ({"D", "F#/A#", "C", "D", "C#/F"}));
    EXPECT_EQ (panel->getState().song.key, "D");
    EXPECT_TRUE (panel->getState().keyChosen);
    EXPECT_EQ (panel->getSongState().history.undoCount(), 1);

    // D plus ten semitones is C again. The former H is now a real C; only undo brings the H back.
    panel->getKeyBox().setSelectedId (1, juce::sendNotificationSync); // D to C moves ten up
    EXPECT_EQ (roots(), juce::StringArray ({"C", "E/G#", "A#", "C", "B/D#"}));
    EXPECT_EQ (panel->getSongState().history.undoCount(), 2);

    panel->getState().keyChosen = false;
    // The box is moved silently to another item first, so that choosing item 1 sends a change
    // although the song is still in C. Choosing it marks the key as the user's but moves nothing.
    panel->getKeyBox().setSelectedId (2, juce::dontSendNotification);
    panel->getKeyBox().setSelectedId (1, juce::sendNotificationSync); // the same key as before
    EXPECT_EQ (roots(), juce::StringArray ({"C", "E/G#", "A#", "C", "B/D#"}));
    EXPECT_EQ (panel->getSongState().history.undoCount(), 2) << "no step for the same key";
    EXPECT_TRUE (panel->getState().keyChosen);

    // One undo for each of the two key changes; the JSON must then match the first snapshot, H
    // included.
    panel->undo();
    panel->undo();
    EXPECT_EQ (songJson(), original) << "key and chords come back together";
    EXPECT_EQ (panel->getKeyBox().getText(), "C");
}

// Picking a genre takes over the style's tempo, patches and ending and clears the lane patterns of
// the song and its sections. Chords, fills and a section's own patch choice must survive.
TEST_F (PanelHeaderTest, AGenreChangeTouchesOnlyTheStyleAndItsLaneChoices)
{
    // A genre whose first variation names a built-in preset, so the style's sound shows in the difference.
    riffmill::Song probe;
    int genreItem = 0;
    const riffmill::StylePreset* preset = nullptr;

    // Starts at 1 because the song below uses genre 0, so the choice is a real change. Box ids are
    // one higher than the list index, and the loop stops at the first genre that has a preset.
    for (int i = 1; i < panel->getLibraryState().genreNames.size() && preset == nullptr; ++i)
    {
        probe.genre = panel->getLibraryState().genreNames[i];
        preset = riffmill::styleSoundPreset (probe);
        genreItem = i + 1;
    }

    ASSERT_NE (preset, nullptr);
    ASSERT_GT (preset->bpm, 0);

    // The song gets a value in every place the change might touch, so that both a reset and an
    // unwanted loss show up.
    auto song = chordSong();
    song.genre = panel->getLibraryState().genreNames[0];
    song.variation = 1;
    song.bpm = 61;
    song.patchBass = 5;
    auto& lanes = song.songLanePatterns;
    lanes.pad = "off";
    lanes.bass = "walking";
    lanes.piano = lanes.guitar = lanes.melody = lanes.drums = "x";
    lanes.fill = "songFill";

    for (auto& section : song.sections)
    {
        auto& own = section.lanePatterns;
        own.pad = own.bass = own.piano = own.guitar = own.drums = own.melody = "own";
        own.fill = "myFill";
        own.fillIn = "myFillIn";
        own.pianoPatch = "7";
    }

    showSong (song);
    // Taken after the panel has shown the song, so anything the panel itself adjusts on loading is
    // not counted as a difference.
    const auto before = riffmill::songToVar (panel->currentSong());

    panel->getGenreBox().setSelectedId (genreItem, juce::sendNotificationSync);
    const auto after = panel->currentSong();

    // This list only limits what may change; the checks after the loop say what must change.
    const std::set<juce::String> allowed{"/genre",       "/variation",    "/bpm",          "/endingStyle",
                                         "/addEnding",   "/patchPad",     "/patchBass",    "/patchPiano",
                                         "/patchGuitar", "/patchMelody",  "/ovSongPad",    "/ovSongBass",
                                         "/ovSongPiano", "/ovSongGuitar", "/ovSongMelody", "/ovSongDrums"};

    for (const auto& path : changedPaths (before, riffmill::songToVar (after)))
    {
        // Inside a section only the six lane patterns may differ; the last part of the path is the
        // key, so "/sections/1/ovBass" gives "ovBass".
        const auto perSection = path.startsWith ("/sections/") &&
                                juce::StringArray ({"ovPad", "ovBass", "ovPiano", "ovGuitar", "ovDrums", "ovMelody"})
                                    .contains (path.fromLastOccurrenceOf ("/", false, false));
        EXPECT_TRUE (allowed.count (path) > 0 || perSection) << path;
    }

    EXPECT_EQ (after.genre, preset->genre);
    EXPECT_EQ (after.variation, 0);
    EXPECT_EQ (after.bpm, preset->bpm);
    EXPECT_EQ ((int)panel->getTempoSlider().getValue(), preset->bpm);
    EXPECT_EQ (after.patchBass, preset->pBass);
    // Lane 1 of the band rig is the bass, and it must follow the song's bass patch.
    EXPECT_EQ (panel->getLibraryState().bandRig.lanes[1].gmProgram, preset->pBass);
    EXPECT_EQ (after.songLanePatterns.fill, "songFill");
    EXPECT_TRUE (after.songLanePatterns.pad.isEmpty());

    for (const auto& section : after.sections)
    {
        EXPECT_TRUE (section.lanePatterns.drums.isEmpty());
        EXPECT_EQ (section.lanePatterns.fill, "myFill");
        EXPECT_EQ (section.lanePatterns.fillIn, "myFillIn");
        EXPECT_EQ (section.lanePatterns.pianoPatch, "7");
    }

    EXPECT_EQ (panel->getSectionRows()[0]->patternsButton.getButtonText(), "Patterns *") << "the piano patch stays";
    EXPECT_FALSE (panel->getMuteButtons()[0]->getToggleState()) << "the pad is no longer off";
    EXPECT_EQ (panel->getLanePatternBoxes()[1]->getText().substring (0, 4), "Auto");
}

// A style's bpm of 0 means it has no tempo: the song's tempo then stays, while the patches are
// still taken over.
TEST_F (PanelHeaderTest, AUserStyleSetsTheTempoOnlyWhenItHasOne)
{
    // The user's styles and the genre list are read when the panel is built.
    ASSERT_TRUE (host.dataFolder()
                     .getChildFile ("styles.json")
                     .replaceWithText (
                         R"([{"genre": "surf", "variation": "Reverb Wall", "bpm": 95, "pBass": 38, "intro": "tomRoll",
             "ending": "button"},
            {"genre": "surf", "variation": "Quiet", "bpm": 0, "pBass": 39}])"));
    // The fixture's panel was built before styles.json was written and doesn't know "surf", so a
    // second one takes its place.
    panel = std::make_unique<RiffmillNativePanel>();
    auto song = chordSong();
    song.bpm = 70;
    showSong (song);
    const auto surf = panel->getLibraryState().genreNames.indexOf ("surf");
    ASSERT_GE (surf, 0);

    panel->getGenreBox().setSelectedId (surf + 1, juce::sendNotificationSync);
    EXPECT_EQ (panel->getState().song.bpm, 95);
    EXPECT_EQ ((int)panel->getTempoSlider().getValue(), 95);
    EXPECT_EQ (panel->getState().song.patchBass, 38);
    EXPECT_EQ (panel->getSongState().introStyle, "tomRoll");
    EXPECT_EQ (panel->getState().song.endingStyle, "button");

    // 80 differs from the 95 of the first style, so a tempo left alone can be told from one set
    // again. The slider is moved silently to match.
    panel->getState().song.bpm = 80;
    panel->getTempoSlider().setValue (80, juce::dontSendNotification);
    // Item 2 is variation 1, "Quiet", whose bass patch 39 shows that the style was applied.
    panel->getVariationBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (panel->getState().song.variation, 1);
    EXPECT_EQ (panel->getState().song.bpm, 80) << "a style without a tempo leaves it";
    EXPECT_EQ ((int)panel->getTempoSlider().getValue(), 80);
    EXPECT_EQ (panel->getState().song.patchBass, 39);
}

// Two presets may share genre and name, so the position in the variation list decides which one is
// meant. The second half applies a preset directly, with and without earlier choices by the user.
TEST (StyleSound, APositionPastTheCatalogueNamesThePresetTheEnginePlays)
{
    const auto& builtIns = riffmill::builtInStylePresets();
    ASSERT_FALSE (builtIns.isEmpty());
    auto repeat = builtIns.getReference (0);
    // Picks a bass patch that surely differs from the built-in's, since it is the only thing by
    // which the checks tell the two apart.
    repeat.pBass = builtIns.getReference (0).pBass == 40 ? 41 : 40;
    repeat.bpm = 77;
    riffmill::setUserStylePresets ({repeat});

    riffmill::Song song;
    song.genre = repeat.genre;
    const auto names = riffmill::variationNamesForGenre (song.genre);
    const auto first = names.indexOf (repeat.variation);
    // The search starts behind the first hit and so finds the user's entry of the same name.
    const auto second = names.indexOf (repeat.variation, false, first + 1);
    ASSERT_GT (second, first) << "the name is listed twice";

    song.variation = second;
    ASSERT_NE (riffmill::styleSoundPreset (song), nullptr);
    EXPECT_EQ (riffmill::styleSoundPreset (song)->pBass, repeat.pBass) << "the user's, as the engine plays it";

    song.variation = first;
    EXPECT_EQ (riffmill::styleSoundPreset (song)->pBass, builtIns.getReference (0).pBass);

    // The valid positions run from 0 to size - 1; one past either end gives no preset.
    song.variation = names.size();
    EXPECT_EQ (riffmill::styleSoundPreset (song), nullptr);
    song.variation = -1;
    EXPECT_EQ (riffmill::styleSoundPreset (song), nullptr);

    // The user's intro and ending choices stay; a style without them changes neither.
    riffmill::Song target;
    target.endingChosen = true;
    target.endingStyle = "fade";
    BandRig rig;
    juce::String intro = "count";
    riffmill::StylePreset withBoth;
    withBoth.intro = "swell";
    withBoth.ending = "classic";
    withBoth.bpm = 0;
    // The last argument says that the user chose the intro, as endingChosen does for the ending.
    // Both are set, so "count" and "fade" stay, and a bpm of 0 reports no tempo change.
    const auto change = riffmill::applyStyleSound (withBoth, target, rig, intro, true);
    EXPECT_FALSE (change.tempo);
    EXPECT_EQ (target.bpm, 100);
    EXPECT_EQ (intro, "count");
    EXPECT_EQ (target.endingStyle, "fade");
    EXPECT_EQ (target.patchPad, 48);
    EXPECT_EQ (rig.lanes[4].gmProgram, 73);

    // With neither choice made, the style's intro and ending go in. endingChosen must stay false,
    // or the next style could no longer replace the ending.
    target.endingChosen = false;
    riffmill::applyStyleSound (withBoth, target, rig, intro, false);
    EXPECT_EQ (intro, "swell");
    EXPECT_EQ (target.endingStyle, "classic");
    EXPECT_FALSE (target.endingChosen);
    // This test has no fixture to empty the shared preset list for it.
    riffmill::setUserStylePresets ({});
}
