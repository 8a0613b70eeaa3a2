/*
 * Takes pasted lyrics into the song's sections and turns the song into a ChordPro sheet to save or
 * copy. The song is reached through slots such as getSong, while chordProText holds the last sheet
 * built and is what saving and copying read, not the text box. Generating comes first: the output
 * buttons start disabled and a built sheet enables them. Saving passes from download through
 * saveChordProTo to writeSheet, with asynchronous dialogs between, so their callbacks check that
 * the tab still exists.
 */
#include "riffmill/ui/RM_ExportTab.h"

#include "app/Palette.h"
#include "app/Settings.h"
#include "platform/CallSlot.h"
#include "riffmill/model/ChordPro.h"

namespace
{
// Returns at once; answer runs later, when the box is dismissed, with true only for Yes (result
// 1).
void askYesNoToReplace (const juce::File& existing, std::function<void (bool)> answer)
{
    juce::NativeMessageBox::showYesNoBox (
        juce::MessageBoxIconType::WarningIcon, "Replace file",
        "A file named \"" + existing.getFileName() + "\" already exists.\n\nReplace it with this sheet?", nullptr,
        juce::ModalCallbackFunction::create ([answer = std::move (answer)] (int result) { answer (result == 1); }));
}
} // namespace

RM_ExportTab::RM_ExportTab()
{
    askToReplaceFile = askYesNoToReplace;

    instructions.setText ("Paste the AI's lyrics below (keep the [Section] markers), Apply to your sections, then "
                          "Generate ChordPro.",
                          juce::dontSendNotification);
    instructions.setFont (juce::Font (12.0f));
    addAndMakeVisible (instructions);

    lyricsBox.setMultiLine (true, true);
    lyricsBox.setReturnKeyStartsNewLine (true);
    lyricsBox.setScrollbarsShown (true);
    lyricsBox.setFont (juce::Font (14.5f));
    lyricsBox.setHint ("[Verse]\nMorning light spills across the floor...\n\n[Chorus]\nAnd we run...",
                       zell::palette::secondaryText);
    addAndMakeVisible (lyricsBox);

    loadButton.onClick = [this] { loadLyricsFromSong(); };
    applyButton.onClick = [this] { applyLyrics(); };
    generateButton.onClick = [this] { generateChordPro(); };
    downloadButton.onClick = [this] { download(); };
    copyButton.onClick = [this] { copyChordPro(); };

    for (auto* button : {&loadButton, &applyButton, &generateButton, &downloadButton, &copyButton})
        addAndMakeVisible (button);

    setOutputButtonsEnabled (false);

    sheetBox.setMultiLine (true, true);
    sheetBox.setReadOnly (true);
    sheetBox.setCaretVisible (false);
    sheetBox.setScrollbarsShown (true);
    sheetBox.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain));
    sheetBox.setTextToShowWhenEmpty (riffmill::chordProText::sheetHint, zell::palette::secondaryText);
    addAndMakeVisible (sheetBox);

    status.setFont (juce::Font (12.0f));
    status.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (status);

    setSize (640, 540);
}

RM_ExportTab::~RM_ExportTab() = default;

void RM_ExportTab::loadLyricsFromSong()
{
    // Replaces whatever is in the box, unapplied edits included; the false sends no change
    // message.
    if (getSong)
        lyricsBox.setText (riffmill::lyricsTextFromSong (zell::askSlot (getSong, riffmill::Song())), false);
}

void RM_ExportTab::applyLyrics()
{
    if (!getSong)
        return;

    // Matched against one reading of the song before any section is changed. The section indices
    // belong to that reading, so applySectionLyrics must not add, remove or reorder sections while
    // the loop runs.
    const auto assignments = riffmill::matchLyricBlocks (zell::askSlot (getSong, riffmill::Song()),
                                                         riffmill::splitLyricBlocks (lyricsBox.getText()));

    for (const auto& assignment : assignments)
        zell::callSlot (applySectionLyrics, assignment.sectionIndex, assignment.lyrics);

    status.setText (riffmill::lyricsAppliedText (assignments.size()), juce::dontSendNotification);
}

void RM_ExportTab::generateChordPro()
{
    if (!getSong)
        return;

    const auto sheet = riffmill::buildChordProSheet (zell::askSlot (getSong, riffmill::Song()),
                                                     zell::askSlot (getTitle, juce::String()));

    if (sheet.has_value())
    {
        // Plain chordProText is the stored sheet, riffmill::chordProText the fixed wording.
        // Keeping the sheet apart from sheetBox means that a notice shown there, such as
        // nothingToWrite, cannot end up in a file.
        chordProText = *sheet;
        sheetBox.setText (chordProText, false);
        setOutputButtonsEnabled (true);
        status.setText (riffmill::chordProText::ready, juce::dontSendNotification);
    }
    else
    {
        sheetBox.setText (riffmill::chordProText::nothingToWrite, false);
        setOutputButtonsEnabled (false);
    }
}

void RM_ExportTab::download()
{
    if (chordProText.isEmpty())
        return;

    const auto suggested = zell::settings::lastBrowseFolder().getChildFile (
        riffmill::suggestedChordProFileName (zell::askSlot (getTitle, juce::String())));

    // Held as a member because launchAsync returns while the dialog is still open, and the chooser
    // has to outlive this call.
    chooser = std::make_unique<juce::FileChooser> ("Save ChordPro sheet", suggested, "*.cho");

    const auto chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                              juce::FileBrowserComponent::warnAboutOverwriting;
    // The tab can be deleted with the dialog open; self then gives null and the choice is dropped.
    // A cancelled dialog gives an empty File, which is dropped too.
    juce::WeakReference<RM_ExportTab> self (this);

    chooser->launchAsync (chooserFlags,
                          [self] (const juce::FileChooser& fileChooser)
                          {
                              const auto picked = fileChooser.getResult();

                              if (auto* tab = self.get(); tab != nullptr && picked != juce::File())
                                  tab->saveChordProTo (picked);
                          });
}

void RM_ExportTab::saveChordProTo (const juce::File& picked)
{
    if (chordProText.isEmpty())
        return;

    // Done before the replace question, so this call is made even when the answer is No.
    zell::settings::rememberBrowseFolder (picked);
    const auto target = riffmill::chordProTargetFor (picked);

    // The chooser warned about the name it was given, not about the one ".cho" made of it.
    if (target != picked && target.exists() && askToReplaceFile)
    {
        juce::WeakReference<RM_ExportTab> self (this);

        // Nothing is written on this path until the answer comes, hence the return below: falling
        // through would replace the file before the user replied. The sheet is read at that later
        // moment, so one generated in between is the one saved.
        zell::callSlot (askToReplaceFile, target,
                        [self, target] (bool replace)
                        {
                            if (auto* tab = self.get(); tab != nullptr && replace)
                                tab->writeSheet (target);
                        });
        return;
    }

    writeSheet (target);
}

void RM_ExportTab::writeSheet (const juce::File& target)
{
    // The outcome shows only in the status line; a failed write leaves chordProText as it was, so
    // the user can try another place.
    if (riffmill::writeChordProFile (target, chordProText))
        status.setText ("Saved " + target.getFileName(), juce::dontSendNotification);
    else
        status.setText ("Couldn't save " + target.getFileName() +
                            " - check that the folder exists and can be written to, and that the disk has space.",
                        juce::dontSendNotification);
}

void RM_ExportTab::copyChordPro()
{
    // Stops a call made before a sheet exists from replacing the clipboard's contents with
    // nothing.
    if (chordProText.isEmpty())
        return;

    juce::SystemClipboard::copyTextToClipboard (chordProText);
    status.setText (riffmill::chordProText::copied, juce::dontSendNotification);
}

void RM_ExportTab::setOutputButtonsEnabled (bool enabled)
{
    downloadButton.setEnabled (enabled);
    copyButton.setEnabled (enabled);
}

void RM_ExportTab::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void RM_ExportTab::resized()
{
    auto area = getLocalBounds().reduced (14);

    instructions.setBounds (area.removeFromTop (20));
    area.removeFromTop (4);
    lyricsBox.setBounds (area.removeFromTop (130));
    area.removeFromTop (8);

    auto lyricButtons = area.removeFromTop (28);
    loadButton.setBounds (lyricButtons.removeFromLeft (130));
    lyricButtons.removeFromLeft (8);
    applyButton.setBounds (lyricButtons.removeFromLeft (150));
    area.removeFromTop (8);

    auto sheetButtons = area.removeFromTop (30);
    generateButton.setBounds (sheetButtons.removeFromLeft (160));
    sheetButtons.removeFromLeft (8);
    downloadButton.setBounds (sheetButtons.removeFromLeft (130));
    sheetButtons.removeFromLeft (8);
    copyButton.setBounds (sheetButtons.removeFromLeft (110));
    area.removeFromTop (10);

    // The status comes off the bottom first so that sheetBox can take all that is left: at 640 by
    // 540 it runs from 252 to 498, and extra height goes to it alone.
    status.setBounds (area.removeFromBottom (22));
    area.removeFromBottom (6);
    sheetBox.setBounds (area);
}
