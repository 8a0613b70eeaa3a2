#pragma once

#include "app/HelpButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The editor of a song's four pattern blocks, the content of the "Pattern Blocks" window. It holds no block data:
    every value is read and written through its twenty hooks, which the Riffmill panel fills, each called with
    currentSlot first; an empty hook does nothing. Message thread only. */
class PatternBlocksPanel : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    PatternBlocksPanel();
    ~PatternBlocksPanel() override;

    // The hooks.
    std::function<bool (int)> hasMidi;
    std::function<juce::String (int)> getName;
    std::function<juce::String (int)> getRefNote;
    std::function<juce::String (int)> getRefQuality;
    std::function<int (int)> getPatch;
    std::function<int (int)> getLevel;
    std::function<int (int)> getLengthBars;
    std::function<juce::String (int)> getAtBarsText;
    std::function<bool (int)> isMuted;
    std::function<bool (int)> isKeepInKey;
    std::function<void (int, const juce::File&)> onImportFile;
    std::function<void (int)> onClearBlock;
    std::function<void (int, const juce::String&)> onSetRefNote;
    std::function<void (int, const juce::String&)> onSetRefQuality;
    std::function<void (int, int)> onSetPatch;
    std::function<void (int, int)> onSetLevel;
    std::function<void (int, int)> onSetLengthBars;
    std::function<void (int, const juce::String&)> onSetAtBars;
    std::function<void (int, bool)> onSetMuted;
    std::function<void (int, bool)> onSetKeepInKey;

    /** The block shown, 0..3. */
    int currentSlot = 0;

    /** Shows the current block in every control, without change notifications. */
    void refresh();

    /** Hands a changed play-at text on: only when its bars differ from the stored ones. Every render of the band
        calls it first, so bars typed but not yet entered are heard and sent. */
    void commitAtBars();

    /** Says under the play-at field what the typed bars mean. */
    void updateAtBarsDescription();

    /** The instrument menu: sixteen family sub-menus, program p with id p + 1, the block's program ticked. */
    juce::PopupMenu instrumentMenu() const;

    /** A positive menu id stores program id - 1 and refreshes; 0 (dismissed) does nothing. */
    void applyInstrumentChoice (int itemId);

    /** A chosen or dropped file handed to onImportFile for the shown slot, then a refresh. */
    void importFile (const juce::File& file);

    /** Selects a block in the block box without notification and shows it. */
    void showSlot (int slot);

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ComboBox& getBlockBox() noexcept { return blockBox; }
    juce::Label& getSummaryLabel() noexcept { return summary; }
    juce::Label& getSlotLabel() noexcept { return slotLabel; }
    juce::Label& getDescriptionLabel() noexcept { return description; }
    juce::TextButton& getImportButton() noexcept { return importButton; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }
    juce::TextButton& getInstrumentButton() noexcept { return instrumentButton; }
    juce::ComboBox& getRootBox() noexcept { return rootBox; }
    juce::ComboBox& getQualityBox() noexcept { return qualityBox; }
    juce::ComboBox& getLengthBox() noexcept { return lengthBox; }
    juce::TextEditor& getBarField() noexcept { return barField; }
    juce::Slider& getLevelSlider() noexcept { return levelSlider; }
    juce::ToggleButton& getMuteToggle() noexcept { return muteToggle; }
    juce::ToggleButton& getKeepInKeyToggle() noexcept { return keepInKeyToggle; }

    static constexpr const char* introText =
        "Drop a short MIDI phrase (e.g. a 1-2 bar guitar part you cut from a MIDI) into a slot. It LOOPS across the "
        "song and RE-ROOTS to each chord, keeping the real notes - so a found part follows your progression. Tell it "
        "the chord the phrase was played over (Reference). Set \"Play at bars\" to fire it only at certain spots "
        "(e.g. 5, 25, 40) instead of throughout.";

private:
    void addStyledCombo (juce::ComboBox& box);
    void chooseFile();
    void showInstrMenu();

    bool updating = false;
    juce::StringArray qualityIds;

    juce::Label intro, blockLabel, summary, slotLabel, refLabel, instrumentLabel, lengthLabel, barsLabel, description,
        levelLabel;
    juce::ComboBox blockBox, rootBox, qualityBox, lengthBox;
    HelpButton helpButton{"real-parts"};
    juce::TextButton importButton{"Import MIDI..."}, clearButton{"Clear"}, instrumentButton{"Steel Guitar"};
    juce::TextEditor barField;
    juce::Slider levelSlider;
    juce::ToggleButton muteToggle{"Mute"}, keepInKeyToggle{"Keep in key (snap notes to the song's scale)"};
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternBlocksPanel)
};
