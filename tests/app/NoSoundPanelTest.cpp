/*
 * Drives the panel that shows the no-sound findings as rows with fix buttons, using the same
 * fixture as the tests of the check itself. A panel runs the check when it is built, again when
 * asked to, and once more a while after a fix. Clicks and delayed refreshes arrive through JUCE's
 * message loop, so the tests pump it with waitMs before looking at the outcome. Colours and text
 * are checked in a snapshot of the painted panel, the layout by exact bounds.
 */
#include "NoSoundTestSupport.h"

#include "app/NoSoundPanel.h"
#include "app/NotAvailable.h"
#include "app/Palette.h"
#include "app/PanelWindow.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace
{
using zell::nosound::Panel;

struct NoSoundPanelTest : public nosoundtest::NoSoundFixture
{
    // triggerClick only posts the click, so without running the loop neither clicks nor timed
    // refreshes would happen during a test.
    static void waitMs (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    static juce::StringArray rowTitles (const Panel& panel)
    {
        juce::StringArray titles;

        for (auto* row : panel.getRows())
            titles.add (row->getFinding().title);

        return titles;
    }

    // Adds up the differences of the three channels and ignores alpha. With the default of 12,
    // differences of 4, 4 and 3 pass, while 4, 4 and 4 don't.
    static bool near (juce::Colour a, juce::Colour b, int tolerance = 12)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
                   std::abs (a.getBlue() - b.getBlue()) <
               tolerance;
    }
};
} // namespace

TEST_F (NoSoundPanelTest, RowsArePaintedInTheirSeverityColoursUnderTheTitleLine)
{
    // Makes a row of each severity: two problems, the solo to check, and the device and keyboard
    // as information. The expected colours below follow that order.
    muted = true;
    current->getMasterVolumePlugin()->setVolumeDb (-45.0f);
    guitar().setSolo (true);
    Panel panel (context());

    EXPECT_EQ (panel.getTitleLine(), "2 problems, 1 to check - top of the list first.");
    ASSERT_EQ (panel.getRows().size(), 5);
    // At scale 1 a pixel of the image is a pixel of the panel, so component bounds can be used to
    // find places in it.
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    // Row positions count from the viewport's content, which isn't scrolled yet, so adding the
    // viewport's own position gives panel coordinates.
    const auto origin = panel.getViewport().getPosition();

    const juce::Colour expected[] = {zell::palette::error, zell::palette::error, zell::palette::warning,
                                     zell::palette::accent, zell::palette::accent};

    for (int i = 0; i < panel.getRows().size(); ++i)
    {
        auto* row = panel.getRows()[i];
        SCOPED_TRACE (row->getFinding().title);
        const auto top = origin + row->getPosition();
        EXPECT_TRUE (near (image.getPixelAt (top.x + 2, top.y + row->getHeight() / 2), expected[i])) << "bar";
        EXPECT_TRUE (near (image.getPixelAt (top.x + 19, top.y + 15), expected[i])) << "dot";
        EXPECT_TRUE (near (image.getPixelAt (top.x + 30, top.y + row->getHeight() - 4), zell::palette::card)) << "card";

        // The title in light text, the explanation in grey, somewhere on its line.
        const auto lineHas = [&] (int y, juce::Colour colour)
        {
            for (int x = top.x + 34; x < top.x + row->getWidth() - 10; ++x)
                if (near (image.getPixelAt (x, y), colour, 40))
                    return true;

            return false;
        };
        bool title = false, text = false;

        // Fonts differ in where their strokes fall, so one matching pixel anywhere in the band of
        // lines is enough.
        for (int y = top.y + 6; y < top.y + 22; ++y)
            title = title || lineHas (y, zell::palette::text);

        for (int y = top.y + 24; y < top.y + 38; ++y)
            text = text || lineHas (y, zell::palette::secondaryText);

        EXPECT_TRUE (title);
        EXPECT_TRUE (text);
    }

    // The rows stack 6 pixels apart; those with a fix have its button under the text.
    for (int i = 1; i < panel.getRows().size(); ++i)
        EXPECT_EQ (panel.getRows()[i]->getY(), panel.getRows()[i - 1]->getBottom() + 6);

    auto* master = panel.getRows()[1];
    ASSERT_TRUE (master->hasButton());
    EXPECT_EQ (master->getButton().getButtonText(), "Set the master to 0 dB");
    // The button lines up with the text at x = 34 and, being 24 high, ends 8 pixels above the
    // bottom of the row.
    EXPECT_EQ (master->getButton().getBounds(), juce::Rectangle<int> (34, master->getHeight() - 32, 260, 24));
    EXPECT_EQ (master->getHeight(), master->heightFor (master->getWidth()));
    EXPECT_FALSE (panel.getRows()[3]->getButton().isVisible()) << "information has no fix";

    // The title line in light text on the panel's ground.
    EXPECT_TRUE (near (image.getPixelAt (4, 4), zell::palette::panel));
    bool titleLit = false;

    for (int x = 12; x < 300 && !titleLit; ++x)
        for (int y = 14; y < 36 && !titleLit; ++y)
            titleLit = near (image.getPixelAt (x, y), zell::palette::text);

    EXPECT_TRUE (titleLit);

    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-sound-panel.png");
    juce::FileOutputStream out (shot);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

TEST_F (NoSoundPanelTest, TheLayoutKeepsItsMarginsAndNarrowsWithThePanel)
{
    Panel panel (context());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 560, 520));
    // The margin is 12 pixels: 458 + 90 ends at 548 of 560, and 478 + 30 at 508 of 520. The other
    // buttons follow to the left with gaps of 8, and the viewport ends 8 above them.
    EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (458, 478, 90, 30));
    EXPECT_EQ (panel.getAudioSettingsButton().getBounds(), juce::Rectangle<int> (260, 478, 190, 30));
    EXPECT_EQ (panel.getCheckAgainButton().getBounds(), juce::Rectangle<int> (132, 478, 120, 30));
    EXPECT_EQ (panel.getViewport().getBounds(), juce::Rectangle<int> (12, 38, 536, 432));
    // Room for the scroll bar is always kept, even when the rows would fit without it.
    const auto rowWidth = 536 - panel.getViewport().getScrollBarThickness() - 2;

    for (auto* row : panel.getRows())
    {
        EXPECT_EQ (row->getWidth(), rowWidth);
        EXPECT_FALSE (row->hasButton());
    }

    // Narrow: Close keeps its 90 pixels, the others take what is left; nothing goes negative.
    panel.setSize (200, 100);
    EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (98, 58, 90, 30));
    // Close starts at 98, so after the gap of 8 the settings button has 12 to 90, which is 78
    // pixels. That uses up the line and leaves the third button a width of 0.
    EXPECT_EQ (panel.getAudioSettingsButton().getBounds(), juce::Rectangle<int> (12, 58, 78, 30));
    EXPECT_EQ (panel.getCheckAgainButton().getWidth(), 0);
    EXPECT_EQ (panel.getViewport().getHeight(), 12);
    EXPECT_EQ (panel.getRows()[0]->getWidth(), 200) << "rows are never narrower than 200";

    // Smaller than the two margins together, so sizes worked out by plain subtraction would be
    // negative.
    panel.setSize (10, 10);
    EXPECT_EQ (panel.getCloseButton().getWidth(), 0);
    EXPECT_GE (panel.getViewport().getHeight(), 0);
}

TEST_F (NoSoundPanelTest, SettingsButtonsSayNotAvailableUntilTheSettingsCanOpen)
{
    devices().deviceManager.closeAudioDevice();
    bool canOpen = false;
    auto c = context();
    // The function reads the local flag by reference, so the answer can change while the panel is
    // open.
    c.canOpenAudioSettings = [&] { return canOpen; };
    Panel panel (c);

    auto* noDevice = panel.getRows()[0];
    ASSERT_EQ (noDevice->getFinding().title, "No audio device is open");
    for (auto* button : {&noDevice->getButton(), &panel.getAudioSettingsButton()})
    {
        EXPECT_TRUE (button->isVisible());
        EXPECT_FALSE (button->isEnabled());
        EXPECT_EQ (button->getTooltip(), zell::notAvailableYet);
        // A disabled button ignores the click, which the count of 0 below confirms once the loop
        // has run.
        button->triggerClick();
    }

    waitMs (50);
    EXPECT_EQ (settingsOpened, 0);

    canOpen = true;
    panel.getCheckAgainButton().triggerClick();
    waitMs (50);
    // Fetched again because the refresh may have replaced the rows, and the old pointer with them.
    noDevice = panel.getRows()[0];

    for (auto* button : {&noDevice->getButton(), &panel.getAudioSettingsButton()})
    {
        EXPECT_TRUE (button->isEnabled());
        EXPECT_NE (button->getTooltip(), zell::notAvailableYet);
        button->triggerClick();
    }

    waitMs (50);
    // One opening from the row's button and one from the button at the bottom.
    EXPECT_EQ (settingsOpened, 2);

    // Without the function at all, the same.
    Panel without (zell::nosound::Context{engine, [this] { return current; }, {}, {}});
    EXPECT_FALSE (without.getAudioSettingsButton().isEnabled());
    EXPECT_FALSE (without.getRows()[0]->getButton().isEnabled());
}

TEST_F (NoSoundPanelTest, AFixRefreshesTheRowsAfter300Ms)
{
    current->getMasterVolumePlugin()->setVolumeDb (-45.0f);
    guitar().setMute (true);
    Panel panel (context());
    ASSERT_EQ (rowTitles (panel)[0], "The master volume is turned down");

    panel.getRows()[0]->getButton().triggerClick();
    waitMs (100);
    // The fix itself acts at once; only the list waits.
    EXPECT_NEAR (current->getMasterVolumePlugin()->getVolumeDb(), 0.0f, 0.01f);
    EXPECT_TRUE (rowTitles (panel).contains ("The master volume is turned down")) << "not before 300 ms";
    // 500 ms have now passed since the click, well over the 300. Guitar's mute is what remains to
    // check.
    waitMs (400);
    EXPECT_FALSE (rowTitles (panel).contains ("The master volume is turned down"));
    EXPECT_EQ (panel.getTitleLine(), "1 thing to check.");

    // The project replaced while the window was open: the fix changes nothing, the refresh shows the new project.
    const auto snapshot = toXml (current->state);
    edits.clear();
    current = &createEdit (juce::ValueTree::fromXml (snapshot));
    // Solo exists only in the new edit, so its row appearing later proves that the refresh read
    // the new project.
    current->getAudioTracks()[0]->setSolo (true);
    const auto before = toXml (current->state);
    // This row still belongs to the check of the old edit, although the new one has a muted track
    // of the same id.
    auto* muted = panel.getRows()[0];
    ASSERT_EQ (muted->getFinding().title, "Muted tracks");
    muted->getButton().triggerClick();
    waitMs (500);
    EXPECT_EQ (toXml (current->state), before);
    EXPECT_TRUE (current->getAudioTracks()[0]->isMuted (false));
    EXPECT_EQ (rowTitles (panel).joinIntoString (" | "),
               "Solo is on | Muted tracks | Playing through Null Device | No MIDI keyboard found");

    // A panel gone before its refresh is left alone.
    {
        Panel gone (context());
        // Calls the handler directly, so the fix has run and its refresh is pending when the panel
        // goes at the end of the block. A posted click would come too late.
        gone.getRows()[0]->getButton().onClick();
    }
    // Runs the loop past the 300 ms at which the refresh would have come.
    waitMs (400);
}

TEST_F (NoSoundPanelTest, CloseHidesTheWindowItSitsIn)
{
    PanelWindow window ("Why is there no sound?", new Panel (context()), 560, 520);
    // The window was given the panel as its content, so the test gets it back from there to reach
    // the button.
    auto* panel = dynamic_cast<Panel*> (window.getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (window.isVisible());
    panel->getCloseButton().triggerClick();
    waitMs (50);
    EXPECT_FALSE (window.isVisible());
    EXPECT_NE (window.getContentComponent(), nullptr) << "closing only hides it";
}

TEST_F (NoSoundPanelTest, WithoutAProjectThePanelShowsWhatItCanStillCheck)
{
    // No project can mean an empty function or one that returns null. The panel has to cope with
    // both, and the checks that need no edit still give their rows.
    for (const auto& getEdit :
         {std::function<engine::Edit*()>(), std::function<engine::Edit*()> ([] { return nullptr; })})
    {
        Panel panel (zell::nosound::Context{engine, getEdit, {}, {}});
        EXPECT_EQ (rowTitles (panel).joinIntoString (" | "), "Playing through Null Device | No MIDI keyboard found");
        EXPECT_EQ (panel.getTitleLine(), "Nothing found that would stop the sound.");
    }
}
