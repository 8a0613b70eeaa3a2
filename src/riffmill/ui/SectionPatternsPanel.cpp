/*
 * Gives one section of the song its own lane patterns, instruments and fills. The chooser rows and
 * their value lists are filled together, once; after that a selected item is looked up in its
 * list, written through a pointer into the row's section and reported by a callback. The pointer
 * is asked for afresh at each read and write, so once the row has gone it is null and the change
 * is dropped. The last function opens the call-out and supplies the callbacks that bring the row
 * and the preview up to date.
 */
#include "riffmill/ui/SectionPatternsPanel.h"

#include "app/Palette.h"
#include "app/PrettifyName.h"
#include "app/RiffmillLookAndFeel.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/GeneralMidiTables.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/ui/HeaderRules.h"
#include "riffmill/ui/ToolPanelControls.h"

namespace
{
namespace colours = zell::palette;

const juce::Colour mutedLabel{0xffc07a86u};
// Rows 0 to 5 are the lanes, 6 and 7 the fills. rowNames and choiceRef rely on the same order.
constexpr int fillInRow = 6, fillOutRow = 7, laneRows = 6;

// The value goes in first, so the new size is the item's id: the first choice gets id 1 and its
// value index 0. Id 0 is never used, as a ComboBox keeps it for no selection.
void addChoice (juce::ComboBox& box, juce::StringArray& values, const juce::String& text, const juce::String& value)
{
    values.add (value);
    box.addItem (text, values.size());
}
} // namespace

RiffmillNativePanel::SectionPatternsPanel::SectionPatternsPanel (SectionRow& sectionRow,
                                                                 std::array<bool, 6> silencedLanes,
                                                                 bool notFirstSection,
                                                                 std::function<void()> patternsChanged,
                                                                 std::function<void()> editFills)
    : onPatternsChanged (std::move (patternsChanged))
    , onEditFills (std::move (editFills))
    , row (&sectionRow)
{
    setLookAndFeel (&riffmill::lookAndFeel());

    title.setText ("Patterns for \"" + sectionRow.section.id + "\"", juce::dontSendNotification);
    title.setFont (juce::Font (15.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, colours::text);
    addAndMakeVisible (title);

    hint.setText ("Each lane follows the song unless you change it here.", juce::dontSendNotification);
    hint.setFont (juce::Font (12.0f));
    hint.setColour (juce::Label::textColourId, colours::secondaryText);
    addAndMakeVisible (hint);

    static const char* const rowNames[] = {"Pad", "Bass", "Piano", "Guitar", "Melody", "Drums", "Fill in", "Fill out"};

    for (int r = 0; r < numRows; ++r)
    {
        auto& label = rowLabels[(size_t)r];
        auto& box = choosers[(size_t)r];
        auto& values = choiceValues[(size_t)r];

        label.setText (rowNames[r], juce::dontSendNotification);
        label.setFont (juce::Font (13.0f));
        label.setColour (juce::Label::textColourId, colours::secondaryText);
        label.setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (label);

        box.setColour (juce::ComboBox::backgroundColourId, colours::controlFill);
        box.setColour (juce::ComboBox::textColourId, colours::text);
        box.setColour (juce::ComboBox::outlineColourId, colours::outline);

        if (r < laneRows)
        {
            // The empty value, which follows the song, comes first because showChoice falls back
            // to item 1.
            addChoice (box, values, "Song default", {});
            addChoice (box, values, "Off (silent here)", "off");
            box.addSectionHeading ("Patterns");

            for (const auto& id : riffmill::patternIdsForLane (riffmill::laneEngineId (r)))
                addChoice (box, values, zell::prettifyName (id), id);

            // The chooser still works on a silenced lane: only the label and tooltip differ, and a
            // choice is written as usual.
            if (silencedLanes[(size_t)r])
            {
                label.setText (juce::String (rowNames[r]) + " (muted)", juce::dontSendNotification);
                label.setColour (juce::Label::textColourId, mutedLabel);
                box.setTooltip ("This lane is muted for the whole song - unmute it to hear anything set here.");
            }
        }
        else
        {
            if (r == fillInRow)
            {
                addChoice (box, values, "None (no lead-in)", {});
                box.setTooltip (notFirstSection
                                    ? "Plays in the bar leading INTO this section - use it for a fill before the drums "
                                      "come in."
                                    : "Plays as a one-bar count-in before the song starts.");
            }
            else
            {
                addChoice (box, values, "Auto (default fill)", {});
                addChoice (box, values, "None (no fill)", "none");
                box.setTooltip ("Plays at this section's end (and on any chord you flag). Fills lift a transition.");
            }

            box.addSectionHeading ("Fills");

            for (const auto& id : riffmill::patternIdsForLane ("fill"))
                addChoice (box, values, zell::prettifyName (id), id);

            box.addSeparator();
            // Added without a value, as it is a command and not a choice; chooserChanged catches
            // its id before any lookup.
            box.addItem ("+ New / edit fills...", editFillsItemId);
        }

        showChoice (r);
        box.onChange = [this, r] { chooserChanged (r); };
        addAndMakeVisible (box);
    }

    for (int lane = 0; lane < numInstrumentRows; ++lane)
    {
        auto& button = instrumentButtons[(size_t)lane];
        button.setColour (juce::TextButton::buttonColourId, colours::controlFill);
        button.setColour (juce::TextButton::textColourOffId, colours::text);
        button.setColour (juce::TextButton::textColourOnId, colours::text);
        button.setTooltip ("Instrument for this section only (Song default = the song's)");
        button.onClick = [this, lane] { chooseSectionInstrument (lane); };
        updateInstrumentButton (lane);
        addAndMakeVisible (button);
    }

    // The call-out box takes its size from its content, so the panel must have one before it is
    // launched.
    setSize (panelWidth, panelHeight);
}

RiffmillNativePanel::SectionPatternsPanel::~SectionPatternsPanel()
{
    setLookAndFeel (nullptr);
}

// Finds the string that a row edits, inside the section itself, so a write through the pointer
// changes the section at once. It is null when the row has gone or the index is outside 0 to 7.
// Don't keep the pointer: the rows can be rebuilt.
juce::String* RiffmillNativePanel::SectionPatternsPanel::choiceRef (int r) const
{
    if (row == nullptr || !juce::isPositiveAndBelow (r, numRows))
        return nullptr;

    auto& patterns = row->section.lanePatterns;

    if (r == fillInRow)
        return &patterns.fillIn;
    if (r == fillOutRow)
        return &patterns.fill;

    return &riffmill::lanePatternOf (patterns, r);
}

// Only the five pitched lanes have an instrument, so lane 5, the drums, gives null. The array's
// order decides which field each button writes.
juce::String* RiffmillNativePanel::SectionPatternsPanel::instrumentRef (int lane) const
{
    if (row == nullptr || !juce::isPositiveAndBelow (lane, numInstrumentRows))
        return nullptr;

    auto& patterns = row->section.lanePatterns;
    juce::String* patches[] = {&patterns.padPatch, &patterns.bassPatch, &patterns.pianoPatch, &patterns.guitarPatch,
                               &patterns.melodyPatch};
    return patches[lane];
}

juce::String RiffmillNativePanel::SectionPatternsPanel::laneChoice (int r) const
{
    const auto* choice = choiceRef (r);
    return choice != nullptr ? *choice : juce::String();
}

// Selects the item of the stored value: index 2 is item 3. A value missing from the list gives
// index -1 and so item 1, while the section keeps what it had. For a fill row the item is also
// remembered as the one to go back to.
void RiffmillNativePanel::SectionPatternsPanel::showChoice (int r)
{
    const auto& values = choiceValues[(size_t)r];
    const auto item = juce::jmax (0, values.indexOf (laneChoice (r))) + 1;
    choosers[(size_t)r].setSelectedId (item, juce::dontSendNotification);

    if (r >= laneRows)
        lastFillChoice[(size_t)r] = item;
}

void RiffmillNativePanel::SectionPatternsPanel::chooserChanged (int r)
{
    auto& box = choosers[(size_t)r];
    const auto item = box.getSelectedId();

    if (r >= laneRows && item == editFillsItemId)
    {
        // The command must not stay selected, so the former fill is put back, without a
        // notification that would run this handler again.
        box.setSelectedId (lastFillChoice[(size_t)r], juce::dontSendNotification);

        zell::callSlot (onEditFills);
        return;
    }

    auto* choice = choiceRef (r);

    // The range test lets 0 through, and 0 means no selection, so it is refused separately; its
    // index would be -1.
    if (choice == nullptr || !juce::isPositiveAndNotGreaterThan (item, choiceValues[(size_t)r].size()) || item == 0)
        return;

    if (r >= laneRows)
        lastFillChoice[(size_t)r] = item;

    *choice = choiceValues[(size_t)r][item - 1];

    zell::callSlot (onPatternsChanged);
}

// An instrument is stored as its program number in text, empty for the song's. The number is held
// to 0 to 127 for the name lookup only: "200" shows name 127 but stays "200" in the section.
void RiffmillNativePanel::SectionPatternsPanel::updateInstrumentButton (int lane)
{
    const auto* choice = instrumentRef (lane);

    if (choice == nullptr)
        return;

    instrumentButtons[(size_t)lane].setButtonText (
        choice->isEmpty() ? juce::String ("Song default")
                          : riffmill::gmProgramNames()[juce::jlimit (0, 127, choice->getIntValue())]);
}

void RiffmillNativePanel::SectionPatternsPanel::chooseSectionInstrument (int lane)
{
    const auto* choice = instrumentRef (lane);

    if (choice == nullptr)
        return;

    // Program 0 is a real instrument, so following the song needs a number of its own, -1.
    const auto current = choice->isEmpty() ? -1 : choice->getIntValue();
    juce::PopupMenu menu;
    menu.addItem (1, "Song default", true, current < 0);
    menu.addSeparator();
    riffmill::addGeneralMidiPrograms (menu, programItemBase, current);

    // The answer comes later, when the panel may already be closed; the safe pointer then drops
    // it.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&instrumentButtons[(size_t)lane]),
                        [safe = juce::Component::SafePointer<SectionPatternsPanel> (this), lane] (int chosen)
                        {
                            if (safe != nullptr)
                                safe->applyInstrumentChoice (lane, chosen);
                        });
}

// Program items start at 100, clear of item 1: id 133 stores "33", and 227 is the last accepted. A
// menu closed without a choice answers 0, which returns before the callback.
void RiffmillNativePanel::SectionPatternsPanel::applyInstrumentChoice (int lane, int itemId)
{
    auto* choice = instrumentRef (lane);

    if (choice == nullptr)
        return;

    if (itemId == 1)
        *choice = {};
    else if (itemId >= programItemBase && itemId < programItemBase + 128)
        *choice = juce::String (itemId - programItemBase);
    else
        return;

    updateInstrumentButton (lane);

    zell::callSlot (onPatternsChanged);
}

void RiffmillNativePanel::SectionPatternsPanel::resized()
{
    const auto contentWidth = getWidth() - 24;
    // At the full height of 308 this is 298, and the last row, from 262 to 288, fits. At 270 it is
    // 260, so that row gets height 0 instead of a negative one.
    const auto bottom = 10 + juce::jmax (0, getHeight() - 20);
    const auto right = 12 + contentWidth;

    // Each step takes what is left of the content height when it runs short.
    const auto take = [bottom] (int y, int height) { return juce::jlimit (0, height, bottom - y); };

    title.setBounds (12, 10, contentWidth, take (10, 20));
    hint.setBounds (12, 30, contentWidth, take (30, 16));

    for (int r = 0; r < numRows; ++r)
    {
        const auto y = 52 + r * 30;
        const auto height = take (y, 26);
        rowLabels[(size_t)r].setBounds (12, y, 52, height);

        if (r < numInstrumentRows)
        {
            choosers[(size_t)r].setBounds (72, y, 222, height);
            instrumentButtons[(size_t)r].setBounds (302, y, juce::jmax (0, right - 302), height);
        }
        else
        {
            choosers[(size_t)r].setBounds (72, y, juce::jmax (0, right - 72), height);
        }
    }
}

//==============================================================================
void RiffmillNativePanel::SectionRow::showPatternsCallOut()
{
    std::array<bool, 6> silenced{};
    auto& song = panel.getState().song;

    // The panel gets a copy of these flags, so a mute changed while the call-out is open doesn't
    // show in it.
    for (int lane = 0; lane < (int)silenced.size(); ++lane)
        silenced[(size_t)lane] = riffmill::lanePatternOf (song, lane) == "off" || riffmill::laneMutedOf (song, lane);

    // The call-out can outlive the row, so each callback checks its pointer first. The fill editor
    // needs only the panel and so still opens after the row has gone.
    const juce::Component::SafePointer<SectionRow> safeRow (this);
    const juce::Component::SafePointer<RiffmillNativePanel> safePanel (&panel);

    auto content = std::make_unique<SectionPatternsPanel> (
        *this, silenced, panel.getSectionRows().indexOf (this) > 0,
        [safeRow]
        {
            if (safeRow == nullptr)
                return;

            // The button's star and the chord texts both depend on the section's patterns, so they
            // are renewed here.
            safeRow->updatePatternsButton();
            safeRow->rebuildChords();
            safeRow->panel.rePreviewIfPlaying();
        },
        [safePanel]
        {
            if (safePanel != nullptr)
                safePanel->openFillPatternEditor();
        });

    // The box takes ownership of the content. Without a parent it opens on the desktop, hence the
    // button's bounds in screen coordinates.
    juce::CallOutBox::launchAsynchronously (std::move (content), patternsButton.getScreenBounds(), nullptr);
}
