// The panel's whole-song commands: section copy, move, duplicate and delete, and blank bars.

#include "TimelinePanel.h"

#include "app/FocusDialogField.h"
#include "app/Toast.h"
#include "engine/model/Edit.h"
#include "engine/model/MarkerManager.h"
#include "engine/playback/TransportControl.h"
#include "timeline/SectionDialogRules.h"

namespace
{
constexpr int toastHoldMs = 2200;
// The only characters the number fields accept, so neither a minus sign nor a decimal point can be
// typed.
const juce::String digits{"0123456789"};

/** Which edit a dialog was opened on: its answer is carried out only while the panel still shows that edit, so bar
    numbers read from one song never edit another opened meanwhile. */
struct BoundEdit
{
    engine::Edit* edit = nullptr;
    engine::EditItemID id;

    // A null edit gets a default ID; such a binding never counts as still bound, because
    // isStillBoundTo first asks for a non-null pointer.
    static BoundEdit of (engine::Edit* e) { return {e, e != nullptr ? e->editItemID : engine::EditItemID()}; }

    bool isStillBoundTo (const TimelinePanel& panel) const
    {
        // The order of the tests matters: edit is a plain pointer whose object may be gone by the
        // time the dialog is answered, so it is dereferenced only once it has proved equal to the
        // edit the panel holds now. The ID then tells apart a different edit that happens to sit
        // at the same address.
        return edit != nullptr && panel.getEdit() == edit && edit->editItemID == id;
    }
};

// Returns the markers in time order; the stable sort leaves markers at the same time in the order
// the marker manager gave them.
std::vector<zell::section::MarkerPlace> markerPlaces (engine::Edit& edit)
{
    std::vector<zell::section::MarkerPlace> places;

    for (auto* marker : edit.getMarkerManager().getMarkers())
        places.push_back ({marker->getStart(), marker->getName()});

    std::stable_sort (places.begin(), places.end(), [] (auto& a, auto& b) { return a.time < b.time; });
    return places;
}

// Adds a text field that takes at most four typed digits, so 9999 is the highest bar or count a
// user can type.
void addDigitsField (juce::AlertWindow& window, const juce::String& name, const juce::String& text,
                     const juce::String& label)
{
    window.addTextEditor (name, text, label);

    if (auto* field = window.getTextEditor (name))
        field->setInputRestrictions (4, digits);
}
} // namespace

// Shows the message on the shared toast host, or on the panel itself when there is no host
// component.
void TimelinePanel::showSectionToast (const juce::String& text)
{
    if (auto* host = zell::Toast::host().getComponent())
        zell::Toast::show (*host, text, toastHoldMs);
    else
        zell::Toast::show (*this, text, toastHoldMs);
}

// Finds the section at the given time, then either edits at once (duplicate, delete) or opens a
// dialog that edits when it is confirmed (copy, move). A negative time stands for the transport
// position, which findSectionAt fills in.
void TimelinePanel::runSectionCommand (SectionAction action, double seconds)
{
    if (edit == nullptr)
        return;

    // Bars count from 1 and end is exclusive throughout: bars 5 to 8 are first = 5, end = 9.
    int first = 0, end = 0;
    juce::String name;

    if (!findSectionAt (seconds, first, end, name))
    {
        showSectionToast (zell::section::markBarsFirstMessage);
        return;
    }

    switch (action)
    {
        // Duplicating is a copy whose destination is the section's own end: bars 5 to 8 are copied
        // to bar 9.
        case SectionAction::duplicateAfter:
            applySectionAction (SectionAction::copyToPlace, first, end, end, name);
            break;
        case SectionAction::deleteAndCloseGap:
            applySectionAction (SectionAction::deleteAndCloseGap, first, end, 0, name);
            break;
        case SectionAction::copyToPlace:
        case SectionAction::moveToPlace:
            showSectionDialog (action, first, end, name);
            break;
    }
}

// Returns false without an edit or when no section is found; firstBar and endBar are then left
// untouched, but name has been cleared if there was an edit.
bool TimelinePanel::findSectionAt (double seconds, int& firstBar, int& endBar, juce::String& name)
{
    if (edit == nullptr)
        return false;

    name = {};

    if (seconds < 0.0)
        seconds = edit->getTransport().getPosition();

    const auto found = zell::section::findSection (edit->tempoSequence, selectedRange(), markerPlaces (*edit), seconds,
                                                   getSongEndBar());

    if (!found.has_value())
        return false;

    firstBar = found->firstBar;
    endBar = found->endBar;
    name = found->name;
    return true;
}

// The song's end is taken from the longest clip track. The marker track is left out, so a marker
// placed beyond the music does not lengthen the song. Without an edit the answer is bar 1.
int TimelinePanel::getSongEndBar() const
{
    if (edit == nullptr)
        return 1;

    double end = 0.0;

    for (auto* track : edit->getClipTracks())
        if (dynamic_cast<engine::MarkerTrack*> (track) == nullptr)
            end = std::max (end, track->getLength());

    return zell::section::songEndBar (edit->tempoSequence, end);
}

void TimelinePanel::showSectionDialog (SectionAction action, int first, int end, const juce::String& name)
{
    if (edit == nullptr)
        return;

    const bool moving = action == SectionAction::moveToPlace;
    const auto choices = zell::section::destinationChoices (moving, first, end, markerPlaces (*edit),
                                                            edit->tempoSequence, getSongEndBar());
    // bars and labels run in parallel, except that labels gets one more entry at the end for a
    // typed bar. With three suggested places, indexes 0 to 2 have a bar and index 3 has none.
    std::vector<int> bars;
    juce::StringArray labels;

    for (const auto& choice : choices)
    {
        bars.push_back (choice.bar);
        labels.add (choice.label);
    }

    labels.add (zell::section::typedBarChoice);

    auto* window = new juce::AlertWindow (moving ? "Move a section" : "Copy a section",
                                          zell::section::sectionDialogMessage (moving, name, first, end),
                                          juce::MessageBoxIconType::NoIcon);
    addDigitsField (*window, "first", juce::String (first), "First bar:");
    // The dialog shows the last bar inclusively, so end = 9 appears as 8; the callback adds the 1
    // back.
    addDigitsField (*window, "last", juce::String (end - 1), "Last bar:");
    window->addComboBox ("where", labels, moving ? "Move it:" : "Put the copy:");
    // With no suggested place the field starts at the bar right after the section.
    addDigitsField (*window, "dest", juce::String (bars.empty() ? end : bars.front()), "At bar:");

    auto* where = window->getComboBoxComponent ("where");
    auto* dest = window->getTextEditor ("dest");
    where->setSelectedItemIndex (0, juce::dontSendNotification);

    juce::Component::SafePointer<juce::TextEditor> safeDest (dest);
    juce::Component::SafePointer<juce::ComboBox> safeWhere (where);

    // The box announces its first selection late, after the window is made; only a real change of entry may
    // write "dest", or that late notice would overwrite what was typed meanwhile.
    auto shownIndex = std::make_shared<int> (0);

    where->onChange = [safeWhere, safeDest, bars, shownIndex]
    {
        if (safeWhere == nullptr || safeDest == nullptr || safeWhere->getSelectedItemIndex() == *shownIndex)
            return;

        *shownIndex = safeWhere->getSelectedItemIndex();

        // Picking a suggested place writes its bar without notification, so dest's own
        // onTextChange does not answer back. The entry without a bar leaves the number alone and
        // moves the keyboard to the field.
        if (const auto bar = zell::section::barForChoice (bars, *shownIndex))
            safeDest->setText (juce::String (*bar), juce::dontSendNotification);
        else
            safeDest->grabKeyboardFocus();
    };

    // The opposite direction: a typed bar may change which list entry is shown, so the list and
    // the number agree.
    dest->onTextChange = [safeWhere, safeDest, bars, shownIndex]
    {
        if (safeWhere == nullptr || safeDest == nullptr)
            return;

        const auto typed = zell::section::fieldNumber (safeDest->getText());

        if (const auto index = zell::section::choiceForTypedBar (bars, safeWhere->getSelectedItemIndex(), typed))
        {
            *shownIndex = *index;
            // shownIndex is set beforehand and the change is silent, because an onChange for this
            // entry would otherwise rewrite the text while the user is typing.
            safeWhere->setSelectedItemIndex (*index, juce::dontSendNotification);
        }
    };

    window->addButton (moving ? "Move" : "Copy", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    zell_focusDialogField (*window, "dest");

    juce::Component::SafePointer<TimelinePanel> safeThis (this);
    const auto bound = BoundEdit::of (edit);

    window->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [safeThis, window, bound, action, first, end, name, moving] (int result)
            {
                // enterModalState was told not to delete the window, so this owner does it on
                // every way out, after the fields have been read.
                std::unique_ptr<juce::AlertWindow> owned (window);

                // Cancel and Escape give 0. The panel may have been deleted while the dialog was
                // open, so safeThis is tested before it is dereferenced.
                if (result != 1 || safeThis == nullptr || !bound.isStillBoundTo (*safeThis))
                    return;

                const auto f = zell::section::fieldNumber (window->getTextEditorContents ("first"));
                const auto l = zell::section::fieldNumber (window->getTextEditorContents ("last"));
                const auto d = zell::section::fieldNumber (window->getTextEditorContents ("dest"));

                if (const auto refusal = zell::section::checkSectionInput (moving, f, l, d))
                {
                    safeThis->showSectionToast (*refusal);
                    return;
                }

                // A range the user changed is no longer the marker's section.
                const auto keptName = f == first && l + 1 == end ? name : juce::String();
                safeThis->applySectionAction (action, f, l + 1, d, keptName);
            }),
        false);
}

// Carries out the copy, move or delete for both the direct commands and the dialog. It needs first
// to be at least 1 and the range to hold at least one bar; otherwise it does nothing.
void TimelinePanel::applySectionAction (SectionAction action, int first, int end, int dest, const juce::String& name)
{
    if (edit == nullptr || !(0 < first && first < end))
        return;

    const auto result = zell::section::runSectionAction (*edit, action, first, end, dest);

    if (!result.ok)
    {
        showSectionToast (zell::section::nothingToDoMessage);
        return;
    }

    // The clip selection and time region were made on the arrangement before the edit, so they are
    // dropped.
    selection.clearClips();
    timeRegionExists = false;
    auto& tempo = edit->tempoSequence;
    // Reported bars count from 1 but BarsAndBeats from 0: bar 5 becomes 4 bars and 0 beats. A
    // reported bar below 1 puts the transport at the start of the song.
    edit->getTransport().setPosition (tempo.toTime (engine::BarsAndBeats{std::max (result.reportBar, 1) - 1, 0.0}));
    triggerAsyncUpdate();
    repaint();

    showSectionToast (zell::section::sectionDoneMessage (action, zell::describeBarRange (name, first, end), end - first,
                                                         result.reportBar));
}

// Asks where and how many blank bars to insert. The suggestions draw on the selected range, the
// given time (the transport position if negative) and the count last inserted.
void TimelinePanel::showInsertBarsDialog (double seconds)
{
    if (edit == nullptr)
        return;

    if (seconds < 0.0)
        seconds = edit->getTransport().getPosition();

    const auto defaults =
        zell::section::insertBarsDefaults (edit->tempoSequence, selectedRange(), seconds, barsLastInserted);

    auto* window = new juce::AlertWindow ("Insert bars", zell::section::insertBarsMessage,
                                          juce::MessageBoxIconType::NoIcon);
    addDigitsField (*window, "bar", juce::String (defaults.bar), "At bar:");
    addDigitsField (*window, "count", juce::String (defaults.count), "Number of bars:");
    window->addComboBox ("scope", zell::section::insertScopeItems (selectedTracks.size()), "Tracks:");
    window->getComboBoxComponent ("scope")->setSelectedItemIndex (0, juce::dontSendNotification);
    window->addButton ("Insert", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    zell_focusDialogField (*window, "bar");

    juce::Component::SafePointer<TimelinePanel> safeThis (this);
    const auto bound = BoundEdit::of (edit);

    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeThis, window, bound] (int result)
                                 {
                                     // The window is owned here for the same reason as in the
                                     // section dialog.
                                     std::unique_ptr<juce::AlertWindow> owned (window);

                                     if (result != 1 || safeThis == nullptr || !bound.isStillBoundTo (*safeThis))
                                         return;

                                     const auto bar = zell::section::fieldNumber (window->getTextEditorContents ("bar"));
                                     const auto count =
                                         zell::section::fieldNumber (window->getTextEditorContents ("count"));
                                     auto* scope = window->getComboBoxComponent ("scope");
                                     // Entry 0, the preselected one, means all tracks; entry 1
                                     // limits the insertion to the selected ones.
                                     const bool selectedOnly = scope != nullptr && scope->getSelectedItemIndex() == 1;

                                     if (const auto refusal = zell::section::checkInsertBarsInput (bar, count))
                                     {
                                         safeThis->showSectionToast (*refusal);
                                         return;
                                     }

                                     safeThis->insertBlankBars (bar, count, selectedOnly);
                                 }),
                             false);
}

void TimelinePanel::insertBlankBars (int bar, int count, bool selectedTracksOnly)
{
    if (edit == nullptr || bar <= 0 || count <= 0)
        return;

    // Asking for selected tracks while none is selected falls back to all tracks, which insertBars
    // is given as an empty list.
    const bool allTracks = !(selectedTracksOnly && !selectedTracks.isEmpty());
    const auto tracks = allTracks ? juce::Array<engine::Track*>()
                                  : zell::section::insertTracksFor (*edit, selectedTracks);

    engine::Edit::ScopedTransactionHold hold (*edit);
    // A new transaction keeps the insertion from joining the undo step before it.
    edit->getUndoManager().beginNewTransaction ("Insert bars");

    if (!zell::section::insertBars (*edit, bar, count, tracks))
        return;

    selection.clearClips();
    timeRegionExists = false;
    // Remembered only after a successful insertion, as a suggestion for the next dialog.
    barsLastInserted = count;
    triggerAsyncUpdate();
    repaint();
    showSectionToast (zell::section::insertDoneMessage (bar, count, !allTracks));
}
