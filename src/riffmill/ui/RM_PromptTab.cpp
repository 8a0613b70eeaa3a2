/*
 * Collects a title, a theme and a mood, turns them and the current song into a prompt text, and
 * puts that text on the clipboard. Edits in the fields are passed to the owner as they happen, but
 * the output box changes only when buildPrompt() runs. That method fetches the song at that moment
 * and shows either the finished prompt or a message saying chords are needed. The copy button's
 * enabled state records which of the two is showing, so both must change together.
 */
#include "riffmill/ui/RM_PromptTab.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"
#include "riffmill/model/LyricPrompt.h"

namespace
{
void setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f));
    label.setJustificationType (juce::Justification::centredRight);
}

void setUpField (juce::TextEditor& field, const juce::String& text, const juce::String& hintText)
{
    field.setFont (juce::Font (15.0f));
    // The false keeps the starting text from being announced as an edit.
    field.setText (text, false);
    field.setTextToShowWhenEmpty (hintText, zell::palette::secondaryText);
}
} // namespace

RM_PromptTab::RM_PromptTab (const juce::String& title, const juce::String& theme, const juce::String& mood)
{
    setUpLabel (titleLabel, "Title");
    setUpLabel (themeLabel, "Theme");
    setUpLabel (moodLabel, "Mood");
    setUpField (titleField, title, "Untitled Song");
    setUpField (themeField, theme, "e.g. long-distance love, leaving home, second chances");
    setUpField (moodField, mood, "e.g. wistful, defiant, hopeful, bittersweet");

    // The three fields share one handler, because the owner is given the three texts together
    // whichever field changed.
    for (auto* field : {&titleField, &themeField, &moodField})
        field->onTextChange = [this] { fieldsChanged(); };

    for (auto* component :
         std::initializer_list<juce::Component*>{&titleLabel, &themeLabel, &moodLabel, &titleField, &themeField,
                                                 &moodField, &includeMuted, &buildButton, &copyButton})
        addAndMakeVisible (component);

    buildButton.onClick = [this] { buildPrompt(); };
    copyButton.onClick = [this] { copyPrompt(); };
    // Nothing has been built yet, so there is no prompt to copy until buildPrompt() succeeds.
    copyButton.setEnabled (false);

    output.setMultiLine (true, true);
    output.setReadOnly (true);
    output.setCaretVisible (false);
    output.setScrollbarsShown (true);
    output.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain));
    output.setTextToShowWhenEmpty ("Fill in Theme + Mood, then click Build Prompt. The app assembles a detailed "
                                   "prompt from your chords, key, style and tempo to paste into any AI.",
                                   zell::palette::secondaryText);
    addAndMakeVisible (output);

    hint.setFont (juce::Font (12.0f));
    hint.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (hint);

    // Setting the size triggers resized(), which gives the children their first bounds.
    setSize (640, 580);
}

RM_PromptTab::~RM_PromptTab() = default;

void RM_PromptTab::fieldsChanged()
{
    zell::callSlot (onFieldsChanged, titleField.getText(), themeField.getText(), moodField.getText());
}

void RM_PromptTab::buildPrompt()
{
    const auto song = zell::askSlot (getSong, riffmill::Song());
    const riffmill::LyricPromptFields fields{titleField.getText(), themeField.getText(), moodField.getText(),
                                             includeMuted.getToggleState()};

    // An empty result means the song gave the builder no chords to describe, and the else branch
    // handles it.
    if (const auto prompt = riffmill::buildLyricPrompt (song, fields))
    {
        output.setText (*prompt, false);
        copyButton.setEnabled (true);
        hint.setText (riffmill::lyricPromptText::ready, juce::dontSendNotification);
    }
    else
    {
        // The message goes into the same box that copyPrompt() reads, so copying is switched off,
        // and an earlier hint is cleared.
        output.setText (riffmill::lyricPromptText::addChords, false);
        copyButton.setEnabled (false);
        hint.setText ({}, juce::dontSendNotification);
    }
}

void RM_PromptTab::copyPrompt()
{
    // Copies the last built prompt; field edits made since then are not in it until the prompt is
    // built again.
    juce::SystemClipboard::copyTextToClipboard (output.getText());
    hint.setText (riffmill::lyricPromptText::copied, juce::dontSendNotification);
}

void RM_PromptTab::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

// Takes fixed strips from the top, then the hint from the bottom, and leaves the rest to the
// output box. At 640 x 580 the margins leave 612 x 552; the rows, toggle and buttons use 180 and
// the hint 28, so the output is 344 high.
void RM_PromptTab::resized()
{
    auto area = getLocalBounds().reduced (14);

    const std::pair<juce::Label*, juce::TextEditor*> rows[] = {
        {&titleLabel, &titleField}, {&themeLabel, &themeField}, {&moodLabel, &moodField}};

    for (const auto& [label, field] : rows)
    {
        auto row = area.removeFromTop (28);
        label->setBounds (row.removeFromLeft (54));
        row.removeFromLeft (8);
        field->setBounds (row);
        area.removeFromTop (8);
    }

    includeMuted.setBounds (area.removeFromTop (24));
    area.removeFromTop (8);

    auto buttons = area.removeFromTop (30);
    buildButton.setBounds (buttons.removeFromLeft (140));
    buttons.removeFromLeft (8);
    copyButton.setBounds (buttons.removeFromLeft (170));
    area.removeFromTop (10);

    hint.setBounds (area.removeFromBottom (22));
    area.removeFromBottom (6);
    output.setBounds (area);
}
