#pragma once

#include "riffmill/ui/ChordEditorLayout.h"
#include "riffmill/ui/RiffmillNativePanel.h"

/** The pop-up that edits one chord of a section row: the key's chords in three families, any root and quality, a
    slash bass, the length, a fill, a band hit, the piano voicing and inversion and the chord's own patterns. Every
    change is written into the chord at once, then onChange runs.

    The editor reaches its chord through an accessor asked before every write: the chord lives in its row's list,
    which a rebuild or the list's growth may free, so the panel hands out the chord only while its row and index are
    still there. An editor whose chord is gone ignores its controls. Message thread only. */
class RiffmillNativePanel::ChordEditor : public juce::Component
{
public:
    /** The chord being edited, or nullptr once it is gone. */
    using ChordAccess = std::function<riffmill::Chord*()>;

    /** sectionPatterns holds what the section plays on the piano, guitar and drums lanes; chordsFollow enables
        "Use these to the end of the section". Sizes itself to 312 wide and the height its layout needs. */
    ChordEditor (ChordAccess chord, const juce::StringArray& rootNames,
                 const std::vector<riffmill::QualityChoice>& qualities, const juce::String& key,
                 const juce::String& mode, const juce::StringArray& sectionPatterns, bool chordsFollow);
    ~ChordEditor() override;

    std::function<void()> onChange, onDeleteChord, onStartSectionHere, onPrevious, onNext, onUsePatternsToEnd;

    /** Enables "‹ Previous" and makes the next button add a chord when this one is the last. */
    void setNavigation (bool hasPrevious, bool isLast);

    /** Selects the slash-bass item of the chord's bass ("The chord's root (no slash)" for none or an unknown one). */
    void showSlashBass();

    /** The height for a width; with apply set, the children go where the layout puts them. */
    int layoutControls (int width, bool apply);

    void resized() override;

    static constexpr int editorWidth = 312;
    static constexpr juce::uint32 familyArgb[3] = {0xff5b54e8, 0xff1d9e75, 0xffcc8a3c};

    //==============================================================================
    juce::StringArray rootNames;
    juce::StringArray qualityIds, fillIds;
    const juce::StringArray voicingIds{"", "close", "open", "rootless", "shell"};

    juce::Array<riffmill::KeyChordOption> keyOptions;
    juce::OwnedArray<juce::TextButton> keyChordButtons;
    juce::Array<int> keyChordFamilies;

    juce::Label familyHeadings[3], customHeading;
    juce::Label slashHeading, lengthHeading, fillHeading, hitHeading, voicingHeading, patternsHeading;
    juce::ComboBox rootBox, qualityBox, slashBox, lengthBox, fillBox, hitBox, voicingBox, inversionBox;

    /** Piano, guitar and drums: each box's items stand for the ids of its list (item n for entry n - 1). */
    juce::Label laneLabels[3];
    juce::ComboBox laneBoxes[3];
    juce::StringArray laneIds[3];

    juce::TextButton useToEndButton{"Use these to the end of the section"}, previousButton, nextButton,
        startSectionButton{"Start new section here"}, deleteButton{"Delete chord"};

private:
    /** Writes into the chord when it is still there, then tells onChange. */
    void write (const std::function<void (riffmill::Chord&)>& change);

    void showRootAndQuality();
    void buildPatternBox (int lane, const riffmill::Chord& chord, const juce::String& sectionPattern);

    ChordAccess chordAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordEditor)
};
