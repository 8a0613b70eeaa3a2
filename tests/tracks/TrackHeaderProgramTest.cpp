/*
 * Saves a project with three visible tracks and two hidden takes, starts the program on it, and
 * works it from outside with screenshots and xdotool. The headers are found in the picture by the
 * colour and height of their bars, and those corners plus the layout function's rectangles give
 * the points to click. The saved file is then read by Python, so the result does not depend on the
 * program's own loading code. The steps build on one another: the corners must be known before
 * clicks, and the clicks done before the save.
 */
#include "SongOnDisplayFixture.h"

#include "engine/model/EditFileOperations.h"
#include "timeline/TimelinePanel.h"
#include "tracks/TakeTracks.h"
#include "tracks/TrackHeaderRules.h"

// The real program on an X server of its own shows a header on each row at the row's own height; mouse clicks on
// the headers mute, solo and turn a fader down, and the program's Ctrl+S saves what they did.
namespace
{
/** The top-left corner of the leftmost colour bar of a header height pixels high, or (-1, -1). The header's
    divider covers the bar's last row. */
juce::Point<int> headerCorner (const juce::Image& image, juce::Colour bar, int height)
{
    // Goes column by column from the left, so the first run that fits belongs to the leftmost bar.
    for (int x = 0; x < image.getWidth(); ++x)
    {
        int run = 0;

        // Goes one row past the bottom, so a bar that reaches the image's edge also ends its run.
        // The test of y below keeps that extra row from being read as a pixel.
        for (int y = 0; y <= image.getHeight(); ++y)
        {
            if (y < image.getHeight() && cliptest::distance (image.getPixelAt (x, y), bar) <= 6)
            {
                ++run;
                continue;
            }

            // The run must be exactly one less than the height, because of the divider. For height
            // 40, a run from row 160 to 198 is 39 long and ends at y = 199, which gives 160 as the
            // top. Longer or shorter runs of the same colour are passed over.
            if (run == height - 1)
                return {x, y - run};

            run = 0;
        }
    }

    return {-1, -1};
}

using TrackHeaderProgramFixture = programtest::SongOnDisplayFixture;
} // namespace

TEST_F (TrackHeaderProgramFixture, ClickedHeadersMuteSoloAndTurnDownAndCtrlSSavesThem)
{
    const auto project = songFile ("headers.zellbox");
    ASSERT_NE (project, juce::File());

    // Lead: the default 100 pixels, summed to mono, with two takes. Pads: 56 pixels, frozen, muted. Keys: 40.
    auto& lead = *track;
    lead.setName ("Lead");
    // Each visible track gets a colour of its own, since the colour and the height are what the
    // search goes by.
    lead.setColour (juce::Colour (0xff3498db));
    zell::setTrackMono (lead, true);
    auto pads = edit.insertNewAudioTrack ({nullptr, &lead});
    pads->setName ("Pads");
    pads->setColour (juce::Colour (0xff9b59b6));
    pads->setMute (true);
    pads->state.setProperty (engine::IDs::frozen, true, nullptr);
    zell::applyTrackHeightRequest (*pads, 56);
    auto keys = edit.insertNewAudioTrack ({nullptr, pads.get()});
    keys->setName ("Keys");
    keys->setColour (juce::Colour (0xffe67e22));
    zell::applyTrackHeightRequest (*keys, 40);

    for (int i = 1; i <= 2; ++i)
    {
        // The takes go after the last track and are hidden, so they add no row below Keys that
        // would shift the expected positions.
        auto take = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});
        take->setName ("Lead (take " + juce::String (i) + ")");
        zell::markAsTakeOf (*take, lead);
        take->setHidden (true);
    }

    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
    // Read after the test's own save and before the program starts, so a later time means that the
    // program wrote the file.
    const auto savedBefore = project.getLastModificationTime();

    programtest::ProgramOnDisplay program (screen, home, project);
    const auto& log = program.log;
    ASSERT_TRUE (program.started);

    const auto window = showWindow ("^headers  -  Zellbox");
    ASSERT_TRUE (window.isNotEmpty()) << log.loadFileAsString();

    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-headers.png");
    // A frozen header is tinted, so the bar to look for is the track's purple with a blue of alpha
    // 0x33, one fifth, laid over it.
    const auto frozenBar = juce::Colour (0xff9b59b6).overlaidWith (juce::Colour (0x335aa0ff));
    juce::Point<int> leadAt, padsAt, keysAt;
    juce::Image image;
    const auto shoot = [&]
    {
        image = screen.shoot (window, shot);
        return image.isValid();
    };
    const auto allShown = [&]
    {
        // A failed shot counts as not shown yet, and the wait tries again.
        if (!shoot())
            return false;

        leadAt = headerCorner (image, juce::Colour (0xff3498db), 100);
        padsAt = headerCorner (image, frozenBar, 56);
        keysAt = headerCorner (image, juce::Colour (0xffe67e22), 40);
        // The rows must touch: with Lead at y, Pads is at y + 100 and Keys at y + 156, all at the
        // same x. This also guards against a run of the right colour elsewhere in the window.
        return leadAt.x >= 0 && padsAt == leadAt.translated (0, 100) && keysAt == padsAt.translated (0, 56);
    };
    ASSERT_TRUE (waveformtest::pumpUntil (allShown, 30000)) << shot.getFullPathName() << " " << leadAt.toString() << " "
                                                            << padsAt.toString() << " " << keysAt.toString() << "\n"
                                                            << log.loadFileAsString();

    // The MONO tag's amber and the takes button stand in the lead's name row.
    const auto amber = [&] (juce::Rectangle<int> area)
    {
        // Counts the pixels near amber in the last picture taken. The wide tolerance of 40 takes
        // in the softened edges of text.
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += cliptest::distance (image.getPixelAt (x, y), juce::Colour (0xfff5a623)) <= 40 ? 1 : 0;

        return count;
    };
    const auto layout = zell::layoutTrackHeader (TimelinePanel::defaultHeaderWidth, 100, true, true);
    EXPECT_GT (amber (layout.mono + leadAt), 15);
    // The name's area must hold no amber, so the tag does not cover the name. The 20 pixels at its
    // right end are left out of the check.
    EXPECT_EQ (amber (layout.name.withTrimmedRight (20) + leadAt), 0);

    // Layout rectangles are relative to a header, so the header's corner is added to get a point
    // in the window.
    const auto at = [&] (juce::Point<int> corner, juce::Rectangle<int> control)
    { return (control + corner).getCentre(); };
    const auto click = [&] (juce::Point<int> p)
    {
        screen.x ({"xdotool", "mousemove", "--window", window, juce::String (p.x), juce::String (p.y), "click", "1"});
        // xdotool does not wait for the program to act, so the pause lets one click take effect
        // before the next.
        juce::Thread::sleep (300);
    };

    // Mutes Keys, solos Pads, then clicks the name of Keys to select it. Each layout is asked for
    // at the track's own height, as the controls move with it.
    click (at (keysAt, zell::layoutTrackHeader (TimelinePanel::defaultHeaderWidth, 40, false, false).mute));
    click (at (padsAt, zell::layoutTrackHeader (TimelinePanel::defaultHeaderWidth, 56, false, false).solo));
    click (at (keysAt, zell::layoutTrackHeader (TimelinePanel::defaultHeaderWidth, 40, false, false).name));

    const auto fader = at (leadAt, layout.volume);
    screen.x (
        {"xdotool", "mousemove", "--window", window, juce::String (fader.x), juce::String (fader.y), "mousedown", "1"});

    // Drags left in six steps of 40 pixels, 240 in all, with pauses so that the program sees a
    // movement and not one jump. The button stays down until the mouseup below.
    for (int step = 1; step <= 6; ++step)
    {
        juce::Thread::sleep (60);
        screen.x (
            {"xdotool", "mousemove", "--window", window, juce::String (fader.x - 40 * step), juce::String (fader.y)});
    }

    screen.x ({"xdotool", "mouseup", "1"});
    juce::Thread::sleep (500);
    shoot();

    // The selected Keys header shows its frame.
    EXPECT_LE (cliptest::distance (image.getPixelAt (keysAt.x + 100, keysAt.y), juce::Colour (0xff1abc9c)), 6);

    // The window is activated first so that the keystroke reaches it.
    screen.x ({"xdotool", "windowactivate", "--sync", window});
    screen.x ({"xdotool", "key", "--window", window, "ctrl+s"});
    ASSERT_TRUE (waveformtest::pumpUntil ([&] { return project.getLastModificationTime() > savedBefore; }, 20000))
        << log.loadFileAsString();
    // The time can change while the file is still being written, so a moment is left before it is
    // parsed.
    juce::Thread::sleep (500);

    juce::String output;
    // Volume is stored as a fader position, and the script turns it into decibels as 20 ln(v) + 6.
    // A position of about 0.0369 has a logarithm of -3.3 and gives -60.
    ASSERT_EQ (engine::test::runPython (R"(
import sys, math, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
tracks = {t.get('name'): t for t in root.iter('TRACK')}
def flag(name, key):
    return tracks[name].get(key, '0')
volume = [p for p in tracks['Lead'].findall('PLUGIN') if p.get('type') == 'volume'][0]
db = 20 * math.log(float(volume.get('volume'))) + 6
print(flag('Keys', 'mute'), flag('Pads', 'solo'), flag('Pads', 'mute'), flag('Lead', 'mute'), '%.1f' % db)
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    // In order: Keys muted, Pads soloed, Pads no longer muted, Lead not muted, Lead's level. Pads
    // was saved muted, so the third value expects the click on solo to have cleared its mute.
    EXPECT_EQ (output.trim(), "1 1 0 0 -60.0") << project.loadFileAsString();
}
