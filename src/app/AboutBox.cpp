/*
 * Builds the About box and carries out the user's answer. One check, forumAddressToOpen(), decides
 * both whether the forum button is offered and whether an address is opened. show() starts the box
 * modally and returns at once; the button's number later reaches answer() through the modal
 * callback. The box deletes itself, so the pointer show() returns is valid only until it is
 * dismissed.
 */
#include "app/AboutBox.h"

#include "app/WindowFunctions.h"

namespace zell
{
juce::String applicationVersion()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationVersion();

    return ZELLBOX_VERSION;
}

// An address without "://" leaves the forum's place in the text empty.
juce::String aboutText (const juce::String& version, const juce::String& forumAddress)
{
    // The guide's own number for its credits section: see UserGuideHtml.cpp.
    return "Zellbox " + version + "\n" + "\n" + "Made with JUCE\n" + "\n" + "Questions and tips: the Zellbox forum, " +
           forumAddress.fromFirstOccurrenceOf ("://", false, false) + "\n" +
           "Credits and the other software Zellbox uses: the User guide, section 19.";
}

juce::String forumAddressToOpen (const juce::String& forumAddress)
{
    // Surrounding spaces are ignored and the scheme may be in any case, but a plain http address
    // or one without a domain gives an empty string.
    const juce::URL url (forumAddress.trim());
    return forumAddress.trim().startsWithIgnoreCase ("https://") && url.getDomain().isNotEmpty() ? forumAddress.trim()
                                                                                                 : juce::String();
}

AboutBox::AboutBox (const juce::String& version, const juce::String& forumAddress, juce::Component* over)
    : juce::AlertWindow (title, aboutText (version, forumAddress), juce::MessageBoxIconType::NoIcon, over)
    , text (aboutText (version, forumAddress))
{
    // The numbers given to the buttons are the modal results that answer() receives; Return and
    // Escape both give 0.
    addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));

    if (forumAddressToOpen (forumAddress).isNotEmpty())
        addButton ("Visit the forum", 1);
}

AboutBox* AboutBox::show (const juce::String& version, const juce::String& forumAddress, juce::Component* over,
                          AddressOpener openAddress)
{
    auto* box = new AboutBox (version, forumAddress, over);
    // The callback owns copies of the address and the opener and calls a static method, so it
    // needs nothing from the box. The last argument makes JUCE delete the box on dismissal.
    box->enterModalState (
        true,
        juce::ModalCallbackFunction::create ([forumAddress, openAddress = std::move (openAddress)] (int result)
                                             { answer (result, forumAddress, openAddress); }),
        true);

    // Kept above the window it speaks for, like the program's tool windows.
    if (auto* owner = over != nullptr ? over->getTopLevelComponent() : nullptr)
        setOwnerWindow (*box, *owner);

    return box;
}

juce::Button* AboutBox::getButtonFor (int result) const
{
    // Buttons are found by their label, so these strings must match those in the constructor. Any
    // result but 1 looks for "OK".
    const juce::String wanted (result == 1 ? "Visit the forum" : "OK");

    for (int i = 0; i < getNumChildComponents(); ++i)
        if (auto* button = dynamic_cast<juce::Button*> (getChildComponent (i));
            button != nullptr && button->getButtonText() == wanted)
            return button;

    return nullptr;
}

void AboutBox::answer (int result, const juce::String& forumAddress, const AddressOpener& openAddress)
{
    if (const auto address = forumAddressToOpen (forumAddress); result == 1 && address.isNotEmpty() && openAddress)
        openAddress (address);
}
} // namespace zell
