#pragma once

#include "app/HelpButton.h"
#include "riffmill/model/Song.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The editor of a song's four feature tracks, the content of the "Feature Tracks" window. It holds no song data:
    it reads and writes the tracks through its hooks, which the Riffmill panel fills; an empty hook makes its
    control inert and shows empty text. Message thread only. */
class FeatureTrackPanel : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    FeatureTrackPanel();
    ~FeatureTrackPanel() override;

    // The hooks.
    std::function<riffmill::FeatureTrack (int index)> getTrack;
    std::function<juce::String (int index)> describeTrack;
    std::function<juce::String (int index)> describeAudio;
    std::function<juce::String (int index)> describeMidi;
    /** Imports a file into a track; while it is empty the import button is disabled and drops are refused. */
    std::function<void (int index, const juce::File&)> onImportFile;
    std::function<void (int index)> onClearTrack;
    std::function<void (int index, const riffmill::FeatureTrack&, bool withUndo)> onSetTrack;

    /** The track shown, 0..3. */
    int currentTrack = 0;

    /** Shows the current track in every control, without feeding anything back into the song. */
    void refresh();

    /** The instrument menu: sixteen family sub-menus of eight programs, ids 1..128, the track's program ticked. */
    juce::PopupMenu instrumentMenu() const;

    /** What an instrument menu answer does: a positive id stores program id - 1; then the panel refreshes. 0 or less
        (dismissed) does nothing. */
    void applyInstrumentChoice (int itemId);

    /** The import of a chosen or dropped file into a track, when onImportFile is set; then a refresh. */
    void importFile (int index, const juce::File& file);

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ComboBox& getTrackChooser() noexcept { return trackChooser; }
    juce::Label& getTitleLabel() noexcept { return title; }
    juce::Label& getNotesLabel() noexcept { return notes; }
    juce::Label& getHintLabel() noexcept { return hint; }
    juce::TextButton& getImportButton() noexcept { return importButton; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }
    juce::TextButton& getInstrumentButton() noexcept { return instrumentButton; }
    juce::Slider& getLevelSlider() noexcept { return levelSlider; }
    juce::Slider& getStartBarBox() noexcept { return startBarBox; }
    juce::Slider& getFromBarBox() noexcept { return fromBarBox; }
    juce::Slider& getRecordedAtBox() noexcept { return recordedAtBox; }
    juce::Slider& getStartOffsetBox() noexcept { return startOffsetBox; }
    juce::Slider& getNudgeBox() noexcept { return nudgeBox; }
    juce::ToggleButton& getMuteToggle() noexcept { return muteToggle; }
    juce::ToggleButton& getFollowKeyToggle() noexcept { return followKeyToggle; }

    static constexpr const char* introText =
        "Play real parts over the band - the piano that DEFINES a cover, a guitar part you recorded, a Band-in-a-Box "
        "track. Each one is a MIDI file or an audio recording (WAV, MP3, FLAC). It plays straight through from its "
        "start bar and does NOT repeat with a section or follow the chords - that's the point.";

private:
    /** A copy of the current track with one field changed, handed to onSetTrack; nothing while refreshing, without
        the hooks or for an empty track. */
    void edit (const std::function<void (riffmill::FeatureTrack&)>& change, bool withUndo);
    riffmill::FeatureTrack shownTrack() const;
    void chooseFile();
    void showInstrMenu();

    bool updating = false;

    juce::Label intro, trackLabel, title, notes;
    juce::ComboBox trackChooser;
    juce::TextButton importButton{"Import MIDI or audio..."}, clearButton{"Clear"};
    HelpButton helpButton{"real-parts"};
    juce::Label instrumentLabel, levelLabel, startBarLabel, fromBarLabel, hint, recordedAtLabel, startOffsetLabel,
        nudgeLabel;
    juce::TextButton instrumentButton{"Acoustic Grand Piano"};
    juce::Slider levelSlider, startBarBox, fromBarBox, recordedAtBox, startOffsetBox, nudgeBox;
    juce::ToggleButton muteToggle{"Mute"}, followKeyToggle{"Follow key (transpose with the song)"};
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeatureTrackPanel)
};
