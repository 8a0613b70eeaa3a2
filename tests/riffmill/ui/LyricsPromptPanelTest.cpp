/*
 * Drives the lyrics prompt UI at three levels: the prompt tab alone, the panel that holds the
 * prompt and export tabs, and the desktop window around the panel. The tabs hold no song of their
 * own; they ask a getSong callback, which the tests swap to simulate edits. Each test sets up
 * JUCE's GUI state before making a component. Actions that JUCE posts as messages, such as
 * triggerClick, need a short run of the message loop before their result can be checked, while
 * direct calls such as buildPrompt can be checked at once.
 */
#include "../../app/UiTestSupport.h"

#include "riffmill/model/LyricPrompt.h"
#include "riffmill/ui/LyricsPromptWindow.h"

#include "../../platform/X11TestDisplay.h"

namespace
{
// One section with one default chord is enough for a prompt to be built; the id "Verse" is what
// the lyrics header and the prompt text are matched against below.
riffmill::Song songWithVerse()
{
    riffmill::Song song;
    riffmill::Section verse;
    verse.id = "Verse";
    verse.chords.add (riffmill::Chord());
    song.sections.add (verse);
    return song;
}

TEST (RM_PromptTab, BuildingTheCopyButtonAndTheHintLine)
{
    juce::ScopedJuceInitialiser_GUI gui;
    RM_PromptTab tab ("Rain", "leaving home", "");

    EXPECT_EQ (tab.getTitleField().getText(), "Rain");
    EXPECT_EQ (tab.getMoodField().getTextToShowWhenEmpty(), "e.g. wistful, defiant, hopeful, bittersweet");
    EXPECT_FALSE (tab.getCopyButton().isEnabled());
    EXPECT_TRUE (tab.getOutputBox().isReadOnly());
    EXPECT_FALSE (tab.getIncludeMutedToggle().getToggleState());

    // No song callback: the default song has no sections.
    tab.buildPrompt();
    EXPECT_EQ (tab.getOutputBox().getText(), "Add chords to at least one section first.");
    EXPECT_FALSE (tab.getCopyButton().isEnabled());

    auto song = songWithVerse();
    // The lambda captures the song by reference but returns a copy, so the later change to its
    // muted flag shows up in the next build without setting the callback again.
    tab.getSong = [&song] { return song; };
    // triggerClick only posts the click, so nothing is built until the message loop runs.
    tab.getBuildButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // These mirror the tab's constructor arguments and its switched-off toggle. The expected text
    // comes from the same builder, so the check is that the tab passes its fields and song on
    // unchanged, not how the prompt is worded.
    const riffmill::LyricPromptFields fields{"Rain", "leaving home", "", false};
    EXPECT_EQ (tab.getOutputBox().getText(), *riffmill::buildLyricPrompt (song, fields));
    EXPECT_TRUE (tab.getCopyButton().isEnabled());
    EXPECT_EQ (tab.getHintLine().getText(),
               "Prompt ready - copy and paste into ChatGPT, Claude, Gemini, Copilot, or any AI.");

    // The song is fetched anew for every build; muted sections need the toggle.
    song.sections.getReference (0).muted = true;
    tab.buildPrompt();
    // The only section is now muted and the toggle is off, so the build yields no prompt. The
    // earlier success must be undone: Copy is disabled again and the hint is cleared.
    EXPECT_FALSE (tab.getCopyButton().isEnabled());
    EXPECT_EQ (tab.getHintLine().getText(), "");
    // No notification is sent, so the build below has to read the toggle's state itself.
    tab.getIncludeMutedToggle().setToggleState (true, juce::dontSendNotification);
    tab.buildPrompt();
    EXPECT_TRUE (tab.getOutputBox().getText().contains ("[Verse] (OPTIONAL - not in current arrangement)"));
}

TEST (RM_PromptTab, LaysOutAsDescribed)
{
    juce::ScopedJuceInitialiser_GUI gui;
    RM_PromptTab tab ({}, {}, {});
    EXPECT_EQ (tab.getBounds(), juce::Rectangle<int> (0, 0, 640, 580));

    // The right edge is 76 + 550 = 626, which leaves a 14-pixel margin in the 640-pixel tab.
    EXPECT_EQ (tab.getTitleField().getBounds(), juce::Rectangle<int> (76, 14, 550, 28));
    EXPECT_EQ (tab.getMoodField().getBounds(), juce::Rectangle<int> (76, 86, 550, 28));
    EXPECT_EQ (tab.getIncludeMutedToggle().getBounds(), juce::Rectangle<int> (14, 122, 612, 24));
    EXPECT_EQ (tab.getBuildButton().getBounds(), juce::Rectangle<int> (14, 154, 140, 30));
    EXPECT_EQ (tab.getCopyButton().getBounds(), juce::Rectangle<int> (162, 154, 170, 30));
    // The box ends at 194 + 344 = 538, six pixels above the hint line, which itself ends at 566,
    // 14 short of the bottom.
    EXPECT_EQ (tab.getOutputBox().getBounds(), juce::Rectangle<int> (14, 194, 612, 344));
    EXPECT_EQ (tab.getHintLine().getBounds(), juce::Rectangle<int> (14, 544, 612, 22));
}

TEST (LyricsPromptPanel, TheTabsShareTheSongAndTheTitle)
{
    juce::ScopedJuceInitialiser_GUI gui;
    LyricsPromptPanel panel ("Stored title", "theme", "mood");

    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 660, 600));
    EXPECT_EQ (panel.getTabs().getNumTabs(), 2);
    EXPECT_EQ (panel.getTabs().getTabNames(), juce::StringArray ("1 - Prompt", "2 - Lyrics & ChordPro"));
    EXPECT_EQ (panel.getTabs().getCurrentTabIndex(), 0);
    EXPECT_EQ (panel.getTabs().getTabBarDepth(), 30);
    EXPECT_EQ (panel.getTabs().getBounds(), panel.getLocalBounds());
    EXPECT_EQ (panel.getCurrentTitle(), "Stored title");

    juce::StringArray told;
    panel.onLyricFieldsChanged = [&told] (const juce::String& t, const juce::String& th, const juce::String& m) {
        told = {t, th, m};
    };
    panel.getSong = [] { return songWithVerse(); };

    // Every edit of a field tells all three, untrimmed; the title becomes the sheet's title.
    panel.getPromptTab().getTitleField().setText (" Run ", true);
    // The text editor reports its change through a posted message, so the callback has not run
    // before this.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (told, juce::StringArray (" Run ", "theme", "mood"));
    EXPECT_EQ (panel.getCurrentTitle(), " Run ");

    // The panel keeps the title as typed, " Run ", while the sheet's title line has it trimmed.
    panel.getExportTab().generateChordPro();
    EXPECT_TRUE (panel.getExportTab().getChordProText().startsWith ("{title: Run}\n"));

    // Lyrics applied on the second tab reach the panel's callback.
    juce::Array<std::pair<int, juce::String>> applied;
    panel.applySectionLyrics = [&applied] (int index, const juce::String& text) { applied.add ({index, text}); };
    // The bracketed header picks the section by its id; neither the header nor the last newline
    // belongs to the text delivered.
    panel.getExportTab().getLyricsBox().setText ("[Verse]\nla la\n");
    panel.getExportTab().applyLyrics();
    ASSERT_EQ (applied.size(), 1);
    EXPECT_EQ (applied[0].second, "la la");

    // Without a song callback both tabs see the default song.
    panel.getSong = nullptr;
    panel.getPromptTab().buildPrompt();
    EXPECT_EQ (panel.getPromptTab().getOutputBox().getText(), "Add chords to at least one section first.");
}

TEST (LyricsPromptPanel, PaintsItsTabs)
{
    juce::ScopedJuceInitialiser_GUI gui;
    LyricsPromptPanel panel ({}, {}, {});

    auto image = uitest::blankImage (panel.getWidth(), panel.getHeight());
    {
        // The graphics context ends with this block, so drawing is finished before pixels are
        // read.
        juce::Graphics g (image);
        panel.paintEntireComponent (g, false);
    }

    // The prompt tab's background fills the page below the 30-pixel tab bar, and the tab bar shows its tabs.
    const auto background = panel.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    EXPECT_EQ (image.getPixelAt (8, 40 + 8), background);
    EXPECT_GT (image.getPixelAt (20, 15).getAlpha(), 0);
}

TEST (LyricsPromptWindow, OpensVisibleAndClosesThroughItsCallback)
{
    UITEST_REQUIRE_DISPLAY();
    x11test::ignoreXErrorsLikeTheApplication();
    juce::ScopedJuceInitialiser_GUI gui;

    LyricsPromptWindow window ("Rain", "theme", "mood");
    EXPECT_EQ (window.getName(), "Lyrics Prompt");
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isResizable());
    // Compared by address: the panel itself is the window's content, with no wrapper between them.
    EXPECT_EQ (window.getContentComponent(), &window.getPanel());
    EXPECT_EQ (window.getPanel().getWidth(), 660);
    EXPECT_EQ (window.getPanel().getHeight(), 600);
    EXPECT_EQ (window.getPanel().getPromptTab().getThemeField().getText(), "theme");

    const auto flags = window.getDesktopWindowStyleFlags();
    EXPECT_NE (flags & juce::ComponentPeer::windowHasMinimiseButton, 0);
    EXPECT_NE (flags & juce::ComponentPeer::windowHasMaximiseButton, 0);
    EXPECT_NE (flags & juce::ComponentPeer::windowHasCloseButton, 0);

    int closes = 0;
    // Counting the calls shows that one press of the close button runs the callback exactly once.
    window.onClose = [&closes] { ++closes; };
    window.closeButtonPressed();
    EXPECT_EQ (closes, 1);
}
} // namespace
