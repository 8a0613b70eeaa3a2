#pragma once

#include "riffmill/model/SketchFiles.h"
#include "riffmill/model/SketchPanelLink.h"

#include <functional>
#include <optional>

namespace riffmill
{
/** The Riffmill panel's sketch commands: saving the shown song to its sketch file or the scratch file, opening,
    starting, naming, renaming and deleting sketches, bringing back the sketch of the previous run, and the title
    line that names the sketch. The panel owns one and calls it for its menu entries and for its own saves.

    Questions go through a Questions object (SketchDialogs for the real windows) and are answered asynchronously;
    an answer that arrives after the session is gone does nothing. Message thread only.
*/
class SketchSession
{
public:
    /** How the session asks the user. */
    class Questions
    {
    public:
        virtual ~Questions() = default;

        /** The name dialog: on OK, onName gets the field's text as typed; Cancel calls nothing. */
        virtual void askForName (const juce::String& title, const juce::String& initialText,
                                 std::function<void (const juce::String&)> onName) = 0;

        /** The "Unsaved sketch" question: 1 Save..., 2 Discard, 0 Cancel. */
        virtual void askKeepScratch (const juce::String& message, std::function<void (int)> onAnswer) = 0;

        /** The "Overwrite song" question for a name another sketch has; true for Yes. */
        virtual void askOverwrite (const juce::String& name, std::function<void (bool)> onAnswer) = 0;

        /** The "Delete sketch" question; true for Yes. */
        virtual void askDelete (const juce::String& name, std::function<void (bool)> onAnswer) = 0;
    };

    SketchSession (PanelState& state, PanelHooks& hooks, Questions& questions);
    ~SketchSession();

    /** Writes the shown song (with its sections as the rows hold them) and the lyric fields to the named sketch's
        file, or to the scratch file, and then remembers it under "rmLastSketch". A named sketch without sections is
        not written over a stored one that has sections. Returns false when the write failed. */
    bool saveSketch();

    /** Reads a sketch file into the state (song, lyric fields; the key counts as known). False, leaving the state as
        it was, when the file is missing, broken or holds no section. Rows and name are the caller's. */
    bool loadSketchFile (const juce::File& file);

    /** Shows the sketch a project kept (its JSON text with the lyric fields and "sketchName"): false, changing
        nothing, when the text is no song or has no sections. Otherwise the band stops, the shown sketch is written
        first, and the project's song is shown named when its name is one of the library's, else as the scratch
        sketch; whether the scratch sketch holds work stays as it was. */
    bool loadSketchJson (const juce::String& json);

    /** A project that keeps no song: the keep-or-discard question when the scratch sketch holds work, then a new
        sketch. */
    void startFreshForProject();

    /** Whether the unnamed scratch sketch holds work not yet written: an edit marked it, or its song is not the
        one last written or read. */
    bool scratchTouched() const;

    /** Puts the default song in place: one "Verse" of C, G, Am, F, natural player, no lyric fields. */
    void resetToDefaultSong();

    /** Sets the panel's title line (titleLine()) and refreshes the scratch hint. */
    void updateWindowTitle();

    /** "Riffmill  -  " and the sketch name or "(unsaved sketch)", with the capo note when the capo is on. */
    juce::String titleLine() const;

    /** The sharp name of the song's key root moved up by semitones (clamped to 0..11; an unknown key counts as C). */
    juce::String transposedKeyName (int semitones) const;

    /** Saves, then starts a fresh unnamed sketch with the default song. */
    void startNewSketch();

    /** Stores the sketch under a typed name; asks before it overwrites another sketch. afterStored runs once the
        sketch is stored under the name (not when the user says No or the write fails). */
    void saveSketchAs (const juce::String& typed, std::function<void()> afterStored = {});

    /** Makes a name the shown sketch's name and saves under it; the previous name's file stays (a copy). */
    void adoptSketchName (const juce::String& name, std::function<void()> afterStored = {});

    /** The name dialog; calls onName with the trimmed text when OK was chosen and the text is not empty. */
    void promptForName (const juce::String& title, const juce::String& initialText,
                        std::function<void (const juce::String&)> onName);

    /** Runs the continuation at once when the sketch is named or the scratch sketch holds no work; otherwise offers
        to save it first (Save... / Discard / Cancel). */
    void maybeKeepScratchThen (std::function<void()> continuation, const juce::String& message);

    /** Asks, then deletes the shown named sketch and shows the first remaining one (or a fresh scratch sketch). */
    void confirmDeleteSketch();

    /** The last step of the panel's construction: shows the sketch saved last, else the scratch sketch, else the
        default song; an older single-sketch file is adopted as the scratch file first. */
    void restoreLastSketch();

    //==============================================================================
    /** "New Sketch". */
    void cmdNewSketch();
    /** An entry of the "Open" list. */
    void cmdOpenSketch (const juce::String& name);
    /** "Save sketch": the name dialog while unnamed, else save with the saved notice. */
    void cmdSaveSketch();
    /** "Save sketch as...". */
    void cmdSaveSketchAs();
    /** "Rename...". */
    void cmdRenameSketch();
    /** Renames the shown sketch to a typed name (what the rename dialog's OK does). */
    void renameSketch (const juce::String& typed);
    /** "Open Songs Folder...". */
    void cmdOpenSongsFolder();

    /** The notice after a sketch was saved under a name. */
    static juce::String savedNoticeText (const juce::String& name);
    /** The notice after a save failed. */
    static juce::String saveFailedText (const juce::String& name);
    /** The notice when a named sketch without sections was left unwritten over its stored sections. */
    static juce::String saveSkippedText (const juce::String& name);
    /** The text of the "Overwrite song" question. */
    static juce::String overwriteMessage (const juce::String& name);
    /** The text of the "Delete sketch" question. */
    static juce::String deleteMessage (const juce::String& name);

    /** Shows a folder in the file manager; starts as juce::File::revealToUser. */
    std::function<void (const juce::File&)> revealFolder;

    /** Whether the library's file system treats names that differ only in case as the same file; probed on first
        use, or set here. */
    bool namesFoldCase();
    void setNamesFoldCase (bool folds) { foldsCase = folds; }

    static constexpr const char* keepSketchMessage =
        "Keep this sketch? Save it to your library before continuing, or discard it.";
    static constexpr const char* freshForProjectMessage =
        "This project has no Riffmill song yet, so Riffmill starts a new one. The sketch showing now isn't saved. "
        "Save it to your library first, or discard it?";
    static constexpr const char* songStarterMessage =
        "Building a song with the Song starter replaces the sketch showing now, which isn't saved. Save it to your "
        "library first, or discard it? (Undo also brings it back.)";

private:
    void openSketch (const juce::String& name);
    void deleteSketch (const juce::String& name);
    void showSavedNotice (bool saved, const juce::String& name);
    bool sameName (const juce::String& a, const juce::String& b);
    std::optional<juce::String> storedNameLike (const juce::String& name, const juce::String& except);

    PanelState& state;
    PanelHooks& hooks;
    Questions& questions;
    std::optional<bool> foldsCase;

    /** The song as last written or read, as songToVar JSON text. */
    juce::String storedSongJson;
    /** The last saveSketch left a stored sketch alone instead of writing a song without sections over it. */
    bool lastSaveSkipped = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SketchSession)
    JUCE_DECLARE_NON_COPYABLE (SketchSession)
};
} // namespace riffmill
