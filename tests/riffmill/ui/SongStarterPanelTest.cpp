/*
 * Checks the song starter at two levels. The first tests call plain functions that turn control
 * values into a spec and write the summary, chord and row texts. The others build a
 * SongStarterPanel, change its controls as a user would and compare its rows, tempo and summary
 * with the spec from buildSpec() or the song built from it. Combo boxes and the tempo box notify
 * synchronously, but a triggered button click arrives through the message loop, so pump() has to
 * run before the result is read.
 */
#include "../../app/UiTestSupport.h"

#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/engine/StyleCatalogue.h"
#include "riffmill/ui/SongStarterPanel.h"

namespace
{
class SongStarterPanelTest : public ::testing::Test
{
protected:
    // Runs the message loop for about 25 ms in five slices, enough for posted clicks and the
    // updates that follow them.
    static void pump()
    {
        for (int i = 0; i < 5; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    // Joins each row's three labels into one string, so two states of the panel can be compared as
    // a whole.
    static juce::StringArray rowTexts (const zell::SongStarterPanel& panel)
    {
        juce::StringArray texts;

        for (auto* row : panel.getRows())
            texts.add (row->nameLabel.getText() + " | " + row->infoLabel.getText() + " | " +
                       row->chordsLabel.getText());

        return texts;
    }

    // Gives the first row with that shown name, or nullptr. The name is the label text, so a role
    // goes through starterRowName() first: "Blues" is shown as "12-bar".
    static zell::SongStarterPanel::Row* rowNamed (const zell::SongStarterPanel& panel, const juce::String& name)
    {
        for (auto* row : panel.getRows())
            if (row->nameLabel.getText() == name)
                return row;

        return nullptr;
    }

    /** The "k/n" end of a row's info label. */
    static juce::String shownPick (const zell::SongStarterPanel::Row& row)
    {
        return row.infoLabel.getText().fromLastOccurrenceOf (" ", false, false);
    }

    juce::ScopedJuceInitialiser_GUI gui;
};

// A default chord lasts one bar, so the number of chords is the number of bars.
riffmill::Section sectionOfBars (int bars)
{
    riffmill::Section section;

    for (int i = 0; i < bars; ++i)
        section.chords.add (riffmill::Chord{});

    return section;
}
} // namespace

TEST (SongStarterRules, TheSpecTakesEachControlsIdsToItsFields)
{
    const juce::StringArray genres{"pop", "rock", "jazz"};

    // Each case changes one group of controls and reads back one part of the spec as text, so a
    // wrong mapping shows up under its own label.
    struct Case
    {
        const char* what;
        zell::StarterControls controls;
        std::function<juce::String (const riffmill::StarterSpec&)> field;
        const char* expected;
    };

    // Starts from default controls each time, so no case carries over a change from the one
    // before.
    const auto with = [] (std::function<void (zell::StarterControls&)> change)
    {
        zell::StarterControls controls;
        change (controls);
        return controls;
    };
    // Both halves of the meter go into one string, because ids 2 and 3 give 3 beats each and
    // differ only in compound.
    const auto meter = [] (const riffmill::StarterSpec& s)
    { return juce::String (s.beatsPerBar) + (s.compound ? " compound" : ""); };
    const auto intro = [] (const riffmill::StarterSpec& s) { return juce::String (s.introBars); };
    const auto ending = [] (const riffmill::StarterSpec& s) { return s.ending; };
    // The brackets keep an empty key visible in a failure message.
    const auto key = [] (const riffmill::StarterSpec& s) { return "[" + s.key + "]"; };

    // The cases include values outside each menu's range. An unset time id falls back to 4 beats,
    // and a key, style or feel index of -1 to the first item, but a key index of 12, one past the
    // twelve names, gives an empty key. The tempo is cut, not rounded: 99.9 becomes 99.
    const Case cases[] = {
        {"time 1", with ([] (auto& c) { c.timeId = 1; }), meter, "4"},
        {"time 2", with ([] (auto& c) { c.timeId = 2; }), meter, "3"},
        {"time 3", with ([] (auto& c) { c.timeId = 3; }), meter, "3 compound"},
        {"time 4", with ([] (auto& c) { c.timeId = 4; }), meter, "6 compound"},
        {"time none", with ([] (auto& c) { c.timeId = 0; }), meter, "4"},
        {"intro 1", with ([] (auto& c) { c.introId = 1; }), intro, "0"},
        {"intro 2", with ([] (auto& c) { c.introId = 2; }), intro, "2"},
        {"intro 3", with ([] (auto& c) { c.introId = 3; }), intro, "4"},
        {"ending 1", with ([] (auto& c) { c.endingId = 1; }), ending, "hold"},
        {"ending 2", with ([] (auto& c) { c.endingId = 2; }), ending, "button"},
        {"ending 3", with ([] (auto& c) { c.endingId = 3; }), ending, "fade"},
        {"ending 4", with ([] (auto& c) { c.endingId = 4; }), ending, "none"},
        {"key 0", with ([] (auto& c) { c.keyIndex = 0; }), key, "[C]"},
        {"key 10", with ([] (auto& c) { c.keyIndex = 10; }), key, "[A#]"},
        {"key below", with ([] (auto& c) { c.keyIndex = -1; }), key, "[C]"},
        {"key beyond", with ([] (auto& c) { c.keyIndex = 12; }), key, "[]"},
        {"mode 2", with ([] (auto& c) { c.modeId = 2; }), [] (auto& s) { return s.mode; }, "minor"},
        {"mode 0", with ([] (auto& c) { c.modeId = 0; }), [] (auto& s) { return s.mode; }, "major"},
        {"style 2", with ([] (auto& c) { c.styleIndex = 2; }), [] (auto& s) { return s.genre; }, "jazz"},
        {"style below", with ([] (auto& c) { c.styleIndex = -1; }), [] (auto& s) { return s.genre; }, "pop"},
        {"feel below", with ([] (auto& c) { c.feelIndex = -1; }), [] (auto& s) { return juce::String (s.variation); },
         "0"},
        {"tempo truncated", with ([] (auto& c) { c.tempo = 99.9; }), [] (auto& s) { return juce::String (s.bpm); },
         "99"},
        {"form, picks and colour",
         with (
             [] (auto& c)
             {
                 c.form = "aaba";
                 c.picks["A"] = 2;
                 c.colourful = true;
             }),
         [] (auto& s)
         { return s.form + " " + juce::String (s.progressionChoice.at ("A")) + (s.colourful ? " c" : ""); },
         "aaba 2 c"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.field (zell::starterSpecFrom (genres, c.controls)), c.expected) << c.what;
}

TEST (SongStarterRules, TheSummaryCountsTheSongsTimeAndTheHeldEnding)
{
    struct Case
    {
        int bars, beats, bpm;
        const char* ending;
        const char* expected;
    };

    // The time is bars x beats x 60 / tempo: 42 x 4 x 60 / 100 = 100.8 seconds, rounded to 1 min
    // 41 s. A held ending adds two bars to both the time and the count, so 40 bars read the same
    // as 42; "fade" and "button" add none.
    const Case cases[] = {
        {42, 4, 100, "none", "About 1 min 41 s, 42 bars."},
        {40, 4, 100, "hold", "About 1 min 41 s, 42 bars."},
        {40, 4, 100, "fade", "About 1 min 36 s, 40 bars."},
        {1, 4, 96, "none", "About 0 min 2 s, 1 bars."},    // 2.5 s: the half goes to the even 2
        {3, 4, 96, "none", "About 0 min 8 s, 3 bars."},    // 7.5 s: to the even 8
        {1, 4, 0, "none", "About 4 min 0 s, 1 bars."},     // a tempo of 0 counts as 1
        {2, 6, 120, "button", "About 0 min 6 s, 2 bars."}, // 12/8 counts six quarter notes a bar
    };

    for (const auto& c : cases)
    {
        riffmill::StarterSpec spec;
        spec.beatsPerBar = c.beats;
        spec.bpm = c.bpm;
        spec.ending = c.ending;
        riffmill::Song song;
        // All the bars sit in one section that is played once, so the count in the case is the
        // whole length.
        song.sections.add (sectionOfBars (c.bars));

        EXPECT_EQ (zell::starterSummary (spec, song),
                   juce::String (c.expected) + " Builds a new song in Riffmill; Undo brings the old one back.")
            << c.bars << " bars at " << c.bpm;
    }
}

TEST (SongStarterRules, ChordsShowHalfBarsAndRowsAreNamedForTheirRole)
{
    riffmill::Section section;
    riffmill::Chord half;
    half.note = "A";
    half.quality = "min";
    half.barFraction = 0.5;
    riffmill::Chord split;
    // Only the split flag is set here, and it alone is enough for a half-bar mark.
    split.split = true;
    riffmill::Chord almost;
    almost.note = "G";
    // Slightly short of a bar still counts as a full one, so this chord gets no mark.
    almost.barFraction = 0.95;
    section.chords.add (half, split, almost, riffmill::Chord{});

    // The unset notes come out as "C", the default. Quality "min" is shortened to "m", and two
    // spaces separate the chords.
    EXPECT_EQ (zell::starterChordsText (section), juce::String (L"Am\u00bd  C\u00bd  G  C"));
    EXPECT_EQ (zell::starterRowName ("Blues"), "12-bar");
    EXPECT_EQ (zell::starterRowName ("Chorus"), "Chorus");
    EXPECT_EQ (zell::starterStyleText ("rnb"), "R&B");
    EXPECT_EQ (zell::starterStyleText ("country"), "Country");

    // The pick goes round the progressions; a role with a single one cannot step.
    struct Info
    {
        int bars, pick, progressions;
        const char* info;
        bool canStep;
    };

    // The pick counts from 0 and is shown from 1, wrapped by the number of progressions: pick 1 of
    // 3 shows 2/3, and pick 3 wraps to 1/3. Having no progressions is shown as one, which also
    // avoids dividing by zero.
    for (const auto& c : {Info{8, 1, 3, "8 bars  2/3", true}, Info{8, 3, 3, "8 bars  1/3", true},
                          Info{12, 0, 1, "12 bars  1/1", false}, Info{4, 2, 0, "4 bars  1/1", false}})
    {
        const auto info = zell::starterRowInfo (c.bars, c.pick, c.progressions);
        EXPECT_EQ (info.info, c.info);
        EXPECT_EQ (info.canStep, c.canStep) << c.info;
    }

    EXPECT_EQ (zell::starterRowInfo (8, 1, 3).tooltip,
               "Progression 2 of 3 for this style - press the refresh button for the next");

    // The space is shared out among the rows and then held to 26 to 34 pixels: 300 / 3 = 100 is
    // cut to 34, 100 / 5 = 20 is raised to 26, and 150 / 5 = 30 is kept. With no rows the height
    // is the upper limit.
    EXPECT_EQ (zell::starterRowHeight (300, 3), 34);
    EXPECT_EQ (zell::starterRowHeight (100, 5), 26);
    EXPECT_EQ (zell::starterRowHeight (150, 5), 30);
    EXPECT_EQ (zell::starterRowHeight (10, 0), 34);
}

TEST_F (SongStarterPanelTest, AFreshStarterOnAnAMinorSongShowsTheDefaults)
{
    // Key and mode come from the song that is open; the other controls start at fixed defaults.
    zell::SongStarterPanel panel ("A", "minor");
    EXPECT_EQ (panel.getWidth(), 640);
    EXPECT_EQ (panel.getHeight(), 560);

    EXPECT_EQ (panel.getStyleBox().getText(), "Pop");
    EXPECT_EQ (panel.getFeelBox().getSelectedItemIndex(), 0);
    EXPECT_EQ (panel.getFeelBox().getText(), riffmill::variationNamesForGenre ("pop")[0]);
    EXPECT_EQ (panel.getKeyBox().getText(), "A");
    EXPECT_EQ (panel.getModeBox().getText(), "Minor");
    EXPECT_EQ (panel.getTimeBox().getText(), "4/4");
    EXPECT_TRUE (panel.getFormButton (0).getToggleState());
    EXPECT_EQ (panel.getFormButton (0).getRadioGroupId(), zell::SongStarterPanel::formRadioGroup);
    EXPECT_EQ (panel.getIntroBox().getText(), "4-bar intro");
    EXPECT_EQ (panel.getEndingBox().getText(), "Ending: hold the last chord");
    EXPECT_FALSE (panel.getColourfulToggle().getToggleState());
    // The box must agree with the rule that computes the tempo from the same spec, so the number
    // itself is not repeated here.
    EXPECT_EQ ((int)panel.getTempoBox().getValue(), zell::starterTempo (panel.buildSpec()));
    EXPECT_EQ (panel.getTempoBox().getMinimum(), 40.0);
    EXPECT_EQ (panel.getTempoBox().getMaximum(), 240.0);

    const auto spec = panel.buildSpec();
    EXPECT_EQ (spec.key, "A");
    EXPECT_EQ (spec.mode, "minor");
    // There is one row for each section name the spec asks for, and the intro comes first because
    // the default has one.
    EXPECT_EQ (rowTexts (panel).size(), riffmill::starterSectionNames (spec).size());
    EXPECT_EQ (rowTexts (panel)[0].upToFirstOccurrenceOf (" |", false, false), "Intro");
    EXPECT_TRUE (panel.getSummaryLabel().getText().startsWith ("About ")) << panel.getSummaryLabel().getText();

    // A flat key name is none of the twelve sharp names.
    zell::SongStarterPanel flat ("Bb", "major");
    // An unknown key falls back to the first item, while the mode is still taken over.
    EXPECT_EQ (flat.getKeyBox().getText(), "C");
    EXPECT_EQ (flat.getModeBox().getText(), "Major");
}

TEST_F (SongStarterPanelTest, FeelsSetTheirTempoByNameElseByGenreAndPresetsByTheirOwn)
{
    zell::SongStarterPanel panel ("C", "major");
    auto& style = panel.getStyleBox();
    const auto genres = riffmill::genreNames();

    // Words are looked for in the lower-case feel name and the first hit in this order wins. A
    // feel's word goes before its genre's tempo, so a jazz feel with "bossa" in its name gives
    // 120, not 132.
    const std::pair<const char*, int> byWord[] = {{"ballad", 72}, {"smooth", 72}, {"bossa", 120}, {"two-step", 168},
                                                  {"honky", 112}, {"train", 112}, {"dance", 118}, {"driving", 118}};
    const std::map<juce::String, int> byGenre{{"jazz", 132}, {"country", 104}, {"pop", 100}};
    // Count how many feels were checked by word and by genre, so that the test cannot pass just
    // because nothing matched.
    int named = 0, plain = 0;

    for (int g = 0; g < genres.size(); ++g)
    {
        const auto entry = riffmill::styleCatalogue().find (genres[g]);

        // A genre without catalogue styles has no built-in feels to try.
        if (entry == riffmill::styleCatalogue().end())
            continue;

        // Choosing the style fills the feel box for that genre, so it has to come before any feel
        // is selected.
        style.setSelectedItemIndex (g, juce::sendNotificationSync);

        for (int v = 0; v < (int)entry->second.size(); ++v)
        {
            panel.getFeelBox().setSelectedItemIndex (v, juce::sendNotificationSync);
            const auto name = entry->second[(size_t)v].name.toLowerCase();
            const auto tempo = (int)panel.getTempoBox().getValue();
            // 0 means that no word has matched yet.
            int expected = 0;

            for (const auto& [word, bpm] : byWord)
                if (expected == 0 && name.contains (word))
                    expected = bpm;

            // A feel with neither a known word nor a listed genre is skipped, since the tables
            // here hold no tempo for it.
            if (expected != 0)
                ++named;
            else if (byGenre.count (genres[g]) != 0)
                expected = byGenre.at (genres[g]), ++plain;
            else
                continue;

            EXPECT_EQ (tempo, expected) << genres[g] << " / " << name;
        }
    }

    EXPECT_GE (named, 8) << "Ballad, Smooth, Bossa Nova, Two-Step, Honky-Tonk, Train Beat, Dance-Pop, Driving";
    EXPECT_GE (plain, 3);

    // A style preset with a tempo of its own sets it.
    bool presetSeen = false;

    for (int g = 0; g < genres.size() && !presetSeen; ++g)
    {
        const auto entry = riffmill::styleCatalogue().find (genres[g]);
        // Presets follow the built-in feels in the box, so preset p sits at item builtIn + p.
        // Without a catalogue entry they start at 0.
        const int builtIn = entry != riffmill::styleCatalogue().end() ? (int)entry->second.size() : 0;
        const auto presets = riffmill::stylePresetsForGenre (genres[g]);

        for (int p = 0; p < presets.size() && !presetSeen; ++p)
        {
            // Tempos outside the box's range of 40 to 240 could not be shown as they are, and 100
            // is also pop's usual tempo, so it might not prove that the preset set it.
            if (presets[p]->bpm < 40 || presets[p]->bpm > 240 || presets[p]->bpm == 100)
                continue;

            style.setSelectedItemIndex (g, juce::sendNotificationSync);
            panel.getFeelBox().setSelectedItemIndex (builtIn + p, juce::sendNotificationSync);
            EXPECT_EQ ((int)panel.getTempoBox().getValue(), presets[p]->bpm) << presets[p]->variation;
            presetSeen = true;
        }
    }

    // Fails if no preset was suited, as the loop would then have checked nothing.
    EXPECT_TRUE (presetSeen);
}

TEST_F (SongStarterPanelTest, TryAnotherStepsARolesProgressionAndTheModeResetsThem)
{
    zell::SongStarterPanel panel ("C", "major");
    const auto spec = panel.buildSpec();
    zell::SongStarterPanel::Row* stepped = nullptr;
    juce::String role;
    int count = 0;

    // Looks for the first role with at least two progressions, because a role with one cannot
    // step. Role, count and row are taken together from that same role.
    for (const auto& r : riffmill::starterSectionNames (spec))
        if (const auto n = riffmill::progressionForSection (spec, spec.mode, r).size(); n > 1 && stepped == nullptr)
        {
            role = r;
            count = n;
            stepped = rowNamed (panel, zell::starterRowName (r));
        }

    ASSERT_NE (stepped, nullptr) << "no role with more than one progression";
    EXPECT_TRUE (stepped->nextButton.isEnabled());
    EXPECT_EQ (shownPick (*stepped), "1/" + juce::String (count));
    const auto firstChords = stepped->chordsLabel.getText();

    // Goes one step past the last progression. With a count of 3 the label reads 2/3, 3/3 and then
    // 1/3, and the chords must be the first ones again.
    for (int i = 2; i <= count + 1; ++i)
    {
        // The row is looked up by name again on each turn, because a step may replace the row
        // objects and leave an older pointer dangling. The handler is called directly, and pump()
        // lets any update it posts take place.
        rowNamed (panel, zell::starterRowName (role))->nextButton.onClick();
        pump();
        const auto expected = juce::String (i > count ? 1 : i) + "/" + juce::String (count);
        ASSERT_NE (rowNamed (panel, zell::starterRowName (role)), nullptr);
        EXPECT_EQ (shownPick (*rowNamed (panel, zell::starterRowName (role))), expected);
    }

    EXPECT_EQ (rowNamed (panel, zell::starterRowName (role))->chordsLabel.getText(), firstChords)
        << "round to the first";

    // One more step, then a Key change keeps it and a Mode change resets every role.
    rowNamed (panel, zell::starterRowName (role))->nextButton.onClick();
    pump();
    panel.getKeyBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (shownPick (*rowNamed (panel, zell::starterRowName (role))), "2/" + juce::String (count));
    // The progressions depend on the mode, as progressionForSection() takes it as an argument, so
    // a pick from major would not mean the same in minor.
    panel.getModeBox().setSelectedId (2, juce::sendNotificationSync);

    for (auto* row : panel.getRows())
        EXPECT_TRUE (shownPick (*row).startsWith ("1/")) << row->nameLabel.getText();
}

TEST_F (SongStarterPanelTest, TheBluesFormShowsIntroAndTwelveBarRowsAndTheSummaryFollowsTempoAndEnding)
{
    zell::SongStarterPanel panel ("E", "major");
    // triggerClick() only posts the click, so the form changes during pump().
    panel.getFormButton (3).triggerClick();
    pump();
    EXPECT_EQ (panel.getFormKey(), "blues");
    ASSERT_EQ (panel.getRows().size(), 2);
    EXPECT_EQ (panel.getRows()[0]->nameLabel.getText(), "Intro");
    EXPECT_EQ (panel.getRows()[1]->nameLabel.getText(), "12-bar");
    EXPECT_TRUE (panel.getRows()[1]->infoLabel.getText().startsWith ("12 bars  1/"));

    const auto song = riffmill::buildStarterSong (panel.buildSpec());
    // The role "Blues" has no section of that name in the built song; it is found under the id
    // "Verse", while the row shows "12-bar".
    const auto* verse = zell::starterSectionForRole (song, "Blues");
    ASSERT_NE (verse, nullptr);
    EXPECT_EQ (verse->id, "Verse");
    EXPECT_EQ (panel.getRows()[1]->chordsLabel.getText(), zell::starterChordsText (*verse));

    // Item 1 means no intro, so its row goes away at once and the 12-bar row becomes the first.
    panel.getIntroBox().setSelectedId (1, juce::sendNotificationSync);
    ASSERT_EQ (panel.getRows().size(), 1);
    EXPECT_EQ (panel.getRows()[0]->nameLabel.getText(), "12-bar");

    // The tempo changes only the summary; the ending to or from "hold" moves its bar count by 2.
    const auto rowsBefore = rowTexts (panel);
    const auto* rowBefore = panel.getRows()[0];
    const auto summaryBefore = panel.getSummaryLabel().getText();
    panel.getTempoBox().setValue (panel.getTempoBox().getValue() + 20.0, juce::sendNotificationSync);
    // Comparing pointers shows that the row object itself was kept, which equal texts alone could
    // not.
    EXPECT_EQ (panel.getRows()[0], rowBefore) << "the rows are not rebuilt";
    EXPECT_EQ (rowTexts (panel), rowsBefore);
    EXPECT_NE (panel.getSummaryLabel().getText(), summaryBefore);

    // Reads the number after " s, ", so "About 1 min 41 s, 42 bars." gives 42.
    const auto barsIn = [&panel]
    { return panel.getSummaryLabel().getText().fromFirstOccurrenceOf (" s, ", false, false).getIntValue(); };
    const auto held = barsIn();
    // Adds up the bars from a freshly built song. Its sections do not contain the held ending,
    // which the summary adds as two more bars.
    double songBars = 0.0;

    for (const auto& s : riffmill::buildStarterSong (panel.buildSpec()).sections)
        songBars += s.lengthInBars();

    EXPECT_EQ (held, (int)songBars + 2);
    // Item 3 is the fade, which takes the two bars off again, and item 1 brings the hold back.
    panel.getEndingBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (barsIn(), held - 2);
    panel.getEndingBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (barsIn(), held);
}

TEST_F (SongStarterPanelTest, BuildAndCancelCallTheOpenersHooks)
{
    zell::SongStarterPanel panel ("D", "major");
    juce::String built;
    int cancelled = 0;
    // Keeps the key and form of the spec, which shows that the hook receives the current state of
    // the controls.
    panel.onBuild = [&built] (const riffmill::StarterSpec& spec) { built = spec.key + " " + spec.form; };
    panel.onCancel = [&cancelled] { ++cancelled; };

    panel.getFormButton (2).triggerClick();
    pump();
    panel.getBuildButton().onClick();
    panel.getCancelButton().onClick();
    EXPECT_EQ (built, "D aaba");
    // Both buttons were pressed, so a count of 1 also shows that building does not call the cancel
    // hook.
    EXPECT_EQ (cancelled, 1);

    // The fonts have the glyphs the rows show: "½" in the monospaced face, U+21BB in the button's.
    ASSERT_FALSE (panel.getRows().isEmpty());
    const auto& row = *panel.getRows()[0];
    // A character counts as present when it maps to exactly one glyph and that glyph has a visible
    // outline; an empty shape would leave a gap in the label.
    const auto hasGlyph = [] (const juce::Font& font, juce::juce_wchar c)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
        juce::Path outline;
        return glyphs.size() == 1 && font.getTypefacePtr()->getOutlineForGlyph (glyphs[0], outline) &&
               !outline.isEmpty();
    };
    EXPECT_TRUE (hasGlyph (row.chordsLabel.getFont(), 0x00bd)) << row.chordsLabel.getFont().getTypefaceName();
    // getTextButtonFont() takes a non-const button, but the row is only reachable here as const.
    // The font comes from the button's own look and feel, because that decides what is drawn.
    auto& button = const_cast<juce::TextButton&> (row.nextButton);
    EXPECT_TRUE (hasGlyph (button.getLookAndFeel().getTextButtonFont (button, 24), 0x21bb));
}
