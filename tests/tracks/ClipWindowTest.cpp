#include "ClipComponentTestSupport.h"

#include "../app/UiTestSupport.h"
#include "engine/Identifiers.h"

namespace
{
using ClipWindowFixture = cliptest::ClipFixture;

/** A window of clip components on the display, as a row of the timeline holds them. */
struct ClipWindow : public juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1c2a23)); }
};
} // namespace

// A window of clips, each selected and in warp-edit mode, on the display: the banner, the marker handles and the
// selection outline show in the screenshot.
TEST_F (ClipWindowFixture, ClipsInWarpEditModeShowTheirBannerAndMarkers)
{
    UITEST_REQUIRE_DISPLAY();

    const auto file = audioFile ("tone.wav");
    ASSERT_TRUE (waveformtest::writeWav (file, 2, 4.0, waveformtest::loud, 22050.0));

    ClipWindow window;
    window.setSize (900, 240);

    for (int i = 0; i < 2; ++i)
    {
        auto& clip = waveClip (file, 4.0);
        cliptest::addWarpMarkers (clip, {{0.0, 0.0}, {1.0, 1.5 + i * 0.5}, {2.0, 2.5 + i * 0.25}, {4.0, 4.0}});
        clip.setName ("Warped " + juce::String (i + 1));

        auto& component = componentFor (clip, 400, 100);
        component.setTopLeftPosition (20 + i * 440, 70);
        component.setSelected (true);
        component.setWarpEditMode (true);
        window.addAndMakeVisible (component);
    }

    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setTopLeftPosition (100, 100);
    window.setVisible (true);
    window.toFront (false);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto id = "0x" + juce::String::toHexString ((juce::pointer_sized_int)peer->getNativeHandle());
    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-warp-edit.png");

    int banner = 0, outline = 0;
    const auto shows = [&]
    {
        juce::ChildProcess import;

        if (!import.start (juce::StringArray{"import", "-window", id, shot.getFullPathName()}, 0) ||
            !import.waitForProcessToFinish (10000))
            return false;

        const auto image = juce::ImageFileFormat::loadFrom (shot);

        if (!image.isValid())
            return false;

        // Per clip: the banner text and two marker handles in the marker colour, the 2-pixel outline round it.
        banner = uitest::countPixelsNear (image, {0, 70, 900, 40}, juce::Colour (0xffffb347), 10);
        outline = uitest::countPixelsNear (image, {0, 70, 900, 100}, juce::Colour (0xff1abc9c), 6);
        return banner > 2 * 150 && outline > 2 * 800; // most of a 400 x 100 perimeter each
    };
    EXPECT_TRUE (waveformtest::pumpUntil (shows, 10000)) << "banner " << banner << ", outline " << outline;

    if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
        shot.copyFileTo (juce::File (keep).getChildFile (shot.getFileName()));

    window.removeFromDesktop();
    window.removeAllChildren();
}
