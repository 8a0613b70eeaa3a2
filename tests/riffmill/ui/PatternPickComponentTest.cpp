/*
 * Tests a pattern picker first for its geometry as a bare component, then for its behaviour as the
 * content of a real modal dialog. Both tests build their rows with items(), whose order fixes the
 * toggle indices used later. The dialog test is one sequence on the message loop: a triggered
 * click is queued and takes effect only while messages run, so a wait on its result follows before
 * the next step.
 */
#include "../../app/UiTestSupport.h"
#include "engine/EngineTestSupport.h"

#include "riffmill/ui/PatternPickComponent.h"

#include "../../platform/X11TestDisplay.h"
#undef KeyPress // Xlib's, which hides the framework's

namespace
{
// Drums come first and fills after, so with items (28, 2) toggle 28 is "Fill 1". The second string
// of an item is the text of its lane's heading, the third the text on its toggle.
std::vector<riffmill::PatternPickItem> items (int drums, int fills)
{
    std::vector<riffmill::PatternPickItem> made;

    for (int i = 0; i < drums; ++i)
        made.push_back ({"drums", "Drums", "Beat " + juce::String (i + 1)});

    for (int i = 0; i < fills; ++i)
        made.push_back ({"fills", "Drum fills", "Fill " + juce::String (i + 1)});

    return made;
}

juce::StringArray headingTexts (const PatternPickComponent& picker)
{
    juce::StringArray texts;

    for (const auto* label : picker.laneHeadings())
        texts.add (label->getText());

    return texts;
}
} // namespace

// The picker's size follows its rows between 260 and 620 and scrolls beyond; consecutive items of a lane share one
// heading; the buttons sit on one row under the list.
TEST (PatternPickComponent, SizesGroupsAndLaysOutItsRows)
{
    // Comes before the pickers so that it is destroyed after them: components need the framework
    // for their whole life.
    const juce::ScopedJuceInitialiser_GUI gui;

    const PatternPickComponent one (items (1, 0));
    EXPECT_EQ (one.getBounds(), juce::Rectangle<int> (0, 0, 440, 260));

    // The rows add up to 842 pixels, more than the 620 allowed for the whole picker, so the upper
    // limit decides and the list must scroll.
    PatternPickComponent thirty (items (28, 2));
    EXPECT_EQ (thirty.getBounds(), juce::Rectangle<int> (0, 0, 440, 620));
    EXPECT_EQ (headingTexts (thirty), juce::StringArray ("Drums", "Drum fills"));
    // 28 toggles of 26 under one heading of 28, then the second heading and 2 toggles, and 6 below.
    EXPECT_EQ (thirty.list().getViewedComponent()->getHeight(), 28 + 28 * 26 + 28 + 2 * 26 + 6);
    // Measured within the scrolled content, not the picker: 28 + 728 + 28 puts the first fill at
    // 784.
    EXPECT_EQ (thirty.toggle (28).getY(), 28 + 28 * 26 + 28);
    EXPECT_EQ (thirty.toggle (28).getButtonText(), "Fill 1");
    EXPECT_EQ (thirty.laneHeadings()[1]->getBounds(), juce::Rectangle<int> (4, 28 + 28 * 26 + 4, 300, 22));

    EXPECT_EQ (thirty.heading().getBounds(), juce::Rectangle<int> (12, 12, 416, 40));
    // The list gets what 620 leaves after two margins of 12, the heading's 40, the button row's 34
    // and a gap of 8: 514.
    EXPECT_EQ (thirty.list().getBounds(), juce::Rectangle<int> (12, 52, 416, 620 - 24 - 40 - 34 - 8));
    EXPECT_TRUE (thirty.list().canScrollVertically());
    EXPECT_FALSE (thirty.list().isHorizontalScrollBarShown());
    // The button row starts at 574 and a button is inset by 2 on each side, so it sits at 576 and
    // is 30 high in a row of 34.
    const int rowTop = 12 + 40 + (620 - 24 - 40 - 34) + 2;
    EXPECT_EQ (thirty.allButton.getBounds(), juce::Rectangle<int> (14, rowTop, 56, 30));
    EXPECT_EQ (thirty.noneButton.getBounds(), juce::Rectangle<int> (74, rowTop, 56, 30));
    EXPECT_EQ (thirty.cancelButton.getBounds(), juce::Rectangle<int> (12 + 416 - 90 + 2, rowTop, 86, 30));
    EXPECT_EQ (thirty.exportButton.getBounds(), juce::Rectangle<int> (12 + 416 - 200 + 2, rowTop, 106, 30));

    // Too small for it all: nothing goes negative.
    thirty.setSize (20, 20);
    // Two margins of 12 already exceed 20, so plain subtraction would leave -4 between them.
    EXPECT_EQ (thirty.heading().getHeight(), 0);
    EXPECT_EQ (thirty.exportButton.getWidth(), 0);
}

// In its dialog: All and None tick and untick; Export with nothing ticked says so and stays; with ticks it closes
// the dialog, then hands over the ticked items in item order; Escape closes it.
TEST (PatternPickComponent, ExportsTheTickedItemsAfterItsDialogClosed)
{
    UITEST_REQUIRE_DISPLAY();
    x11test::ignoreXErrorsLikeTheApplication();
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto modal = [] { return juce::ModalComponentManager::getInstance()->getModalComponent (0); };
    // Returns the picker once its dialog is modal, or null when none came up within 3 seconds. The
    // dialog owns the picker, so the pointer must not be used after the dialog closes.
    const auto launch = [&] (std::vector<riffmill::PatternPickItem> given,
                             std::function<void (std::vector<riffmill::PatternPickItem>)> onExport)
    {
        auto picker = std::make_unique<PatternPickComponent> (std::move (given));
        picker->onExport = std::move (onExport);
        juce::DialogWindow::LaunchOptions options;
        options.content.setOwned (picker.release());
        options.dialogTitle = "Export patterns to share";
        options.escapeKeyTriggersCloseButton = true;
        options.launchAsync();
        engine::test::runMessagesUntil ([&] { return modal() != nullptr; }, 3000);
        auto* window = dynamic_cast<juce::DialogWindow*> (modal());
        return window == nullptr ? nullptr : dynamic_cast<PatternPickComponent*> (window->getContentComponent());
    };

    std::vector<std::vector<riffmill::PatternPickItem>> exports;
    bool dialogGoneWhenCalled = false;
    auto* picker = launch (items (2, 1),
                           [&] (std::vector<riffmill::PatternPickItem> ticked)
                           {
                               // Recorded inside the callback, because once the wait below ends
                               // the dialog is gone whichever came first.
                               dialogGoneWhenCalled = modal() == nullptr;
                               exports.push_back (std::move (ticked));
                           });
    ASSERT_NE (picker, nullptr);

    picker->exportButton.triggerClick();
    engine::test::runMessagesUntil ([&] { return picker->heading().getText() == "Tick at least one pattern."; }, 3000);
    EXPECT_EQ (picker->heading().getText(), "Tick at least one pattern.");
    EXPECT_NE (modal(), nullptr);

    picker->allButton.triggerClick();
    engine::test::runMessagesUntil ([&] { return picker->tickedItems().size() == 3; }, 3000);
    picker->noneButton.triggerClick();
    engine::test::runMessagesUntil ([&] { return picker->tickedItems().empty(); }, 3000);
    EXPECT_TRUE (picker->tickedItems().empty());

    // Ticked in reverse, 2 then 0, so that an export in ticking order would differ from the item
    // order expected below.
    picker->toggle (2).setToggleState (true, juce::dontSendNotification);
    picker->toggle (0).setToggleState (true, juce::dontSendNotification);
    picker->exportButton.triggerClick();
    ASSERT_TRUE (engine::test::runMessagesUntil ([&] { return exports.size() == 1 && modal() == nullptr; }, 3000));
    EXPECT_TRUE (dialogGoneWhenCalled);
    EXPECT_EQ (exports[0], (std::vector<riffmill::PatternPickItem>{{"drums", "Drums", "Beat 1"},
                                                                   {"fills", "Drum fills", "Fill 1"}}));

    picker = launch (items (1, 0), [&] (auto ticked) { exports.push_back (std::move (ticked)); });
    ASSERT_NE (picker, nullptr);
    // With an item ticked, an Escape that exported would add a second entry and break the count of
    // 1 below.
    picker->toggle (0).setToggleState (true, juce::dontSendNotification);
    static_cast<juce::Component*> (modal())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (engine::test::runMessagesUntil ([&] { return modal() == nullptr; }, 3000));
    EXPECT_EQ (exports.size(), 1u);

    // What a failure above left open goes before the framework does.
    while (auto* left = modal())
    {
        left->exitModalState (0);
        engine::test::runMessagesUntil ([&] { return modal() != left; }, 1000);
    }

    // A dismissed dialog is deleted on a later turn of the loop.
    for (int i = 0; i < 10; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
