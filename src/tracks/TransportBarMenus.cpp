/*
 * Builds the bar's pop-up menus, acts on the picked item, and runs the custom time-signature
 * dialog. A show function hands a freshly built menu to showAt, which returns at once; when the
 * menu closes, the chosen id goes to the matching result function, so the ids in each pair must
 * agree, with 0 meaning dismissed. Ticks and enabled states are read while the menu is built, from
 * the settings, the edit, the slots and the bar's own buttons. Where a pick changes state held
 * here and also has a slot, the state changes before the slot is called.
 */
#include "tracks/TransportBar.h"

#include "app/FocusDialogField.h"
#include "app/NotAvailable.h"
#include "app/Settings.h"
#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/playback/AutomationRecordManager.h"
#include "engine/playback/TransportControl.h"
#include "platform/CallSlot.h"

namespace
{
constexpr float lowestClick = 0.2f, highestClick = 1.0f;
// Click volume ids are the percentage plus 100, so 20% to 100% become 120 to 200, clear of the
// count-in ids 1 to 3 and of the click track id.
constexpr int firstClickVolumeId = 120, lastClickVolumeId = 200, addClickTrackId = 10;

/** Shows a menu at a control and hands its result to the bar while the bar still exists. */
void showAt (juce::PopupMenu menu, juce::Component& target, TransportBar& bar,
             std::function<void (TransportBar&, int)> onResult)
{
    // The menu is asynchronous, so the bar can be deleted while it is open; a plain reference in
    // the lambda would then dangle.
    juce::Component::SafePointer<TransportBar> safeBar (&bar);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [safeBar, onResult = std::move (onResult)] (int result)
                        {
                            if (safeBar != nullptr)
                                onResult (*safeBar, result);
                        });
}
} // namespace

//======================================================================================================================
juce::PopupMenu TransportBar::makeOverflowMenu() const
{
    juce::PopupMenu menu;

    for (size_t i = 0; i < overflow.size(); ++i)
    {
        // A disabled tool keeps its place in the menu, so that id minus one stays the index into
        // the overflow list. Ids start at 1 because JUCE reports a dismissed menu as 0.
        const auto offered = overflow[i].control->isEnabled();
        menu.addItem ((int)i + 1, zell::offeredItemText (overflow[i].label, offered), offered,
                      overflow[i].control->getToggleState());
    }

    return menu;
}

void TransportBar::showOverflowMenu()
{
    if (overflow.empty())
        return;

    showAt (makeOverflowMenu(), overflowButton, *this, [] (TransportBar& bar, int r) { bar.overflowMenuResult (r); });
}

void TransportBar::overflowMenuResult (int result)
{
    // The list of this moment: a layout since the menu opened may have changed it.
    if (result >= 1 && result <= (int)overflow.size() && overflow[(size_t)result - 1].control->isEnabled())
        overflow[(size_t)result - 1].control->triggerClick();
}

//======================================================================================================================
juce::PopupMenu TransportBar::makeCountInMenu() const
{
    // Stored as a double and cut to whole bars, one bar when nothing is stored. A value other than
    // 0, 1 or 2 leaves the three items unticked.
    const auto bars = (int)zell::settings::getDouble ("countInBars", 1.0);
    juce::PopupMenu menu;
    menu.addSectionHeader ("Count-in before recording");
    // The count-in is stored here; the slot puts it onto the engine.
    const auto countIn = (bool)onCountInChanged;
    menu.addItem (1, zell::offeredItemText ("None", countIn), countIn, bars == 0);
    menu.addItem (2, zell::offeredItemText ("1 bar", countIn), countIn, bars == 1);
    menu.addItem (3, zell::offeredItemText ("2 bars", countIn), countIn, bars == 2);

    menu.addSeparator();
    menu.addSectionHeader ("Click volume");
    // Clamped to the range the menu offers, so a gain below 0.2 ticks 20%. With no edit, 60% is
    // ticked.
    const auto volume =
        edit != nullptr ? juce::jlimit (lowestClick, highestClick, edit->getTransport().getClickGain()) : 0.6f;

    // The steps lie 0.2 apart and the tolerance is 0.06, so at most one item is ticked: a gain of
    // 0.75 ticks 80%, while 0.7 is too far from both neighbours and ticks none.
    for (int percent = 20; percent <= 100; percent += 20)
        menu.addItem (percent + 100, juce::String (percent) + "%", true, std::abs (volume - percent / 100.0f) < 0.06f);

    menu.addSeparator();
    menu.addItem (addClickTrackId,
                  zell::offeredItemText ("Add a click track (woodblock on every beat)", (bool)onAddClickTrack),
                  (bool)onAddClickTrack, false);
    return menu;
}

void TransportBar::showCountInMenu()
{
    showAt (makeCountInMenu(), metronomeButton, *this, [] (TransportBar& bar, int r) { bar.countInMenuResult (r); });
}

// The branches go from special ids to the general case: whatever is left at the end is stored as a
// count-in. A new item in this menu therefore needs its own branch before that point.
void TransportBar::countInMenuResult (int result)
{
    if (result <= 0)
        return;

    if (result >= firstClickVolumeId && result <= lastClickVolumeId)
    {
        // Reverses the id made in makeCountInMenu: 160 gives 60, then a gain of 0.6. The level
        // goes to both the edit's transport and the engine; without an edit the pick changes
        // nothing.
        const auto level = (float)(result - 100) / 100.0f;

        if (edit != nullptr)
        {
            edit->getTransport().setClickGain (juce::jlimit (lowestClick, highestClick, level));
            engine.setLastClickLevel (level);
        }

        return;
    }

    if (result == addClickTrackId)
    {
        zell::callSlot (onAddClickTrack);

        return;
    }

    // Ids 1, 2 and 3 stand for 0, 1 and 2 bars. Storing comes first, so a handler that reads the
    // setting finds the new value.
    zell::settings::setDouble ("countInBars", result - 1);

    zell::callSlot (onCountInChanged, result - 1);
}

//======================================================================================================================
juce::PopupMenu TransportBar::makeGridMenu() const
{
    // The grid is counted in quarter notes, so 0.5 ticks the 1/8 item. A size that isn't listed,
    // such as 0.125, ticks nothing.
    const auto beats = zell::askSlot (getGridBeats, 1.0);
    const auto offered = (bool)onGridChanged;
    juce::PopupMenu menu;
    menu.addItem (1, zell::offeredItemText ("1/4 note", offered), offered, std::abs (beats - 1.0) < 0.001);
    menu.addItem (2, zell::offeredItemText ("1/8 note", offered), offered, std::abs (beats - 0.5) < 0.001);
    menu.addItem (3, zell::offeredItemText ("1/16 note", offered), offered, std::abs (beats - 0.25) < 0.001);
    return menu;
}

void TransportBar::showGridMenu()
{
    showAt (makeGridMenu(), snapButton, *this, [] (TransportBar& bar, int r) { bar.gridMenuResult (r); });
}

void TransportBar::gridMenuResult (int result)
{
    // The bar keeps no grid size of its own; the next menu asks getGridBeats again. Any id above 2
    // means 0.25, so a fourth item would need its own case here.
    if (result >= 1)
        zell::callSlot (onGridChanged, result == 1 ? 1.0 : result == 2 ? 0.5 : 0.25);
}

//======================================================================================================================
juce::PopupMenu TransportBar::makeAutomationMenu() const
{
    // The button's text is the state itself: the exact word "Pan" is also written in
    // automationMenuResult and compared in updateAutomationTooltip, so the three must change
    // together.
    const auto showsPan = volButton.getButtonText() == "Pan";
    const auto editing = (bool)onAutomationEditChanged, lanes = (bool)onAutomationLanesShowPan;
    // Draw is offered while its hidden toggle is: the main window disables it until the timeline paints with it.
    const auto drawing = onAutomationDrawChanged && drawButton.isEnabled();
    juce::PopupMenu menu;
    menu.addItem (
        1,
        zell::offeredItemText ("Edit automation (click a lane to add points, drag to move, right-click to delete)",
                               editing),
        editing, automationButton.getToggleState());
    menu.addItem (2, zell::offeredItemText ("Draw freehand (drag in a lane to paint a curve)", drawing), drawing,
                  drawButton.getToggleState());
    menu.addSeparator();
    menu.addSectionHeader ("Lanes show");
    menu.addItem (3, zell::offeredItemText ("Volume", lanes), lanes, !showsPan);
    menu.addItem (4, zell::offeredItemText ("Pan", lanes), lanes, showsPan);
    menu.addSeparator();
    // Always enabled, unlike the items above, because it needs no slot: automationMenuResult sets
    // it on the edit directly.
    menu.addItem (5, "Read automation (Off = faders are free to mix; curves are kept)", true,
                  readButton.getToggleState());
    return menu;
}

void TransportBar::showAutomationMenu()
{
    // When the automation button is hidden, the menu opens at the overflow button instead. The
    // cast gives both arms of the conditional one common type.
    showAt (makeAutomationMenu(), automationButton.isVisible() ? (juce::Component&)automationButton : overflowButton,
            *this, [] (TransportBar& bar, int r) { bar.automationMenuResult (r); });
}

void TransportBar::automationMenuResult (int result)
{
    const auto flip = [] (juce::Button& b)
    {
        // Changed without notification, so the button's own click handling doesn't run as well;
        // the caller passes the returned new state to the slot or the edit once.
        b.setToggleState (!b.getToggleState(), juce::dontSendNotification);
        return b.getToggleState();
    };

    if (result == 1)
    {
        const auto on = flip (automationButton);

        zell::callSlot (onAutomationEditChanged, on);
    }
    else if (result == 2)
    {
        const auto on = flip (drawButton);

        zell::callSlot (onAutomationDrawChanged, on);
    }
    else if (result == 3 || result == 4)
    {
        // The text is set outright, not flipped, so picking the lane type already shown leaves it
        // as it is, though the slot is still called.
        volButton.setButtonText (result == 4 ? "Pan" : "Vol");

        zell::callSlot (onAutomationLanesShowPan, result == 4);
    }
    else if (result == 5)
    {
        const auto on = flip (readButton);

        // Without an edit only the toggle changes.
        if (edit != nullptr)
            edit->getAutomationRecordManager().setReadingAutomation (on);
    }

    // The changes above send no notification, so the tooltip has to be rebuilt here. This also
    // runs after a dismissed menu, where it produces the same text.
    updateAutomationTooltip();
}

void TransportBar::updateAutomationTooltip()
{
    zell::setOwnTooltip (automationButton, juce::String ("Automation (click for the menu): editing ") +
                                 (automationButton.getToggleState() ? "ON" : "off") + ", Draw " +
                                 (drawButton.getToggleState() ? "ON" : "off") + ", lanes show " +
                                 (volButton.getButtonText() == "Pan" ? "Pan" : "Volume") + ", Read " +
                                 (readButton.getToggleState() ? "ON" : "OFF - automation is ignored"));
}

//======================================================================================================================
void TransportBar::switchUnits()
{
    gridShowBeats = !gridShowBeats;
    const juce::String text (gridShowBeats ? "Bars" : "Time");

    if (unitsButton.getButtonText() != text)
        unitsButton.setButtonText (text); // repaints itself

    zell::settings::setBool ("gridShowBeats", gridShowBeats);
    // Shows the new units at once instead of at the next timer tick.
    updateCounter();
}

void TransportBar::promptCustomSig()
{
    transportbar::Meter current;

    // The dialog starts from the meter at index 0, the one setTimeSignature changes, and not from
    // the meter at the playhead. With no edit or no meters, the fields show the default Meter.
    if (edit != nullptr && edit->tempoSequence.getNumTimeSigs() > 0)
    {
        const auto* first = edit->tempoSequence.getTimeSig (0);
        current = {first->getNumerator(), first->getDenominator()};
    }

    // Held by a raw pointer because the modal state takes over ownership: the last argument of
    // enterModalState has the window deleted after it closes.
    auto* window = new juce::AlertWindow ("Custom time signature", "Enter the beats per bar and the note value.",
                                          juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("num", juce::String (current.numerator), "Beats (1-32)");
    window->addTextEditor ("den", juce::String (current.denominator), "Note value (1,2,4,8,16)");
    window->addButton ("Set", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<TransportBar> safeBar (this);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeBar, window] (int result)
                                 {
                                     // Only the bar needs this check; the window still exists
                                     // while its callback runs, so its fields can be read below.
                                     if (safeBar == nullptr)
                                         return;

                                     // The numbers go on unchecked, since setTimeSignature tests
                                     // the ranges itself and leaves the box on the song's meter
                                     // either way. Typing 7 and 8 sets 7/8; 7 and 5 is refused.
                                     if (result == 1)
                                         safeBar->setTimeSignature (
                                             transportbar::leadingInteger (window->getTextEditorContents ("num")),
                                             transportbar::leadingInteger (window->getTextEditorContents ("den")));
                                     else
                                         safeBar->refreshTimeSigCombo();
                                 }),
                             true); // deleted once its callback has run
    // Comes after enterModalState, which makes the window visible, because JUCE gives keyboard
    // focus only to a component that is showing.
    zell_focusDialogField (*window, "num");
}
