/*
 * Turns a level into short label text and typed text back into a level. Both directions meet in
 * lastShown, which lets setDb skip redundant redraws and which an edit invalidates.
 */
#include "mixer/DbReadout.h"

#include "platform/CallSlot.h"

zell::DbReadout::DbReadout()
{
    setColour (juce::Label::textColourId, juce::Colour (0xffeceef2));
    setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xff3b414d));
    setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xffeceef2));
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0xff1abc9c));
    setJustificationType (juce::Justification::centred);
    setFont (juce::Font (11.5f, juce::Font::plain));
    setMinimumHorizontalScale (1.0f);
    setEditable (false, true, false);
    setTooltip ("Fader level in dB. Double-click to type a value (for example -6 or 0).");

    onTextChange = [this]
    {
        // Forces the next setDb to redraw. Otherwise, typing "abc" at -6 dB would leave "abc"
        // standing, because the level had not changed.
        lastShown = 1e9;

        if (auto db = parseTyped (getText()); db.has_value())
            zell::callSlot (onValueTyped, *db);
    };
}

zell::DbReadout::~DbReadout() = default;

void zell::DbReadout::setDb (double db)
{
    if (isBeingEdited() || std::abs (db - lastShown) < 0.049)
        return;

    lastShown = db;
    setText (textFor (db), juce::dontSendNotification);
}

juce::String zell::DbReadout::textFor (double db)
{
    if (db <= minimumDb + 0.5)
        return "-inf";

    // Keeps values such as -0.04 from reading as a signed zero.
    if (std::abs (db) < 0.05)
        return "0.0";

    return (db > 0.0 ? "+" : "") + juce::String (db, 1);
}

std::optional<float> zell::DbReadout::parseTyped (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();

    if (t.contains ("inf") || t == "off")
        return minimumDb;

    if (!t.containsAnyOf ("0123456789"))
        return std::nullopt;

    // Accepts a decimal comma and drops units: "-6,5 dB" becomes "-6.5", while "+12" is limited to
    // 6.
    const auto number = t.retainCharacters ("+-0123456789.,").replaceCharacter (',', '.');
    return juce::jlimit (minimumDb, maximumDb, number.getFloatValue());
}

void zell::DbReadout::editorShown (juce::TextEditor* editor)
{
    if (editor != nullptr)
    {
        editor->setIndents (2, 1);
        editor->setJustification (juce::Justification::centred);
    }

    juce::Label::editorShown (editor);
}
