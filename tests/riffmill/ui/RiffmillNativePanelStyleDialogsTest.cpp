#include "../../app/AlertWindowTestSupport.h"
#include "../../app/UiTestSupport.h"
#include "engine/EngineTestSupport.h"

#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/patterns/StyleLibrary.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/StyleSound.h"

#include "app/ChildProcessSupport.h"
#include "app/Toast.h"

#include "../../platform/X11TestDisplay.h"
#undef KeyPress // Xlib's, which hides the framework's
#include "../engine/RenderTestSongs.h"
#include "../model/ModelTestHost.h"
#include "../patterns/EngineLibraries.h"
#include "../patterns/LibraryTestFolder.h"

namespace
{
/** A panel over a data folder of its own, shown, so that its dialogs open over it. */
class StyleDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        x11test::ignoreXErrorsLikeTheApplication();
    }

    void TearDown() override
    {
        if (auto* dialog = shownDialog())
            dialog->exitModalState (0);

        pump();
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
        librarytest::clearEngineLibraries();
    }

    void seed (const juce::String& name, const char* text)
    {
        ASSERT_TRUE (host.dataFolder().getChildFile (name).replaceWithText (text));
    }

    /** The panel, on the display unless a forked child is to use it (the child must not talk to the X server
        through the parent's connection). */
    RiffmillNativePanel& open (bool onDisplay = true)
    {
        panel = std::make_unique<RiffmillNativePanel>();

        if (!onDisplay)
            return *panel;

        hostWindow.setSize (panel->getWidth(), panel->getHeight());
        hostWindow.addAndMakeVisible (*panel);
        hostWindow.addToDesktop (0);
        hostWindow.setVisible (true);
        return *panel;
    }

    juce::File styleFile() const { return host.dataFolder().getChildFile ("styles.json"); }

    juce::MemoryBlock styleBytes() const
    {
        juce::MemoryBlock bytes;
        styleFile().loadFileAsData (bytes);
        return bytes;
    }

    static juce::AlertWindow* shownDialog() { return alerttest::shownDialog(); }
    static juce::StringArray buttonTexts (juce::Component& dialog) { return alerttest::buttonTexts (dialog); }
    static void click (juce::Component& dialog, const juce::String& text) { alerttest::click (dialog, text); }

    static bool runUntil (const std::function<bool()>& done) { return engine::test::runMessagesUntil (done, 3000); }

    static void pump()
    {
        for (int i = 0; i < 5; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    /** Opens the save dialog, types the two names and answers with the button (or key) given; waits until the
        dialog is gone. */
    void answerSaveDialog (const juce::String& genre, const juce::String& variation, const juce::String& answer)
    {
        panel->promptForStyleName();
        auto* dialog = shownDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("genre")->setText (genre);
        dialog->getTextEditor ("variation")->setText (variation);

        if (answer == "Escape")
            static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            click (*dialog, answer);

        ASSERT_TRUE (runUntil ([] { return shownDialog() == nullptr; }));
        pump();
    }

    juce::String status() { return panel->getStatusLabel().getText(); }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component hostWindow;
    std::unique_ptr<RiffmillNativePanel> panel;
};

const char* const twoStyles = R"([{"genre": "50s", "variation": "My Ballad", "bpm": 90},
                                  {"genre": "surf", "variation": "Reverb Wall", "bpm": 168}])";
} // namespace

// The dialog's answer keeps the sound playing now: every key written, read back by an outside JSON reader, the
// song's lane choices and programs, the tempo, the intro and the ending add-ending stands for; the Genre box, the
// Variation box and the status line follow.
TEST_F (StyleDialogsTest, SavesTheSoundPlayingAsAStyleUnderTheTypedNames)
{
    auto& shown = open();
    auto& song = shown.getState().song;
    song.genre = "rock";
    song.bpm = 123;
    song.addEnding = true;
    song.endingStyle = {};
    song.patchBass = 40;
    song.patchMelody = 11;
    shown.getSongState().introStyle = "drumroll";

    shown.promptForStyleName();
    auto* dialog = shownDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save as Style");
    EXPECT_EQ (buttonTexts (*dialog), juce::StringArray ("Save", "Cancel"));
    EXPECT_EQ (dialog->getTextEditorContents ("genre"), "rock");
    EXPECT_EQ (dialog->getTextEditorContents ("variation"), "");
    EXPECT_TRUE (runUntil ([&] { return dialog->getTextEditor ("variation")->hasKeyboardFocus (false); }));
    dialog->exitModalState (0);
    ASSERT_TRUE (runUntil ([] { return shownDialog() == nullptr; }));

    juce::String voicing;
    double swing = 0.0;
    const auto parts = riffmill::currentStyleParts (shown.currentSong(), voicing, swing);
    answerSaveDialog ("  50s ", " My Ballad ", "Save");

    ASSERT_TRUE (styleFile().existsAsFile());
    const auto keys = librarytest::keysWithPython (styleFile(), "[0]");
    EXPECT_EQ (juce::StringArray::fromTokens (keys.fromFirstOccurrenceOf (" ", false, false), ",", {}).size(), 20)
        << keys;

    const auto saved = juce::JSON::parse (styleFile());
    ASSERT_EQ (saved.size(), 1);
    const auto style = riffmill::styleFromVar (saved[0]);
    EXPECT_EQ (style.genre, "50s");
    EXPECT_EQ (style.variation, "My Ballad");
    EXPECT_EQ (style.patterns, parts);
    EXPECT_EQ (style.voicing, voicing);
    EXPECT_EQ (style.bpm, 123);
    EXPECT_EQ (style.intro, "drumroll");
    EXPECT_EQ (style.ending, "hold");
    EXPECT_EQ ((juce::Array<int>{style.pPad, style.pBass, style.pPiano, style.pGuitar, style.pMelody}),
               (juce::Array<int>{song.patchPad, 40, song.patchPiano, song.patchGuitar, 11}));
    EXPECT_EQ (riffmill::userStylePresets(), shown.getLibraryState().user.styles);

    EXPECT_EQ (shown.getGenreBox().getText(), "50s");
    EXPECT_EQ (shown.getVariationBox().getText(), "My Ballad");
    EXPECT_EQ (song.genre, "50s");
    EXPECT_EQ (status(), "Saved style: 50s / My Ballad");
}

// An empty field, Cancel or Escape writes nothing and changes neither the list nor the song.
TEST_F (StyleDialogsTest, AnEmptyFieldCancelOrEscapeChangesNothing)
{
    seed ("styles.json", twoStyles);
    const auto before = styleBytes();
    auto& shown = open();
    const auto styles = shown.getLibraryState().user.styles;
    const auto genre = shown.getState().song.genre;
    const auto variation = shown.getState().song.variation;

    struct Case
    {
        const char *genre, *variation, *answer;
    } const cases[] = {{"", "New", "Save"}, {"50s", "   ", "Save"}, {"50s", "New", "Cancel"}, {"50s", "New", "Escape"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.genre) + "|" + c.variation + "|" + c.answer);
        answerSaveDialog (c.genre, c.variation, c.answer);
        EXPECT_EQ (styleBytes(), before);
        EXPECT_EQ (shown.getLibraryState().user.styles, styles);
        EXPECT_EQ (shown.getState().song.genre, genre);
        EXPECT_EQ (shown.getState().song.variation, variation);
        EXPECT_FALSE (status().startsWith ("Saved style"));
    }
}

// Saving a genre and variation that exists replaces that style with the new one at the end, and selects it.
TEST_F (StyleDialogsTest, SavingAnExistingNameReplacesItAtTheEndAndSelectsIt)
{
    seed ("styles.json", twoStyles);
    auto& shown = open();
    shown.getState().song.bpm = 77;
    answerSaveDialog ("50s", "My Ballad", "Save");

    const auto& styles = shown.getLibraryState().user.styles;
    ASSERT_EQ (styles.size(), 2);
    EXPECT_EQ (styles[0].variation, "Reverb Wall");
    EXPECT_EQ (styles[1].variation, "My Ballad");
    EXPECT_EQ (styles[1].bpm, 77);
    EXPECT_EQ (juce::JSON::parse (styleFile()).size(), 2);
    EXPECT_EQ (shown.getVariationBox().getText(), "My Ballad");
    EXPECT_EQ (riffmill::styleSoundPreset (shown.getState().song), &riffmill::userStylePresets().getReference (1));
}

// A style saved under a variation name the genre's catalogue has too is the one chosen, and the band plays its
// bass pattern (read by python3-mido) rather than the built-in variation's.
TEST_F (StyleDialogsTest, SavingUnderABuiltInNamePlaysTheUsersOwnPattern)
{
    seed ("bass_patterns.json", R"([{"name": "One Drop", "steps": [0], "degs": [0]}])");
    const auto& [genre, variations] = *riffmill::styleCatalogue().begin();
    ASSERT_FALSE (variations.empty());
    const auto builtInName = variations.front().name;

    auto& shown = open();
    auto& song = shown.getState().song;
    song.genre = genre;
    song.variation = 0;
    song.songLanePatterns.bass = "One Drop";
    answerSaveDialog (genre, builtInName, "Save");

    EXPECT_EQ (status(), "Saved style: " + genre + " / " + builtInName);
    EXPECT_EQ (song.variation, riffmill::lastPresetVariationIndex (genre));
    EXPECT_GT (song.variation, 0);
    EXPECT_EQ (shown.getVariationBox().getText(), builtInName);

    const auto bassNotes = [] (const riffmill::Song& played)
    {
        const auto read = rendertest::readBedWithMido (riffmill::renderSong (played));

        if (const auto* lanes = read["lanes"].getArray())
            for (const auto& lane : *lanes)
                if (lane["name"].toString().containsIgnoreCase ("bass"))
                    return (int)lane["notes"];

        ADD_FAILURE() << "no bass lane in " << juce::JSON::toString (read);
        return -1;
    };
    const auto ownBass = bassNotes (shown.currentSong());
    auto byStyle = shown.currentSong();
    byStyle.songLanePatterns.bass = {}; // the lane left to the chosen style
    auto builtIn = byStyle;
    builtIn.variation = 0;

    EXPECT_EQ (bassNotes (byStyle), ownBass);
    EXPECT_NE (bassNotes (builtIn), ownBass);
}

// In a data folder that cannot be written the status line says so, the style stays in memory and the file keeps
// its bytes.
TEST_F (StyleDialogsTest, AFailedWriteIsToldAndLeavesTheFile)
{
    seed ("styles.json", twoStyles);
    const auto before = styleBytes();
    auto& shown = open (false);
    const auto data = host.dataFolder();

    const auto child = childtest::forkChild (
        [&]
        {
            if (!childtest::loseWriteAccessTo (data))
                _exit (2);

            shown.saveStyleAs ("50s", "Locked out");
            const bool told = status().startsWith ("Couldn't save \"styles.json\" - ");
            const bool kept = shown.getLibraryState().user.styles.getLast().variation == "Locked out";

            shown.deleteUserStyle (0);
            _exit (told && kept && status().startsWith ("Couldn't save") ? 0 : 1);
        });
    const auto ending = childtest::waitForChild (child, 30000);
    ::chmod (data.getFullPathName().toRawUTF8(), 0755);
    ASSERT_TRUE (ending.ended && !ending.bySignal);
    EXPECT_EQ (ending.exitCode, 0) << "the failed write was not told";
    EXPECT_EQ (styleBytes(), before);
}

// The delete dialog lists every user style in order; deleting one removes only it, a genre only it held leaves the
// Genre box, and the song keeps its genre and variation index. Without a user style nothing opens.
TEST_F (StyleDialogsTest, DeletesTheChosenStyleOnly)
{
    seed ("styles.json", R"([{"genre": "surf", "variation": "Reverb Wall"}, {"genre": "50s", "variation": "Mine"},
                             {"genre": "zydeco", "variation": "Only"}])");
    auto& shown = open();
    auto& song = shown.getState().song;
    song.genre = "surf";
    song.variation = 3;
    shown.refreshGenres();
    ASSERT_TRUE (shown.getLibraryState().genreNames.contains ("zydeco"));

    shown.promptDeleteStyle();
    auto* dialog = shownDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Delete a Style");
    EXPECT_EQ (buttonTexts (*dialog), juce::StringArray ("Delete", "Cancel"));
    auto* which = dialog->getComboBoxComponent ("which");
    ASSERT_NE (which, nullptr);
    juce::StringArray entries;

    for (int i = 0; i < which->getNumItems(); ++i)
        entries.add (which->getItemText (i));

    EXPECT_EQ (entries, juce::StringArray ("surf / Reverb Wall", "50s / Mine", "zydeco / Only"));
    EXPECT_EQ (which->getSelectedItemIndex(), 0);
    which->setSelectedItemIndex (2);
    click (*dialog, "Delete");
    ASSERT_TRUE (runUntil ([] { return shownDialog() == nullptr; }));

    const auto& styles = shown.getLibraryState().user.styles;
    ASSERT_EQ (styles.size(), 2);
    EXPECT_EQ (styles[1].variation, "Mine");
    EXPECT_EQ (juce::JSON::parse (styleFile()).size(), 2);
    EXPECT_FALSE (shown.getLibraryState().genreNames.contains ("zydeco"));
    EXPECT_EQ (shown.getGenreBox().getText(), "surf");
    EXPECT_EQ (song.genre, "surf");
    EXPECT_EQ (song.variation, 3);

    shown.promptDeleteStyle();
    click (*shownDialog(), "Cancel");
    ASSERT_TRUE (runUntil ([] { return shownDialog() == nullptr; }));
    EXPECT_EQ (styles.size(), 2);

    shown.deleteUserStyle (0);
    shown.deleteUserStyle (0);
    shown.promptDeleteStyle();
    EXPECT_EQ (shownDialog(), nullptr);
}
