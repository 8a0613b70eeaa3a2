/*
 * Builds menu and label pieces for tool windows and runs an asynchronous file chooser. The chooser
 * outlives the call that opens it, so its result arrives later in a callback, which checks that
 * the owner still exists before handing the file on.
 */
#include "riffmill/ui/ToolPanelControls.h"

#include "app/Settings.h"
#include "riffmill/engine/GeneralMidiTables.h"

namespace riffmill
{
void addGeneralMidiPrograms (juce::PopupMenu& menu, int firstId, int tickedProgram)
{
    const auto programs = gmProgramNames();
    const auto families = gmFamilyNames();

    for (int family = 0; family < families.size(); ++family)
    {
        juce::PopupMenu sub;

        // Family 2, for example, covers programs 16 to 23.
        for (int p = family * 8; p < family * 8 + 8; ++p)
            sub.addItem (firstId + p, programs[p], true, p == tickedProgram);

        menu.addSubMenu (families[family], sub);
    }
}

void addToolLabel (juce::Component& parent, juce::Label& label, const juce::String& text, float height,
                   juce::Colour colour, bool bold)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, colour);
    parent.addAndMakeVisible (label);
}

void chooseFileToOpen (std::unique_ptr<juce::FileChooser>& holder, juce::Component& owner, const juce::String& title,
                       const juce::String& patterns, std::function<void (const juce::File&)> chosen)
{
    // The holder must outlive the dialog: launchAsync returns at once, and destroying the chooser
    // would end it before an answer.
    holder = std::make_unique<juce::FileChooser> (title, zell::settings::lastBrowseFolder(), patterns);
    holder->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [safe = juce::Component::SafePointer<juce::Component> (&owner),
                          chosen = std::move (chosen)] (const juce::FileChooser& chooser)
                         {
                             const auto file = chooser.getResult();

                             // The SafePointer turns null when the owner is deleted, so a callback
                             // that uses the owner is not run after that. A cancelled dialog gives
                             // a default File.
                             if (safe == nullptr || file == juce::File())
                                 return;

                             zell::settings::rememberBrowseFolder (file);
                             chosen (file);
                         });
}
} // namespace riffmill
