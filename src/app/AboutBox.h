#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zell
{
/** The running application's version, or the build's when no application object runs (tools, tests). */
juce::String applicationVersion();

/** The About box's text: "Zellbox " and the version, then the lines of what the program is made with, where to ask
    and where its credits are. The forum is named without its scheme. */
juce::String aboutText (const juce::String& version, const juce::String& forumAddress);

/** The address "Visit the forum" may open: the forum address when it is an https address, else empty (then the box
    offers no such button). */
juce::String forumAddressToOpen (const juce::String& forumAddress);

/** "About Zellbox": an alert box without an icon over a window, with "OK" (Return and Escape) and, for an https
    forum address, "Visit the forum", which hands the address to openAddress. It runs modally without blocking and
    deletes itself when dismissed. Message thread only. */
class AboutBox : public juce::AlertWindow
{
public:
    using AddressOpener = std::function<bool (const juce::String&)>;

    AboutBox (const juce::String& version, const juce::String& forumAddress, juce::Component* over);

    /** Makes and shows a box that answers by itself. */
    static AboutBox* show (const juce::String& version, const juce::String& forumAddress, juce::Component* over,
                           AddressOpener openAddress);

    /** The text the box shows. */
    const juce::String& getText() const noexcept { return text; }

    /** The button with that result (0 OK, 1 Visit the forum), or none. */
    juce::Button* getButtonFor (int result) const;

    /** Acts on the answer: 1 opens the forum; anything else does nothing. */
    static void answer (int result, const juce::String& forumAddress, const AddressOpener& openAddress);

    static constexpr const char* title = "About Zellbox";

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutBox)
};
} // namespace zell
