/*
 * Lets the user save the present sound as a named style and delete a saved one. wireStyleDialogs
 * fills two prompts, each opening a modal window whose answer arrives later in a callback. That
 * callback passes a genre and variation to saveStyleAs, or a list position to deleteUserStyle.
 * Both change the style list in memory first, then write it out and refresh the menus, so the
 * menus show the new list even when the file could not be written.
 */
#include "riffmill/ui/RiffmillNativePanel.h"

#include "app/FocusDialogField.h"
#include "riffmill/patterns/LibraryFiles.h"
#include "riffmill/ui/StyleDialogRules.h"
#include "riffmill/ui/StyleSound.h"

namespace
{
constexpr auto styleFileName = "styles.json";

const juce::String saveStyleMessage =
    "This captures EVERYTHING about the sound playing now - each lane's pattern and instrument, the tempo, feel, "
    "and intro/ending - as a new style you can pick from the Genre / Variation menus.\n\n"
    "How to make your own: start from a style (e.g. 50s / Rock & Roll), then change instruments (the instrument "
    "buttons), swap patterns (the lane menus), or edit a pattern's notes (a lane menu's \"+ New / edit "
    "patterns...\"). When it sounds right, save it here.\n\n"
    "Type a GENRE (new, or an existing one to add to) and a VARIATION name - e.g. Genre \"50s\", Variation \"My "
    "Ballad\". Saving with the same Genre + Variation replaces it (that's how you rename: save under the new name, "
    "then delete the old via \"Delete a saved Style...\").";
} // namespace

void RiffmillNativePanel::wireStyleDialogs()
{
    promptForStyleName = [this]
    {
        auto* window =
            new juce::AlertWindow ("Save as Style", saveStyleMessage, juce::MessageBoxIconType::NoIcon, this);
        window->addTextEditor ("genre", state.song.genre, "Genre");
        window->addTextEditor ("variation", {}, "Variation");
        window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

        // The callback runs before the dismissed window is deleted, so its fields can still be read there.
        window->enterModalState (
            true,
            juce::ModalCallbackFunction::create (
                [window, safe = juce::Component::SafePointer<RiffmillNativePanel> (this)] (int answer)
                {
                    const auto genre = window->getTextEditorContents ("genre").trim();
                    const auto variation = window->getTextEditorContents ("variation").trim();

                    // A field holding only blanks is empty after trimming and counts like Cancel:
                    // the window closes and nothing is saved.
                    if (safe != nullptr && answer == 1 && genre.isNotEmpty() && variation.isNotEmpty())
                        safe->saveStyleAs (genre, variation);
                }),
            true);

        // Comes after enterModalState, which takes the keyboard focus itself. The genre is already
        // filled in from the song, so typing starts in the empty variation field.
        zell_focusDialogField (*window, "variation");
    };

    promptDeleteStyle = [this]
    {
        // Without a saved style there is nothing to choose from, so no window opens.
        if (!libraryState.user.styles.isEmpty())
            askWhichUserStyle ("Delete a Style", "Remove a saved style from your library.", "Delete",
                               [this] (int index) { deleteUserStyle (index); });
    };
}

void RiffmillNativePanel::askWhichUserStyle (const juce::String& title, const juce::String& message,
                                             const juce::String& answer, std::function<void (int index)> onAnswer)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, this);
    // The answer is passed on as a position in this box, so the entries have to stand in the same
    // order as the style list.
    window->addComboBox ("which", riffmill::userStyleEntries (libraryState.user.styles), "Style");
    window->addButton (answer, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // Does not wait for the answer: this function returns while the window is still open, which is
    // why onAnswer is moved into the callback.
    window->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [window, safe = juce::Component::SafePointer<RiffmillNativePanel> (this),
             onAnswer = std::move (onAnswer)] (int answered)
            {
                const auto* which = window->getComboBoxComponent ("which");

                // The panel is tested before onAnswer is called, so onAnswer itself may hold a
                // plain pointer to the panel, as the delete prompt's does.
                if (safe != nullptr && answered == 1 && which != nullptr)
                    onAnswer (which->getSelectedItemIndex());
            }),
        true);
}

void RiffmillNativePanel::saveStyleAs (const juce::String& genre, const juce::String& variation)
{
    // The intro style is passed separately because it is kept in songState and not in the song.
    // The style is captured before the song's genre and variation change below.
    riffmill::putUserStyle (libraryState.user.styles,
                            riffmill::styleOfSong (currentSong(), genre, variation, songState.introStyle));
    const auto written = saveUserStyles();

    // Set once the style is in the list, so the menus refreshed next are built with both the new
    // style and its genre in place.
    state.song.genre = genre;
    refreshGenres();
    // By position, not by name: a catalogue variation of the same name would otherwise play instead.
    state.song.variation = riffmill::lastPresetVariationIndex (genre);
    refreshVariations();
    applyStyleSound();
    refreshPlayingBand();

    // The new style is already selected and applied by now, so a failed write changes only this
    // text.
    statusLabel.setText (written.wasOk() ? "Saved style: " + genre + " / " + variation
                                         : riffmill::couldNotSaveText (styleFileName, written),
                         juce::dontSendNotification);
}

void RiffmillNativePanel::deleteUserStyle (int index)
{
    // Also turns away -1, which the box gives when nothing is selected.
    if (!juce::isPositiveAndBelow (index, libraryState.user.styles.size()))
        return;

    // The styles behind this one move down a place, so an index taken before the removal must not
    // be used again.
    libraryState.user.styles.remove (index);
    const auto written = saveUserStyles();
    refreshGenres();
    refreshVariations();

    // Only a failure is reported; after a successful delete the label keeps its text.
    if (written.failed())
        statusLabel.setText (riffmill::couldNotSaveText (styleFileName, written), juce::dontSendNotification);
}
