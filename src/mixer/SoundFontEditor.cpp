/*
 * Edits a SoundFont plugin through a file chooser and two lists. The controls' callbacks write
 * straight into the plugin, and refresh reads it back and rebuilds the lists, so it has to follow
 * each change of font. It fills them without notification, or the rebuilding itself would set the
 * plugin through onChange. JUCE keeps item id 0 for no selection, so ids are shifted: an
 * instrument is its program plus 2, with 1 for the part's own sound, and a drum kit its program
 * plus 1.
 */
#include "mixer/SoundFontEditor.h"

#include "app/Palette.h"
#include "riffmill/engine/GeneralMidiTables.h"

namespace
{
void styleLabel (juce::Label& label, const juce::String& text, juce::Colour colour,
                 juce::Justification justification = juce::Justification::centredLeft)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
}

void styleBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, zell::palette::controlFill);
    box.setColour (juce::ComboBox::textColourId, zell::palette::text);
    box.setColour (juce::ComboBox::outlineColourId, zell::palette::outline);
}
} // namespace

SoundFontEditor::SoundFontEditor (zell::SoundFontPlugin& pluginToEdit)
    : plugin (pluginToEdit)
{
    using namespace zell;
    styleLabel (title, "SoundFont", palette::text);
    styleLabel (fileLabel, {}, palette::secondaryText);
    styleLabel (instrumentLabel, "Instrument", palette::text);
    styleLabel (drumKitLabel, "Drum kit  (channel-10 parts)", palette::text);
    styleLabel (help,
                "Pick any .sf2 to change this track's sound. Instrument overrides the part's own melodic sound; Drum "
                "kit applies to channel-10 parts. All save with the project.",
                palette::secondaryText, juce::Justification::topLeft);
    styleBox (instrumentBox);
    styleBox (drumKitBox);

    chooseButton.onClick = [this] { chooseFont(); };
    defaultButton.onClick = [this]
    {
        plugin.setSoundFontFile ({});
        // Another font brings other instruments and kits, so the name and both lists are read
        // again.
        refresh();
    };
    instrumentBox.onChange = [this]
    {
        const auto id = instrumentBox.getSelectedId();
        // Undoes the shift made in refresh: ids 0 and 1 become -1, no override, id 2 is program 0
        // and id 42 is program 40.
        plugin.setInstrument (id < 2 ? -1 : id - 2);
    };
    drumKitBox.onChange = [this]
    {
        // Id 0 means that nothing is selected and leaves the plugin's kit alone; id 1 is kit 0.
        if (const auto id = drumKitBox.getSelectedId(); id > 0)
            plugin.setDrumKit (id - 1);
    };

    for (auto* c :
         std::initializer_list<juce::Component*>{&title, &fileLabel, &chooseButton, &defaultButton, &instrumentLabel,
                                                 &instrumentBox, &drumKitLabel, &drumKitBox, &help})
        addAndMakeVisible (c);

    refresh();
    setSize (460, 270);
}

SoundFontEditor::~SoundFontEditor()
{
    chooser.reset();
}

void SoundFontEditor::paint (juce::Graphics& g)
{
    g.fillAll (zell::palette::panel);
}

void SoundFontEditor::resized()
{
    auto area = getLocalBounds().reduced (14);
    // Cuts a strip off the top of what is left, so the order of the calls is the layout from top
    // to bottom and a bare call is a gap. Once the height is used up, further rows come out empty.
    const auto take = [&area] (int height) { return area.removeFromTop (juce::jmin (area.getHeight(), height)); };

    title.setBounds (take (20));
    auto row = take (28);
    // Works inwards from the right edge: the default button, a gap, the choose button, a gap, and
    // the file name gets the remaining width.
    const auto fromRight = [&row] (int width) { return row.removeFromRight (juce::jmin (row.getWidth(), width)); };
    defaultButton.setBounds (fromRight (86));
    fromRight (6);
    chooseButton.setBounds (fromRight (120));
    fromRight (8);
    fileLabel.setBounds (row);
    take (12);
    instrumentLabel.setBounds (take (20));
    instrumentBox.setBounds (take (28));
    take (12);
    drumKitLabel.setBounds (take (20));
    drumKitBox.setBounds (take (28));
    take (12);
    help.setBounds (area);
}

void SoundFontEditor::refresh()
{
    fileLabel.setText (plugin.getFontDisplayName(), juce::dontSendNotification);

    instrumentBox.clear (juce::dontSendNotification);
    instrumentBox.addItem ("From the MIDI part (default)", 1);
    const auto families = riffmill::gmFamilyNames();
    int family = -1;

    for (const auto& [program, name] : plugin.getInstruments())
    {
        // A heading goes in whenever the group of eight changes: programs 0 to 7 are family 0, and
        // program 40 opens family 5. This counts on the instruments coming in program order;
        // otherwise headings would repeat.
        if (program / 8 != family)
        {
            family = program / 8;
            instrumentBox.addSectionHeading (families[family]);
        }

        // A blank name is left out, as JUCE's combo box does not accept an item without text.
        if (name.trim().isNotEmpty())
            instrumentBox.addItem (name.trim(), program + 2);
    }

    const auto instrument = plugin.getInstrument();
    // Any negative instrument selects the first item, the part's own sound; program 0 selects id
    // 2.
    instrumentBox.setSelectedId (instrument < 0 ? 1 : instrument + 2, juce::dontSendNotification);

    drumKitBox.clear (juce::dontSendNotification);

    for (const auto& [program, name] : plugin.getDrumKits())
        if (name.trim().isNotEmpty())
            drumKitBox.addItem (name.trim(), program + 1);

    drumKitBox.setSelectedId (plugin.getDrumKit() + 1, juce::dontSendNotification);
}

juce::File SoundFontEditor::defaultFontFolder (const juce::File& home, const juce::File& sharedFolder)
{
    if (const auto own = home.getChildFile ("SoundFonts"); own.isDirectory())
        return own;

    return sharedFolder.isDirectory() ? sharedFolder : home;
}

void SoundFontEditor::chooseFont()
{
    const auto current = plugin.getFontFile();
    const auto start = current != juce::File()
                           ? current
                           : defaultFontFolder (juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                juce::File ("/usr/share/sounds/sf2"));
    // Held as a member because launchAsync returns at once and the chooser has to live as long as
    // its dialog.
    chooser = std::make_unique<juce::FileChooser> ("Choose a SoundFont (.sf2) for this track", start, "*.sf2");
    chooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safeThis = juce::Component::SafePointer<SoundFontEditor> (this)] (const juce::FileChooser& fc)
        {
            const auto path = fc.getResult().getFullPathName();

            // The plugin window may have been closed while the dialog was open, which turns the
            // safe pointer null. An empty path means that the dialog was cancelled, and the
            // current font stays.
            if (safeThis == nullptr || path.isEmpty())
                return;

            safeThis->plugin.setSoundFontFile (path);
            safeThis->refresh();
        });
}
