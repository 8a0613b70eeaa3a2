#include "RiffmillProgramSupport.h"

#include "../../project/ProgramWindowSupport.h"
#include "../model/ModelTestHost.h"

#include "riffmill/ui/ChartEditPanel.h"
#include "riffmill/ui/LyricsPromptPanel.h"
#include "riffmill/ui/PasteChordsPanel.h"
#include "riffmill/ui/RiffmillMenuBarModel.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include <gtest/gtest.h>

using namespace programtest;

namespace
{
/** The sketch as python3's json reads it: "lyricTitle#name:chords:lyrics|...", chords as note and quality, lyric
    lines joined by "/". */
const char* const readSketch = R"(
import sys, json
s = json.load(open(sys.argv[1]))
print(s.get('lyricTitle', '') + '#' + '|'.join(
    x['id'] + ':' + ' '.join(c['note'] + c['quality'] for c in x.get('chords', [])) + ':' +
    x.get('lyrics', '').replace('\n', '/') for x in s['sections']))
)";

/** Where the windows' controls are, from the windows' own panels at their opening sizes, and the rows of the
    Riffmill menus (counted from 0, separators left out) as the menu bar builds them. */
struct Places
{
    Places()
    {
        riffmill::test::ModelTestHost host;
        juce::ScopedJuceInitialiser_GUI gui;

        PasteChordsPanel paste;
        paste.setSize (500, 414);
        pasteEditor = paste.getEditor().getBounds().getCentre();
        pasteImport = paste.getImportButton().getBounds().getCentre();

        ChartEditPanel chart;
        chart.setSize (620, 640);
        chartEditor = chart.getEditor().getBounds().getCentre();
        chartImport = chart.getImportButton().getBounds().getCentre();
        chartClear = chart.getClearButton().getBounds().getCentre();

        LyricsPromptPanel lyrics ({}, {}, {});
        lyrics.setSize (660, 600);
        auto& title = lyrics.getPromptTab().getTitleField();
        lyricTitle = lyrics.getLocalArea (&title, title.getLocalBounds()).getCentre();

        RiffmillNativePanel panel;
        RiffmillMenuBarModel model (panel);
        pasteChords = menuRowOf (model, 1, "Paste Chords...");
        lyricsPrompt = menuRowOf (model, 1, "Lyrics Prompt...");
        importChart = menuRowOf (model, 2, "Import Chart (chords over lyrics)...");
    }

    juce::Point<int> pasteEditor, pasteImport, chartEditor, chartImport, chartClear, lyricTitle;
    size_t pasteChords = 0, lyricsPrompt = 0, importChart = 0;
};
} // namespace

// The three text windows from the Riffmill menu bar as a user works them: chords pasted into the first section and
// a title typed into the lyric prompt, both in the scratch sketch once the lyric window closes; a two-section chart
// imported, then a chart of lyrics only brought into those sections through the question; a second opening of each
// keeps one window.
TEST (RiffmillTextWindowsProgram, PasteChordsChartAndLyricsFromTheMenuBar)
{
    const Places places;

    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    RiffmillProgram program (screen);
    ASSERT_TRUE (program.openRiffmill()) << program.log.loadFileAsString();
    const auto id = program.window;
    const auto scratch = screen.home.getChildFile (".config/Zellbox/scratch_sketch.json");
    RiffmillMenuBar menus (screen, id, "zellbox-riffmill-text-windows");
    ASSERT_TRUE (menus.findWords()) << "no Sketch, Edit, Song, Patterns, Perform and Help in "
                                    << menus.shots.getFullPathName();

    const auto shoot = [&] (const juce::String& window, const juce::String& name) { return menus.shoot (window, name); };
    const auto choose = [&] (size_t menu, size_t row, const juce::String& shotName)
    { return menus.choose (menu, row, shotName); };

    const auto sketch = [&]
    {
        juce::String output;
        engine::test::runPython (readSketch, {scratch.getFullPathName()}, output);
        return output.trim();
    };

    const auto visibleNamed = [&] (const juce::String& pattern)
    {
        return juce::StringArray::fromLines (
                   screen.x ({"xdotool", "search", "--onlyvisible", "--name", pattern}).trim())
            .size();
    };

    const auto clickIn = [&] (const juce::String& window, juce::Point<int> at)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", window});
        screen.x ({"xdotool", "mousemove", "--window", window, juce::String (at.x), juce::String (at.y), "click", "1"});
    };

    // A second opening brings the one window to the front.
    const auto openedAgainAtFront = [&] (const juce::String& window)
    { return waitFor ([&] { return screen.x ({"xdotool", "getactivewindow"}).trim() == window; }, 10000); };

    // Line by line: xdotool types no line break.
    const auto typeText = [&] (const juce::String& text)
    {
        const auto lines = juce::StringArray::fromLines (text);

        for (int i = 0; i < lines.size(); ++i)
        {
            if (i > 0)
                screen.x ({"xdotool", "key", "Return"});

            screen.x ({"xdotool", "type", "--delay", "30", lines[i]});
        }
    };

    // A window opened from a menu's row, the text typed at a place in it; its id, empty when it did not show.
    const auto openAndType = [&] (size_t menu, size_t row, const juce::String& title, juce::Point<int> at,
                                  const juce::String& text)
    {
        juce::String window, why;

        // A click on the menu's row that the loaded machine lost is made again.
        for (int attempt = 0; attempt < 2 && window.isEmpty(); ++attempt)
        {
            if (const auto chosen = choose (menu, row, "menu-for-" + title); !chosen)
                why = chosen.message();
            else if (window = waitForWindow (screen, "^" + title + "$", 8000); window.isEmpty())
                why = "no window " + title + " after the menu's row was clicked";
        }

        if (window.isEmpty())
        {
            ADD_FAILURE() << why;
            return window;
        }

        clickIn (window, at);
        typeText (text);

        return window;
    };

    // Edit > "Paste Chords...", "C Am F G" imported into the chosen (first) section; a second opening keeps one
    // window.
    const auto paste = openAndType (1, places.pasteChords, "Paste Chords", places.pasteEditor, "C Am F G");
    ASSERT_TRUE (paste.isNotEmpty()) << program.log.loadFileAsString();
    clickIn (paste, places.pasteImport);

    ASSERT_TRUE (choose (1, places.pasteChords, "edit-menu-again"));
    EXPECT_TRUE (openedAgainAtFront (paste));
    EXPECT_EQ (visibleNamed ("^Paste Chords$"), 1);
    EXPECT_TRUE (shoot (paste, "paste-chords").isValid());

    // Edit > "Lyrics Prompt...", a title typed, the window closed: the scratch sketch is written with the title and
    // the pasted chords.
    const auto lyrics = openAndType (1, places.lyricsPrompt, "Lyrics Prompt", places.lyricTitle, "Night Drive");
    ASSERT_TRUE (lyrics.isNotEmpty()) << program.log.loadFileAsString();

    ASSERT_TRUE (choose (1, places.lyricsPrompt, "edit-menu-lyrics-again"));
    EXPECT_TRUE (openedAgainAtFront (lyrics));
    EXPECT_EQ (visibleNamed ("^Lyrics Prompt$"), 1);
    EXPECT_TRUE (shoot (lyrics, "lyrics-prompt").isValid());

    screen.x ({"xdotool", "windowactivate", "--sync", lyrics, "key", "alt+F4"});
    EXPECT_TRUE (waitFor ([&] { return visibleNamed ("^Lyrics Prompt$") == 0; }, 10000));
    ASSERT_EQ (visibleNamed ("^Riffmill$"), 1) << "the Riffmill window went with the lyric window";
    EXPECT_TRUE (waitFor ([&] { return sketch() == "Night Drive#Verse:Cmaj Amin Fmaj Gmaj:"; }, 10000)) << sketch();

    // Song > "Import Chart (chords over lyrics)...", a chart of two sections: the import saves the sketch.
    const auto chart = openAndType (2, places.importChart, "Song Chart", places.chartEditor,
                                    "Verse\nC G\nhello there\nChorus\nF C\nsing along");
    ASSERT_TRUE (chart.isNotEmpty()) << program.log.loadFileAsString();
    clickIn (chart, places.chartImport);
    EXPECT_TRUE (waitFor ([&]
                          { return sketch() == "Night Drive#Verse:Cmaj Gmaj:[C]he[G]llo there|Chorus:Fmaj Cmaj:[F]si[C]ng along"; },
                          10000))
        << sketch();
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    EXPECT_TRUE (shoot ("root", "chart-rows").isValid());

    // Lyrics alone: the question, and Return ("Add to my sections") puts them into the sections; the chords stay.
    clickIn (chart, places.chartClear);
    clickIn (chart, places.chartEditor);
    typeText ("Verse\nfirst new words\nChorus\nsecond new words");
    clickIn (chart, places.chartImport);
    const auto asked = waitForWindow (screen, "^Lyrics without chords$", 10000);
    ASSERT_TRUE (asked.isNotEmpty()) << program.log.loadFileAsString();
    screen.x ({"xdotool", "windowactivate", "--sync", asked});
    EXPECT_TRUE (shoot ("root", "lyrics-without-chords").isValid());
    screen.x ({"xdotool", "windowactivate", "--sync", asked, "key", "Return"});
    EXPECT_TRUE (waitFor (
        [&] { return sketch() == "Night Drive#Verse:Cmaj Gmaj:first new words|Chorus:Fmaj Cmaj:second new words"; },
        10000))
        << sketch();

    ASSERT_TRUE (choose (2, places.importChart, "song-menu-again"));
    EXPECT_TRUE (openedAgainAtFront (chart));
    EXPECT_EQ (visibleNamed ("^Song Chart$"), 1);
}
