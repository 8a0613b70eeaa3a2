/*
 * Builds and runs the panel that offers a newer release. The constructor works out every text and
 * link once through noticeContent, so painting, layout and the button handlers only read finished
 * content. Links leave through openLink, which vets them again and passes them to the replaceable
 * opener. Closing goes through dismiss, which leaves the deletion to the message loop.
 */
#include "app/UpdateNotice.h"

#include "app/Palette.h"
#include "app/Settings.h"
#include "app/UpdateCheck.h"
#include "platform/CallSlot.h"
#include "platform/WebBrowser.h"

namespace zell::updates
{
namespace
{
constexpr float cornerSize = 8.0f;
} // namespace

// The opener is made on first use and returned by reference, so assigning to the result replaces
// it for later clicks in any notice.
std::function<bool (const juce::String&)>& linkOpener()
{
    static std::function<bool (const juce::String&)> opener = [] (const juce::String& address)
    { return platform::openInWebBrowser (address); };
    return opener;
}

Notice::Notice (const Info& infoToShow)
    : info (infoToShow)
    , content (noticeContent (infoToShow, currentVersion()))
{
    setAlwaysOnTop (true);

    const auto setUpLabel = [this] (juce::Label& label, const juce::String& text, const juce::Font& font)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (font);
        label.setColour (juce::Label::textColourId, palette::text);
        label.setMinimumHorizontalScale (1.0f);
        label.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (label);
    };

    setUpLabel (titleLabel, content.title, juce::Font (16.0f, juce::Font::bold));
    setUpLabel (detailLabel, content.detail, juce::Font (14.0f));

    if (content.detailTooltip.isNotEmpty())
    {
        detailLabel.setTooltip (content.detailTooltip);
        // A label that ignores the mouse would never show its tooltip, so the detail line takes
        // the mouse back once it has one.
        detailLabel.setInterceptsMouseClicks (true, false);
    }

    closeButton.setTooltip ("Close - it reminds you again next week");

    whatsNewButton.onClick = [this] { openLink (content.notesLink); };

    downloadButton.onClick = [this]
    {
        if (content.downloadLink.isNotEmpty())
            openLink (content.downloadLink);

        dismiss();
    };

    skipButton.onClick = [this]
    {
        // The version is stored exactly as the feed gave it, because decide compares texts:
        // skipping "2.1" does not skip "2.1.0".
        settings::setString ("updateSkip", info.version);
        dismiss();
    };

    closeButton.onClick = [this] { dismiss(); };

    // A refused link is not offered at all; an empty download link keeps its button, which only closes.
    addChildComponent (whatsNewButton);
    whatsNewButton.setVisible (content.notesLink.isNotEmpty());
    addChildComponent (downloadButton);
    downloadButton.setVisible (!content.downloadRefused);
    addAndMakeVisible (skipButton);
    addAndMakeVisible (closeButton);

    // This calls resized() at once, so it must follow the visibility settings above, which decide
    // the places of the buttons.
    setSize (noticeWidth, noticeHeight);
}

Notice::~Notice() = default;

// The deletion is posted because the button handlers call this, and a button must outlive its own
// onClick. The SafePointer reads null if the notice has gone by then, so two quick clicks do not
// delete it twice.
void Notice::dismiss()
{
    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<Notice> (this)]
        {
            if (auto* notice = safeThis.getComponent())
                delete notice;
        });
}

void Notice::openLink (const juce::String& address)
{
    // The content already holds only offerable links; check again right where the address leaves the program.
    if (isOfferableLink (address))
        zell::callSlot (linkOpener(), address);
}

void Notice::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (palette::panel.withAlpha ((juce::uint8)0xf7));
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (palette::accent);
    // Half a pixel inwards keeps the one-pixel line inside the panel, as it is drawn centred on
    // its path.
    g.drawRoundedRectangle (bounds.reduced (0.5f), cornerSize, 1.0f);
}

void Notice::resized()
{
    // Stops a very narrow panel from producing negative sizes.
    const auto clip = [] (int length) { return juce::jmax (0, length); };
    const int w = getWidth();
    const int innerWidth = clip (w - 28);

    closeButton.setBounds (clip (w - 14 - 24), 10, 24, 22);
    titleLabel.setBounds (14, 10, clip (innerWidth - 24), 22);
    detailLabel.setBounds (14, 32, innerWidth, 24);

    const int rowY = 64, rowHeight = 28, gap = 8, rowEnd = 14 + innerWidth;
    int x = 14;

    // Hidden buttons take no room. At width 430 the row ends at 416 and the buttons start at 14,
    // 132 and 250; with the download refused, the other two start at 14 and 132.
    for (auto [button, width] :
         {std::pair<juce::Button*, int>{&downloadButton, 110}, std::pair<juce::Button*, int>{&whatsNewButton, 110},
          std::pair<juce::Button*, int>{&skipButton, 140}})
    {
        if (!button->isVisible())
            continue;

        button->setBounds (x, rowY, juce::jmin (width, clip (rowEnd - x)), rowHeight);
        x += width + gap;
    }
}
} // namespace zell::updates
