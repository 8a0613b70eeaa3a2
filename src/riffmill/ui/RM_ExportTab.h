#pragma once

#include "riffmill/ui/HintTextEditor.h"
#include "riffmill/model/Song.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The "2 - Lyrics & ChordPro" tab of the lyric prompt window: pasted lyrics with [Section] markers go into the
    song's sections, and a ChordPro chord sheet built from the sections is saved as a ".cho" file or copied.
    Message thread only; the file chooser answers asynchronously on the message thread. */
class RM_ExportTab : public juce::Component
{
public:
    RM_ExportTab();
    ~RM_ExportTab() override;

    /** The song the tab reads; while unset, Load, Apply and Generate do nothing. */
    std::function<riffmill::Song()> getSong;

    /** The song title for the sheet and the suggested file name. */
    std::function<juce::String()> getTitle;

    /** Hands one section's new lyrics (by index in the song) to the owner. */
    std::function<void (int sectionIndex, const juce::String& lyrics)> applySectionLyrics;

    /** Asks whether an existing file may be replaced (a picked name without extension that got ".cho" and so was
        not covered by the chooser's own warning); answers true to replace. Starts as a Yes/No box. */
    std::function<void (const juce::File& existing, std::function<void (bool replace)>)> askToReplaceFile;

    /** Fills the lyrics box with every section's marker and lyrics. */
    void loadLyricsFromSong();

    /** Matches the pasted [Section] blocks to the song's sections and hands their lyrics over. */
    void applyLyrics();

    /** Builds the ChordPro sheet from the song's sections and shows it. */
    void generateChordPro();

    /** Offers a "Save ChordPro sheet" chooser for the last generated sheet. */
    void download();

    /** Saves the last generated sheet to a picked file (as the chooser's answer does): remembers its folder, adds
        ".cho" to a name without extension (asking before that replaces an existing file) and writes the sheet. */
    void saveChordProTo (const juce::File& picked);

    /** Puts the last generated sheet on the clipboard. */
    void copyChordPro();

    /** The last generated sheet (LF line breaks); empty until one was generated. */
    const juce::String& getChordProText() const noexcept { return chordProText; }

    juce::TextEditor& getLyricsBox() noexcept { return lyricsBox; }
    juce::TextEditor& getSheetBox() noexcept { return sheetBox; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    juce::TextButton& getApplyButton() noexcept { return applyButton; }
    juce::TextButton& getGenerateButton() noexcept { return generateButton; }
    juce::TextButton& getDownloadButton() noexcept { return downloadButton; }
    juce::TextButton& getCopyButton() noexcept { return copyButton; }
    juce::Label& getStatusLine() noexcept { return status; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void writeSheet (const juce::File& target);
    void setOutputButtonsEnabled (bool enabled);

    juce::String chordProText;
    std::unique_ptr<juce::FileChooser> chooser;

    juce::Label instructions;
    HintTextEditor lyricsBox;
    juce::TextButton loadButton{"Load from song"};
    juce::TextButton applyButton{"Apply to sections"};
    juce::TextButton generateButton{"Generate ChordPro"};
    juce::TextButton downloadButton{"Download .cho"};
    juce::TextButton copyButton{"Copy .cho"};
    juce::TextEditor sheetBox;
    juce::Label status;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RM_ExportTab)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RM_ExportTab)
};
