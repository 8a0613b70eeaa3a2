/*
 * Shows the band actions in titled groups inside a scrolling list and lets one of them at a time
 * wait for a pad. The panel stores no mappings: refreshLabels asks the owner for them again after
 * each change, and learningAction with the timer is the state kept here. Learn, Clear and the
 * time-out each tell the owner first and then refresh the rows. Two orders meet in this code: rows
 * are stored by action number but placed in the order of actionGroups.
 */
#include "riffmill/ui/PadMappingPanel.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"

namespace
{
constexpr int margin = 14, topRowHeight = 26, clearAllWidth = 90, helpHeight = 42, helpGap = 6;
constexpr int headerHeight = 24, rowHeight = 30, rowGap = 4, nameWidth = 120, clearWidth = 60, learnWidth = 64;

const char* const helpText = "Click Learn, then press a button or pad on your MIDI controller. Use pads or buttons (or "
                             "keys above your split) so they don't clash with chords.";
} // namespace

// Walks the groups from top to bottom, moving y by 24 for a header and by 34 for a row. With the
// first group's seven rows, its header is at 2, its first row at 26, and the second group's header
// at 2 + 24 + 7 x 34 = 264.
PadMappingContentLayout layoutPadMappingContent (int width)
{
    PadMappingContentLayout layout;
    int y = 2;
    size_t group = 0;

    for (const auto& g : PadMappingPanel::actionGroups())
    {
        layout.headers[group++] = {2, y, width - 4, headerHeight};
        y += headerHeight;

        for (const auto action : g.actions)
        {
            juce::Rectangle<int> row (2, y, width - 4, rowHeight);
            // Stored under the action's number, not its place on screen, so callers can look a row
            // up by action. An action left out of the groups would keep empty rectangles.
            auto& r = layout.rows[(size_t)action];
            // Cuts the fixed parts off both ends and gives the mapping text what is left. At width
            // 400 the row spans 2 to 398: the name ends at 122, Clear starts at 338, Learn runs
            // from 270 to 334, and the mapping gets 122 to 262.
            r.name = row.removeFromLeft (nameWidth);
            r.clear = row.removeFromRight (clearWidth).reduced (0, 2);
            row.removeFromRight (4);
            r.learn = row.removeFromRight (learnWidth).reduced (0, 2);
            row.removeFromRight (8);
            r.mapping = row;
            y += rowHeight + rowGap;
        }
    }

    // Adds up the same steps as the loop above, so a change to the spacing there has to be made
    // here too. Five headers and 29 rows give 4 + 120 + 986 = 1110.
    layout.height = 4;

    for (const auto& g : PadMappingPanel::actionGroups())
        layout.height += headerHeight + (rowHeight + rowGap) * (int)g.actions.size();

    return layout;
}

PadMappingPanel::PadMappingPanel()
{
    title.setText ("Pad Mapping", juce::dontSendNotification);
    title.setFont (juce::Font (18.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, zell::palette::text);
    addAndMakeVisible (title);

    help.setText (helpText, juce::dontSendNotification);
    help.setFont (juce::Font (12.5f));
    help.setColour (juce::Label::textColourId, zell::palette::secondaryText);
    help.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (help);

    styleButton (clearAllButton);
    // The refresh comes after the callback so that the rows show what the owner holds once it has
    // cleared.
    clearAllButton.onClick = [this]
    {
        zell::callSlot (onClearAll);
        refreshLabels();
    };
    addAndMakeVisible (clearAllButton);

    // The content is a member of the panel, so the viewport is told not to delete it.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    for (int action = 0; action < padActionCount; ++action)
    {
        auto& row = rows[(size_t)action];
        row.name.setText (actionName (action), juce::dontSendNotification);
        row.name.setColour (juce::Label::textColourId, zell::palette::text);
        row.mapping.setColour (juce::Label::textColourId, zell::palette::secondaryText);
        row.mapping.setJustificationType (juce::Justification::centredLeft);
        styleButton (row.learn);
        styleButton (row.clear);
        // The action is captured by value, since the loop variable is gone by the time a button is
        // clicked.
        row.learn.onClick = [this, action] { learn (action); };
        row.clear.onClick = [this, action] { clear (action); };

        for (auto* child : std::initializer_list<juce::Component*>{&row.name, &row.mapping, &row.learn, &row.clear})
            content.addAndMakeVisible (child);
    }

    for (size_t group = 0; group < headers.size(); ++group)
    {
        auto& header = headers[group];
        header.setText (actionGroups()[group].title, juce::dontSendNotification);
        header.setFont (juce::Font (13.0f, juce::Font::bold));
        header.setColour (juce::Label::textColourId, zell::palette::accent);
        content.addAndMakeVisible (header);
    }

    refreshLabels();
}

PadMappingPanel::~PadMappingPanel()
{
    stopTimer();

    // An owner still waiting for a pad is told to stop, because the row that asked for it is going
    // away.
    if (learningAction >= 0)
        zell::callSlot (onCancelLearn);
}

//==============================================================================
juce::String PadMappingPanel::actionName (int action)
{
    // Indexed by action number, so the order here must follow the PadAction values. The array has
    // a fixed size: a name missing at the end would leave a null pointer rather than fail to
    // compile.
    static const char* const names[padActionCount] = {
        "Fill",
        "Next Part",
        "Previous Part",
        "Song Pattern",
        "Stop Band",
        "Mute Drums",
        "Mute Bass",
        "Mute Piano",
        "Mute Guitar",
        "Mute Melody",
        "Mute Pad",
        "Part 1",
        "Part 2",
        "Part 3",
        "Part 4",
        "Part 5",
        "Part 6",
        "Part 7",
        "Part 8",
        "Intro",
        "Ending",
        "Song Mode (play/stop)",
        "Set List: Next song",
        "Set List: Previous song",
        "Set List: Play current",
        "Record take (start/stop)",
        "Momentary chords (toggle)",
        "On-Bar timing (toggle)",
        "Panic (stuck notes)",
    };
    return juce::isPositiveAndBelow (action, (int)padActionCount) ? names[action] : "?";
}

const std::array<PadActionGroup, 5>& PadMappingPanel::actionGroups()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The number of groups must match the header arrays in the panel and in the
    // layout, which are also five long.
    static const std::array<PadActionGroup, 5> groups{{
        {"Transport", {padSongMode, padIntro, padFill, padEnding, padStopBand, padPanic, padRecordTake}},
        {"Live chords", {padMomentaryChords, padOnBarTiming}},
        {"Set List", {padSetListNext, padSetListPrevious, padSetListPlay}},
        {"Parts",
         {padNextPart, padPreviousPart, padSongPattern, padPart1, padPart2, padPart3, padPart4, padPart5, padPart6,
          padPart7, padPart8}},
        {"Mutes", {padMuteDrums, padMuteBass, padMutePiano, padMuteGuitar, padMuteMelody, padMutePad}},
    }};
    return groups;
}

void PadMappingPanel::styleButton (juce::Button& button)
{
    button.setColour (juce::TextButton::buttonColourId, zell::palette::controlFill);
    button.setColour (juce::TextButton::buttonOnColourId, zell::palette::accent);
    button.setColour (juce::TextButton::textColourOffId, zell::palette::text);
    button.setColour (juce::TextButton::textColourOnId, zell::palette::black);
}

//==============================================================================
void PadMappingPanel::refreshLabels()
{
    for (int action = 0; action < padActionCount; ++action)
    {
        auto& row = rows[(size_t)action];
        juce::String text ("-");
        PadMapping found;

        // The waiting row shows its prompt even if it already has a pad; the old mapping appears
        // again once learning ends. A row for which the owner reports no mapping keeps the dash.
        if (action == learningAction)
            text = "press a pad...";
        else if (zell::askSlot (getMapping, false, action, found.kind, found.number, found.channel))
            text = padmap::mappingText (found);

        row.mapping.setText (text, juce::dontSendNotification);
        row.learn.setToggleState (action == learningAction, juce::dontSendNotification);
    }
}

// Doesn't call onCancelLearn, as here the owner is the one ending it, and doesn't redraw the rows,
// so the caller follows with refreshLabels.
void PadMappingPanel::endLearning()
{
    learningAction = -1;
    stopTimer();
}

void PadMappingPanel::cancelLearning()
{
    // The owner hears of it before learningAction is reset, so getLearningAction still names the
    // row during the callback.
    zell::callSlot (onCancelLearn);
    endLearning();
}

void PadMappingPanel::learn (int action)
{
    // Another Learn first cancels the one waiting, whose row shows its old pad again.
    zell::callSlot (onCancelLearn);
    learningAction = action;
    zell::callSlot (onLearn, action);
    // Starting a running timer resets its count, so a second Learn gets the full six seconds.
    startTimer (learnTimeoutMs);
    refreshLabels();
}

void PadMappingPanel::clear (int action)
{
    // Clearing the row that is waiting ends its wait first; a wait on another row goes on.
    if (learningAction == action)
        cancelLearning();

    zell::callSlot (onClear, action);
    refreshLabels();
}

void PadMappingPanel::timerCallback()
{
    // The timer would repeat every six seconds, but cancelLearning stops it, so each wait times
    // out once.
    cancelLearning();
    refreshLabels();
}

//==============================================================================
void PadMappingPanel::resized()
{
    // Cuts strips from the top down and leaves the rest to the list. A 400 x 500 panel shrinks to
    // 372 x 472 inside the margins, and after 26 + 42 + 6 the viewport is 372 x 398.
    auto area = getLocalBounds().reduced (margin);
    auto top = area.removeFromTop (topRowHeight);
    clearAllButton.setBounds (top.removeFromRight (clearAllWidth));
    title.setBounds (top);
    help.setBounds (area.removeFromTop (helpHeight));
    area.removeFromTop (helpGap);
    viewport.setBounds (area);

    // Sized twice: the first size decides whether the scroll bar shows, which narrows what the viewport shows.
    content.setSize (viewport.getMaximumVisibleWidth(), layoutPadMappingContent (0).height);
    // The height doesn't depend on the width, which is why a layout for width 0 could supply it
    // above. The row widths do, so they are worked out again from the width left beside the scroll
    // bar.
    const auto layout = layoutPadMappingContent (viewport.getMaximumVisibleWidth());
    content.setSize (viewport.getMaximumVisibleWidth(), layout.height);

    for (size_t group = 0; group < headers.size(); ++group)
        headers[group].setBounds (layout.headers[group]);

    for (size_t action = 0; action < rows.size(); ++action)
    {
        const auto& r = layout.rows[action];
        rows[action].name.setBounds (r.name);
        rows[action].mapping.setBounds (r.mapping);
        rows[action].learn.setBounds (r.learn);
        rows[action].clear.setBounds (r.clear);
    }
}
