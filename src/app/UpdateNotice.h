#pragma once

#include "app/UpdateRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zell::updates
{
/** The panel in the lower right corner of the main window that announces a newer release, with buttons to read
    what is new, download, skip that release or close the notice. Only https links from the feed are offered;
    when the feed gave another kind, the line under the title says so. Message thread.
*/
class Notice : public juce::Component
{
public:
    /** A notice for a feed reading; its texts use the running version of the check. */
    explicit Notice (const Info& info);
    ~Notice() override;

    /** Closes the notice later on the message thread. */
    void dismiss();

    /** The reading this notice announces. */
    const Info& getInfo() const noexcept { return info; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void openLink (const juce::String& address);

    const Info info;
    const NoticeContent content;

    juce::Label titleLabel, detailLabel;
    juce::TextButton whatsNewButton{"What's new"}, downloadButton{"Download..."}, skipButton{"Skip this version"},
        closeButton{"x"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Notice)
};

/** Opens a link the notice offers: the desktop's browser, unless replaced (tests watch it this way). Message
    thread. */
std::function<bool (const juce::String&)>& linkOpener();
} // namespace zell::updates
