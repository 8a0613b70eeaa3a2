#include "app/NoSoundPanel.h"

#include "app/NotAvailable.h"
#include "app/Palette.h"
#include "platform/CallSlot.h"

namespace zell::nosound
{
namespace
{
constexpr int margin = 12, gap = 8, rowGap = 6;
constexpr int textLeft = 34, textInset = 44, buttonHeight = 24, buttonRoom = 32;
} // namespace

Panel::Row::Row (Finding f)
    : finding (std::move (f))
{
    if (!hasButton())
        return;

    button.setButtonText (finding.actionLabel);
    zell::offerButton (button, finding.action != nullptr);
    button.onClick = [this]
    {
        // The fix may lead to this row's deletion; what it needs is copied first.
        const auto action = finding.action;
        const auto fixed = onFixed;
        zell::callSlot (action);
        zell::callSlot (fixed);
    };
    addAndMakeVisible (button);
}

juce::Colour Panel::Row::severityColour (int severity)
{
    return severity == problem   ? zell::palette::error
           : severity == toCheck ? zell::palette::warning
                                 : zell::palette::accent;
}

juce::AttributedString Panel::Row::text() const
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (finding.title + "\n", juce::Font (14.0f, juce::Font::bold), zell::palette::text);
    s.append (finding.text, juce::Font (13.0f), zell::palette::secondaryText);
    return s;
}

int Panel::Row::heightFor (int width) const
{
    juce::TextLayout layout;
    layout.createLayout (text(), (float)juce::jmax (50, width - textInset));
    return (int)std::ceil (layout.getHeight()) + 46 - (hasButton() ? 0 : buttonRoom);
}

void Panel::Row::paint (juce::Graphics& g)
{
    const auto colour = severityColour (finding.severity);
    g.setColour (zell::palette::card);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
    g.setColour (colour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float)juce::jmin (getWidth(), 5), (float)getHeight(), 2.0f);
    g.fillEllipse (14.0f, 10.0f, 10.0f, 10.0f);

    juce::TextLayout layout;
    layout.createLayout (text(), (float)juce::jmax (50, getWidth() - textInset));
    layout.draw (g, juce::Rectangle<int> (textLeft, 6, juce::jmax (0, getWidth() - textInset), getHeight()).toFloat());
}

void Panel::Row::resized()
{
    button.setBounds (textLeft, getHeight() - buttonRoom, juce::jlimit (0, 260, getWidth() - textInset), buttonHeight);
}

//======================================================================================================================
Panel::Panel (Context c)
    : context (std::move (c))
{
    title.setFont (juce::Font (15.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, zell::palette::text);
    addAndMakeVisible (title);

    viewport.setViewedComponent (&rowContainer, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    checkAgainButton.onClick = [this] { refresh(); };
    audioSettingsButton.onClick = [this]
    {
        if (context.audioSettingsAvailable())
            zell::callSlot (context.openAudioSettings);
    };
    closeButton.onClick = [this]
    {
        if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
            window->closeButtonPressed();
    };

    for (auto* button : {&checkAgainButton, &audioSettingsButton, &closeButton})
        addAndMakeVisible (button);

    setSize (560, 520);
    refresh();
}

Panel::~Panel()
{
    viewport.setViewedComponent (nullptr, false);
    rowContainer.removeAllChildren();
    rows.clear();
}

void Panel::refresh()
{
    rowContainer.removeAllChildren();
    rows.clear();
    const auto findings = run (context);

    for (const auto& finding : findings)
    {
        auto* row = rows.add (std::make_unique<Row> (finding));
        row->onFixed = [safe = juce::WeakReference<Panel> (this)]
        {
            juce::Timer::callAfterDelay (refreshDelayMs,
                                         [safe]
                                         {
                                             if (auto* panel = safe.get())
                                                 panel->refresh();
                                         });
        };
        rowContainer.addAndMakeVisible (row);
    }

    zell::offerButton (audioSettingsButton, context.audioSettingsAvailable());
    title.setText (titleLine (findings), juce::dontSendNotification);
    resized();
}

void Panel::paint (juce::Graphics& g)
{
    g.fillAll (zell::palette::panel);
}

void Panel::resized()
{
    const auto w = juce::jmax (0, getWidth() - 2 * margin), h = juce::jmax (0, getHeight() - 2 * margin);
    const auto titleHeight = juce::jmin (h, 26);
    title.setBounds (margin, margin, w, titleHeight);

    const auto buttonsHeight = juce::jmax (0, juce::jmin (h - titleHeight, 30));
    const auto buttonsY = getHeight() - margin - buttonsHeight;
    const auto closeWidth = juce::jmin (w, 90);
    const auto closeX = getWidth() - margin - closeWidth;
    closeButton.setBounds (closeX, buttonsY, closeWidth, buttonsHeight);
    const auto settingsWidth = juce::jlimit (0, 190, w - closeWidth - gap);
    const auto settingsX = closeX - gap - settingsWidth;
    audioSettingsButton.setBounds (settingsX, buttonsY, settingsWidth, buttonsHeight);
    const auto againWidth = juce::jlimit (0, 120, w - closeWidth - settingsWidth - 2 * gap);
    checkAgainButton.setBounds (settingsX - gap - againWidth, buttonsY, againWidth, buttonsHeight);

    const auto viewportY = margin + titleHeight;
    viewport.setBounds (margin, viewportY, w, juce::jmax (0, buttonsY - gap - viewportY));

    const auto rowWidth = juce::jmax (200, viewport.getWidth() - viewport.getScrollBarThickness() - 2);
    int y = 0;

    for (auto* row : rows)
    {
        const auto height = row->heightFor (rowWidth);
        row->setBounds (0, y, rowWidth, height);
        y += height + rowGap;
    }

    rowContainer.setSize (rowWidth, juce::jmax (1, rows.isEmpty() ? 0 : y - rowGap));
}
} // namespace zell::nosound
