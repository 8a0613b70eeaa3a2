/*
 * Runs a ChartImporter against a small fake panel and checks what it changes, in what order and
 * with what status text. Sections travel both ways between the rows and the song in the shared
 * state: currentSong copies the rows into the song, and rebuildFromSong copies the song back into
 * the rows. The tests then search the list of noted calls for order or absence. A question to the
 * user does not block; its callback is stored, and a test calls it later with the chosen answer.
 */
#include <gtest/gtest.h>

#include "riffmill/model/ChartImporter.h"

#include <memory>
#include <vector>

namespace
{
using namespace riffmill;

Chord chord (const char* note, const char* quality)
{
    Chord c;
    c.note = note;
    c.quality = quality;
    return c;
}

Section section (const char* id, std::initializer_list<Chord> chords, const char* lyrics = "")
{
    Section s;
    s.id = id;
    s.lyrics = lyrics;

    for (const auto& c : chords)
        s.chords.add (c);

    return s;
}

/** A panel stand-in: section rows kept apart from the song, as the real panel's rows are, and every hook call noted
    in order. */
class ChartImporterTest : public ::testing::Test
{
protected:
    // The member initialisers have already built the importer when this body runs, with the hooks
    // still empty. The functions set here can reach it only if it looks them up in this very
    // object when it needs them.
    ChartImporterTest()
    {
        // Refreshes the song from the rows before returning it. Sections written to state.song but
        // not yet rebuilt into the rows are overwritten here.
        hooks.currentSong = [this]
        {
            calls.push_back ("currentSong");
            state.song.sections = rows;
            return state.song;
        };
        // Copies the rows, not state.song, so the snapshot holds the old song only if it is taken
        // before the rows are rebuilt or changed.
        hooks.recordUndoStep = [this]
        {
            calls.push_back ("undo");
            undoSnapshots.push_back (rows);
        };
        hooks.rebuildFromSong = [this]
        {
            calls.push_back ("rebuild");
            rows = state.song.sections;
        };
        hooks.syncControlsFromSong = [this] { calls.push_back ("syncControls"); };
        hooks.refreshPartChooser = [this] { calls.push_back ("partChooser"); };
        hooks.layoutSections = [this] { calls.push_back ("layout"); };
        // The queries for preview, row count and row name are not noted, so a refused import may
        // look at the rows and still leave the list of calls empty.
        hooks.isPreviewPlaying = [this] { return playing; };
        hooks.scheduleRePreview = [this] { calls.push_back ("rePreview"); };
        hooks.saveSketch = [this] { calls.push_back ("save"); };
        hooks.sectionRowCount = [this] { return rows.size(); };
        hooks.sectionRowName = [this] (int row) { return rows[row].id; };
        hooks.setSectionRowChords = [this] (int row, const juce::Array<Chord>& chords)
        {
            calls.push_back ("setRowChords");
            rows.getReference (row).chords = chords;
        };

        // Keeps the callback as an open dialog would and returns at once. Answer 1 adds the lyrics
        // to the existing sections, 2 replaces the song and 0 cancels.
        importer.askLyricsWithoutChords = [this] (std::function<void (int)> answer)
        {
            calls.push_back ("ask");
            pendingAnswer = std::move (answer);
        };
        importer.showChartStatus = [this] (const juce::String& text) { chartStatus = text; };
    }

    void giveSongChords()
    {
        rows = {section ("Verse", {chord ("C", "maj"), chord ("G", "maj")}),
                section ("Chorus", {chord ("F", "maj"), chord ("C", "maj")}),
                section ("Chorus 2", {chord ("F", "maj")})};
        state.song.sections = rows;
        // Shows which imports touch the chart text: importing a chart empties it, while importing
        // chords for the whole song leaves it alone.
        state.song.chart = "old chart";
    }

    // Gives the position of the first call of that name, or -1 if there was none; repeats do not
    // count.
    int indexOf (const char* call) const
    {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == call)
                return (int)i;

        return -1;
    }

    // state and hooks come before the importer because members are built in this order and torn
    // down in reverse, so the importer is gone before the objects it was given.
    PanelState state;
    PanelHooks hooks;
    std::unique_ptr<ChartImporter> importerOwner = std::make_unique<ChartImporter> (state, hooks);
    // Dangles once importerOwner is reset, so nothing may go through it after that.
    ChartImporter& importer = *importerOwner;

    juce::Array<Section> rows;
    std::vector<std::string> calls;
    std::vector<juce::Array<Section>> undoSnapshots;
    std::function<void (int)> pendingAnswer;
    juce::String chartStatus;
    bool playing = false;
};

constexpr const char* chart = "Verse 1\n"
                              "C       G\n"
                              "Hello world\n"
                              "Am      F\n"
                              "Goodbye now\n"
                              "\n"
                              "Chorus\n"
                              "F   C\n"
                              "Sing it\n";

TEST_F (ChartImporterTest, AChartReplacesTheSectionsAfterAnUndoStep)
{
    giveSongChords();
    playing = true;

    EXPECT_EQ (importer.importChart (chart),
               "Imported 2 sections, 6 chords, with lyrics. Key: C major. Turn on Chart in Perform.");

    ASSERT_EQ (rows.size(), 2);
    EXPECT_EQ (rows[0].id, "Verse 1");
    EXPECT_EQ (rows[0].lyrics, "[C]Hello wo[G]rld\n[Am]Goodbye [F]now");
    EXPECT_EQ (rows[1].lyrics, "[F]Sing[C] it");
    EXPECT_TRUE (state.song.chart.isEmpty());
    EXPECT_EQ (state.song.key, "C");
    EXPECT_EQ (state.song.mode, "major");

    // The undo step holds the song as it was; the sketch is saved once the rows show the new song.
    ASSERT_EQ (undoSnapshots.size(), 1u);
    EXPECT_EQ (undoSnapshots[0].size(), 3);
    EXPECT_LT (indexOf ("undo"), indexOf ("rebuild"));
    EXPECT_LT (indexOf ("rebuild"), indexOf ("save"));
    EXPECT_NE (indexOf ("rePreview"), -1);
    EXPECT_EQ (indexOf ("ask"), -1);
}

TEST_F (ChartImporterTest, EmptyChartsAndApproximatedChordsAreReported)
{
    EXPECT_EQ (importer.importChart (" \n\t\n"),
               "Nothing to import - paste a chart with section names (Verse, Chorus...) "
               "and chord lines over the words.");
    // Blank text is refused before any noted hook runs, so no undo step is left behind for an
    // import that did nothing.
    EXPECT_TRUE (calls.empty());

    // Without a playing preview nothing is re-rendered; the note lists the simplified chord.
    const auto status = importer.importChart ("Verse\n| C7b9 | G |\n");
    EXPECT_TRUE (status.startsWith ("Imported 1 section, 2 chords, with lyrics. Key: "));
    EXPECT_TRUE (status.endsWith (juce::String (juce::CharPointer_UTF8 ("  (1 chord simplified: C7b9  \xe2\x86\x92  C) "
                                                                        "Turn on Chart in Perform."))));
    EXPECT_EQ (indexOf ("rePreview"), -1);
}

TEST_F (ChartImporterTest, LyricsWithoutChordsAskFirstWhenTheSongHasChords)
{
    giveSongChords();
    // Five sections for a song with a verse and two choruses. Chorus and Chorus 2 find their rows,
    // the second plain Chorus finds both taken, and the two Outros have no row to go to.
    const auto lyricsOnly = "[Chorus]\nSing it loud\n\nChorus 2\nAgain\n[Chorus]\nThird time\nOutro\nBye\nOutro\nBye";

    EXPECT_EQ (importer.importChart (lyricsOnly), "This chart has lyrics but no chords - choose how to bring them in.");
    ASSERT_TRUE (pendingAnswer != nullptr);
    // The open question alone leaves no undo step; that is recorded once the answer brings a
    // change.
    EXPECT_EQ (indexOf ("undo"), -1);

    // "Add to my sections": each goes to the section of its name; a third Chorus finds none left (a verse neither
    // contains nor is contained in "chorus"), and Outro is missing, named once.
    pendingAnswer (1);
    EXPECT_EQ (chartStatus, "Added lyrics to 2 sections; your chords are unchanged. No section called: Chorus, Outro - "
                            "rename one to match, or add it, then import again.");
    ASSERT_EQ (rows.size(), 3);
    EXPECT_EQ (rows[1].lyrics, "Sing it loud");
    EXPECT_EQ (rows[2].lyrics, "Again");
    EXPECT_EQ (rows[0].lyrics, "");
    EXPECT_EQ (rows[0].chords.size(), 2);
    EXPECT_TRUE (state.song.chart.isEmpty());
    EXPECT_LT (indexOf ("undo"), indexOf ("rebuild"));
    EXPECT_LT (indexOf ("rebuild"), indexOf ("save"));
}

TEST_F (ChartImporterTest, TheLyricsQuestionCanReplaceCancelOrOutliveThePanel)
{
    giveSongChords();

    importer.importChart ("Intro\nla la\n");
    pendingAnswer (2);
    ASSERT_EQ (rows.size(), 1);
    EXPECT_EQ (rows[0].id, "Intro");
    EXPECT_TRUE (rows[0].chords.isEmpty());
    EXPECT_TRUE (chartStatus.startsWith ("Imported 1 section, 0 chords, with lyrics. Key: C major."));

    // The replacement above left one section without chords, and for such a song no question is
    // asked. The chords have to be back for the question to come up again.
    giveSongChords();
    chartStatus = {};
    importer.importChart ("Intro\nla la\n");
    pendingAnswer (0);
    EXPECT_EQ (rows.size(), 3);
    EXPECT_TRUE (chartStatus.isEmpty());

    importer.importChart ("Intro\nla la\n");
    // The answer now arrives after the importer is gone, as when a dialog outlives its panel. The
    // stored callback has to cope with this and touch neither the rows nor the status.
    importerOwner.reset();
    pendingAnswer (1);
    EXPECT_EQ (rows.size(), 3);
    EXPECT_TRUE (chartStatus.isEmpty());
}

TEST_F (ChartImporterTest, LyricsWithoutChordsReplaceASongWithoutChordsAtOnce)
{
    // Only the rows are set, not state.song; the importer learns of them through currentSong.
    rows = {section ("Verse", {})};

    EXPECT_EQ (importer.importChart ("Verse\nNo chords here\n"),
               "Imported 1 section, 0 chords, with lyrics. Key: C major. Turn on Chart in Perform.");
    EXPECT_EQ (indexOf ("ask"), -1);
    ASSERT_EQ (rows.size(), 1);
    EXPECT_EQ (rows[0].lyrics, "No chords here");
}

TEST_F (ChartImporterTest, WholeSongImportMakesASectionAtEachHeading)
{
    giveSongChords();

    EXPECT_EQ (importer.importChordsWholeSong ("Intro\n| A | A |\nVerse 1\n| A | D E | A |\nChorus\n| D | A | D E |"),
               "Imported 3 sections, 10 chords. Key: A major.");
    ASSERT_EQ (rows.size(), 3);
    EXPECT_EQ (rows[1].chords.size(), 4);
    EXPECT_EQ (state.song.key, "A");
    EXPECT_EQ (state.song.chart, "old chart");
    EXPECT_LT (indexOf ("undo"), indexOf ("rebuild"));

    // Forgets the successful import, so the empty list at the end speaks for the two refusals
    // alone.
    calls.clear();
    EXPECT_EQ (importer.importChordsWholeSong ("Intro\nVerse"), "Found headings but no chords under them.");
    EXPECT_EQ (importer.importChordsWholeSong ("  \n"),
               "No sections found - put a heading (Intro, Verse 1, Chorus...) above each block of bars.");
    EXPECT_TRUE (calls.empty());
}

TEST_F (ChartImporterTest, SectionImportRecordsAnUndoStepBeforeReplacingTheChords)
{
    giveSongChords();
    // With the new chorus the rows hold C G, Am F C G and F. C major gets 14 for the roots, 14 for
    // the thirds, 8 for two C chords, 2 for two G chords and 3 for opening on C, which is 41; half
    // of seven chords rounds down to 3. Turning the last F into C adds 4, so the limit rises to 45
    // - 3 - 6 = 36 and A minor with 32 is given up.
    state.song.key = "A";
    state.song.mode = "minor";
    state.songKeyKnown = true;
    playing = true;

    // A minor still fits well enough (32 against the best 41, less 3 and 6).
    EXPECT_EQ (importer.importChordsIntoSection ("Am F C G", 1), "Imported 4 chords into Chorus. Key: A minor.");

    // The snapshot still holds the chorus's old chords.
    ASSERT_EQ (undoSnapshots.size(), 1u);
    EXPECT_EQ (undoSnapshots[0][1].chords.size(), 2);
    EXPECT_LT (indexOf ("undo"), indexOf ("setRowChords"));

    EXPECT_EQ (rows[1].chords.size(), 4);
    EXPECT_EQ (rows[0].chords.size(), 2);
    for (const auto* call : {"syncControls", "partChooser", "layout", "rePreview"})
        EXPECT_NE (indexOf (call), -1) << call;
    // Unlike a chart import, this path does not save the sketch.
    EXPECT_EQ (indexOf ("save"), -1);

    // Now it does not (32 against 45).
    EXPECT_EQ (importer.importChordsIntoSection ("C", 2), "Imported 1 chord into Chorus 2. Key: C major.");
}

TEST_F (ChartImporterTest, SectionImportNeedsARowAndChords)
{
    EXPECT_EQ (importer.importChordsIntoSection ("C G", 0), "Pick a section first.");

    giveSongChords();
    EXPECT_EQ (importer.importChordsIntoSection ("C G", -1), "Pick a section first.");
    // Row 3 is one past the last of the three rows.
    EXPECT_EQ (importer.importChordsIntoSection ("C G", 3), "Pick a section first.");
    EXPECT_EQ (importer.importChordsIntoSection ("hello there", 0), "Couldn't recognise any chords - try: C Am F G");
    EXPECT_TRUE (calls.empty());
}

TEST_F (ChartImporterTest, AKnownKeyIsKeptWhileItFitsWellEnough)
{
    const auto pop = juce::Array<Chord>{chord ("C", "maj"), chord ("G", "maj"), chord ("A", "min"), chord ("F", "maj")};

    struct Case
    {
        const char* name;
        const char* key;
        const char* mode;
        bool known, chosen;
        const char* result;
    };

    // For these chords C major scores 24 and G major 16, which is just the limit of 24 - 2 - 6, so
    // G is kept when it is known or chosen. H is no root the code accepts, so being known does not
    // save it.
    const Case cases[] = {
        {"unknown key is detected", "G", "major", false, false, "C major"},
        {"known key that fits is kept", "G", "major", true, false, "G major"},
        {"a chosen key counts as known", "G", "major", false, true, "G major"},
        {"known key that does not fit", "D", "major", true, false, "C major"},
        {"an invalid known key is replaced", "H", "minor", true, false, "C major"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        state.song.key = c.key;
        state.song.mode = c.mode;
        state.songKeyKnown = c.known;
        state.keyChosen = c.chosen;
        EXPECT_EQ (importer.detectKeyForChart (pop), c.result);
    }

    // Without chords the key and mode stay.
    state.song.key = "E";
    state.song.mode = "minor";
    state.songKeyKnown = false;
    EXPECT_EQ (importer.detectKeyForChart ({}), "E minor");
    EXPECT_EQ (state.song.key, "E");
}

TEST_F (ChartImporterTest, StartBarFollowsTheRows)
{
    giveSongChords();
    // The verse takes bars 1 and 2 and the chorus bars 3 and 4, with one bar for each chord, so
    // Chorus 2 starts at bar 5.
    EXPECT_EQ (importer.startBarOfSection ("Chorus"), 3);
    EXPECT_EQ (importer.startBarOfSection ("chorus 2"), 5);
    EXPECT_EQ (importer.startBarOfSection ("Bridge"), 0);
}
} // namespace
