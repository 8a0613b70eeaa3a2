/*
 * Builds a scrolling list of tick boxes from the given items and passes the ticked ones to
 * onExport. The constructor creates a heading or toggle for each step down the list and sizes the
 * content to fit, and resized() arranges the intro, the list and the button row around it. The
 * toggles themselves hold the selection, so tickedItems() reads them on demand, matching them to
 * the items by index. Export collects the selection, closes the dialog and then makes the call, in
 * that order.
 */
#include "riffmill/ui/PatternPickComponent.h"

namespace
{
const juce::Colour background (0xff15171c), dimText (0xff97a0ab), lightText (0xffeceef2), accent (0xff1abc9c);

constexpr int margin = 12, introHeight = 40, rowHeight = 34, gapAboveRow = 8;
} // namespace

// The body reads the member items, since itemsToPick has been moved from by then.
PatternPickComponent::PatternPickComponent (std::vector<riffmill::PatternPickItem> itemsToPick)
    : items (std::move (itemsToPick))
{
    intro.setText ("Tick the patterns to put in one file - for the forum, a friend, or your other computer. "
                   "Whoever imports it gets them in their own pattern libraries.",
                   juce::dontSendNotification);
    intro.setFont (juce::Font (13.0f, juce::Font::plain));
    intro.setColour (juce::Label::textColourId, dimText);
    intro.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (intro);

    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    int y = 0;

    for (size_t i = 0; i < items.size(); ++i)
    {
        // A heading starts wherever the lane label changes, so the items must arrive grouped by
        // lane: the order A, B, A would give A two headings.
        if (i == 0 || items[i].laneLabel != items[i - 1].laneLabel)
        {
            auto* label = headings.add (new juce::Label ({}, items[i].laneLabel));
            label->setFont (juce::Font (14.0f, juce::Font::bold));
            label->setColour (juce::Label::textColourId, lightText);
            label->setBounds (4, y + 4, 300, 22);
            content.addAndMakeVisible (label);
            y += 28;
        }

        auto* toggle = toggles.add (new juce::ToggleButton (items[i].name));
        toggle->setColour (juce::ToggleButton::textColourId, lightText);
        toggle->setBounds (18, y, 360, 24);
        content.addAndMakeVisible (toggle);
        y += 26;
    }

    // One lane with two patterns gives 28 + 2 * 26 + 6 = 86 pixels. The width is provisional, as
    // resized() sets it again.
    content.setSize (380, y + 6);

    exportButton.setColour (juce::TextButton::buttonColourId, accent);
    allButton.onClick = [this]
    {
        for (auto* toggle : toggles)
            toggle->setToggleState (true, juce::dontSendNotification);
    };
    noneButton.onClick = [this]
    {
        for (auto* toggle : toggles)
            toggle->setToggleState (false, juce::dontSendNotification);
    };
    exportButton.onClick = [this] { exportTicked(); };
    cancelButton.onClick = [this] { closeDialog(); };

    for (auto* button : {&allButton, &noneButton, &exportButton, &cancelButton})
        addAndMakeVisible (button);

    // Comes last because setSize() runs resized(), which needs the content's height and the
    // buttons in place.
    setSize (440, juce::jlimit (260, 620, content.getHeight() + 130));
}

PatternPickComponent::~PatternPickComponent()
{
    // The viewport doesn't own the content, and the content, declared after it, is destroyed
    // first; hence the detaching while both still exist.
    viewport.setViewedComponent (nullptr, false);
}

void PatternPickComponent::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void PatternPickComponent::resized()
{
    const int w = juce::jmax (0, getWidth() - 2 * margin), h = juce::jmax (0, getHeight() - 2 * margin);
    const int labelHeight = juce::jmin (h, introHeight);
    intro.setBounds (margin, margin, w, labelHeight);

    const int rest = h - labelHeight, row = juce::jmin (rest, rowHeight);
    const int between = rest - row;
    viewport.setBounds (margin, margin + labelHeight, w, between - juce::jmin (between, gapAboveRow));
    // Only the width follows the viewport; the height stays as the constructor worked it out.
    content.setSize (juce::jmax (300, viewport.getWidth() - viewport.getScrollBarThickness()), content.getHeight());

    const int top = margin + labelHeight + between + 2, buttonHeight = juce::jmax (0, row - 4);
    const auto place = [&] (juce::Button& button, int cellStart, int cellWidth)
    { button.setBounds (margin + 2 + cellStart, top, juce::jmax (0, cellWidth - 4), buttonHeight); };

    const int allWidth = juce::jmin (w, 60);
    const int noneWidth = juce::jmin (w - allWidth, 60);
    int remaining = w - allWidth - noneWidth;
    // Cancel is served before Export, so Export shrinks first: at w = 250, All and None take 120,
    // Cancel 90, and Export gets the remaining 40.
    const int cancelWidth = juce::jmin (remaining, 90);
    remaining -= cancelWidth;
    const int exportWidth = juce::jmin (remaining, 110);

    place (allButton, 0, allWidth);
    place (noneButton, allWidth, noneWidth);
    place (cancelButton, w - cancelWidth, cancelWidth);
    place (exportButton, w - cancelWidth - exportWidth, exportWidth);
}

std::vector<riffmill::PatternPickItem> PatternPickComponent::tickedItems() const
{
    std::vector<riffmill::PatternPickItem> ticked;

    for (size_t i = 0; i < items.size(); ++i)
        if (toggles[(int)i]->getToggleState())
            ticked.push_back (items[i]);

    return ticked;
}

void PatternPickComponent::exportTicked()
{
    // Read before the dialog closes, while the toggles still exist.
    auto ticked = tickedItems();

    if (ticked.empty())
    {
        intro.setText ("Tick at least one pattern.", juce::dontSendNotification);
        return;
    }

    // Closing the dialog deletes this component, so the call goes through a copy.
    const auto exportCopy = onExport;
    closeDialog();

    if (exportCopy)
        exportCopy (std::move (ticked));
}

void PatternPickComponent::closeDialog()
{
    // Outside a DialogWindow this does nothing, and exportTicked() still goes on to make its call.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}
