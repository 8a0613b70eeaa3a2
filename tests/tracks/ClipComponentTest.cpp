#include "ClipComponentTestSupport.h"

#include "engine/Identifiers.h"
#include "engine/audio/AudioFileManager.h"
#include "engine/audio/ClipStreamReader.h"
#include "engine/model/MidiClip.h"
#include "plugins/MonoPlugin.h"

#include "CollectingLogger.h"
#include "TestWatchdog.h"

#include <sys/stat.h>
#include <unistd.h>

using cliptest::inkIn;
using cliptest::inkRows;

namespace
{
using ClipComponentFixture = cliptest::ClipFixture;

int textWidth (float height, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (height), text, 0.0f, 0.0f);
    return (int)glyphs.getBoundingBox (0, -1, true).getWidth();
}

/** The dark boxes along a row: their first x and their width. */
juce::Array<juce::Range<int>> darkRuns (const juce::Image& image, int y)
{
    const auto body = image.getPixelAt (3, y).getBrightness();
    juce::Array<juce::Range<int>> runs;
    int start = -1;

    const auto end = image.getWidth() - 3; // short of the outline

    for (int x = 4; x <= end; ++x)
    {
        const auto dark = x < end && image.getPixelAt (x, y).getBrightness() < body * 0.7f;

        if (dark && start < 0)
            start = x;
        else if (!dark && start >= 0)
        {
            runs.add ({start, x});
            start = -1;
        }
    }

    return runs;
}
} // namespace

// Time mapping, gain line, fades, edge zones and handle picking.
TEST_F (ClipComponentFixture, GeometryFollowsTheClip)
{
    auto& clip = waveClip (audioFile ("missing.wav"));
    clip.setOffset (0.5);
    auto& component = componentFor (clip, 200, 100);

    EXPECT_DOUBLE_EQ (component.xToContentTime (50), 1.0);
    EXPECT_DOUBLE_EQ (component.contentTimeToX (1.5), 100.0);
    component.setSize (1, 100);
    EXPECT_DOUBLE_EQ (component.xToContentTime (1), 2.5); // narrower than 2 px counts as 1
    component.setSize (200, 100);

    struct GainCase
    {
        float db;
        double y;
    };

    for (const auto& c : {GainCase{18.0f, 0.0}, GainCase{24.0f, 0.0}, GainCase{0.0f, 50.0}, GainCase{-9.0f, 75.0},
                          GainCase{-18.0f, 100.0}, GainCase{-100.0f, 100.0}})
    {
        SCOPED_TRACE (c.db);
        clip.setGainDB (c.db);
        EXPECT_DOUBLE_EQ (component.gainLineY(), c.y);
    }

    clip.setGainDB (0.0f);
    EXPECT_DOUBLE_EQ (component.fadeInX(), 0.0);
    EXPECT_DOUBLE_EQ (component.fadeOutX(), 200.0);
    clip.setFadeIn (0.5);
    clip.setFadeOut (0.25);
    EXPECT_DOUBLE_EQ (component.fadeInX(), 50.0);
    EXPECT_DOUBLE_EQ (component.fadeOutX(), 175.0);

    // A press at y = 11 is on no handle; at y = 10 it is. The gain line is picked off the handles only.
    EXPECT_TRUE (component.isOnFadeInHandle ({50, 10}));
    EXPECT_FALSE (component.isOnFadeInHandle ({50, 11}));
    EXPECT_TRUE (component.isOnFadeOutHandle ({183, 10}));
    EXPECT_FALSE (component.isOnFadeOutHandle ({184, 10}));
    EXPECT_FALSE (component.isOnFadeOutHandle ({175, 11}));
    EXPECT_TRUE (component.isOnGainLine ({100, 55}));
    EXPECT_FALSE (component.isOnGainLine ({100, 56}));

    struct ZoneCase
    {
        int width;
        std::vector<std::pair<int, int>> zones; // x, zone
    };

    const ZoneCase zoneCases[] = {{12, {{4, 0}, {5, 1}, {7, 1}, {8, 2}}},
                                  {18, {{6, 0}, {7, 1}, {11, 1}, {12, 2}}},
                                  {300, {{6, 0}, {7, 1}, {293, 1}, {294, 2}}}};

    for (const auto& c : zoneCases)
        for (const auto& [x, zone] : c.zones)
        {
            SCOPED_TRACE (juce::String (c.width) + " wide, x " + juce::String (x));
            component.setSize (c.width, 100);
            EXPECT_EQ (component.edgeZoneAt (x), zone);
        }
}

// Zero length maps with a millisecond; a MIDI clip has no gain or fades.
TEST_F (ClipComponentFixture, AClipWithoutLengthOrAudioStillMaps)
{
    auto midi = track->insertMIDIClip ({4.0, 6.0});
    auto& component = componentFor (*midi, 200, 100);
    midi->state.setProperty (engine::IDs::length, 0.0, nullptr);
    ASSERT_EQ (midi->getLength(), 0.0);

    EXPECT_DOUBLE_EQ (component.xToContentTime (100), 0.0005);
    EXPECT_DOUBLE_EQ (component.contentTimeToX (0.001), 200.0);
    EXPECT_DOUBLE_EQ (component.gainLineY(), 50.0);
    EXPECT_DOUBLE_EQ (component.fadeInX(), 0.0);
    EXPECT_DOUBLE_EQ (component.fadeOutX(), 200.0);
    EXPECT_FALSE (component.isOnFadeInHandle ({0, 5}));
    EXPECT_FALSE (component.isOnGainLine ({100, 50}));
    EXPECT_EQ (component.getAudioClip(), nullptr);
}

// Inner markers are picked within 6 px, the first of a tie wins, the bounding ones never.
TEST_F (ClipComponentFixture, WarpMarkersArePickedNearTheirWarpTime)
{
    auto& clip = waveClip (audioFile ("missing.wav"));
    auto& component = componentFor (clip, 200, 100);
    EXPECT_EQ (component.warpMarkerIndexAt (0), -1);

    cliptest::addWarpMarkers (clip, {{0.0, 0.0}, {0.5, 0.5}, {0.7, 0.6}, {2.0, 2.0}});

    struct Case
    {
        int x, index;
    };

    for (const auto& c : {Case{50, 1}, Case{55, 1}, Case{56, 2}, Case{45, 1}, Case{44, -1}, Case{65, 2}, Case{66, -1},
                          Case{0, -1}, Case{200, -1}, Case{199, -1}})
    {
        SCOPED_TRACE (c.x);
        EXPECT_EQ (component.warpMarkerIndexAt (c.x), c.index);
    }

    clip.setWarpTime (false);
    EXPECT_EQ (component.warpMarkerIndexAt (50), -1);
}

// The clip's colour is its track's; a deleted clip's component paints nothing and takes no press.
TEST_F (ClipComponentFixture, AComponentOfADeletedClipStaysInert)
{
    auto& clip = waveClip (audioFile ("missing.wav"));
    auto& component = componentFor (clip, 120, 80);
    int selections = 0;
    component.onSelect = [&] (juce::ModifierKeys) { ++selections; };
    const auto press = [&]
    {
        component.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 40.0f}, {},
                                               1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                                               juce::Time::getCurrentTime(), {10.0f, 40.0f},
                                               juce::Time::getCurrentTime(), 1, false));
    };

    EXPECT_EQ (component.getClipColour(), juce::Colour (0xffe74c3c));
    press();
    EXPECT_EQ (selections, 1);
    EXPECT_FALSE (component.isClipGone());

    clip.removeFromParent();
    ASSERT_TRUE (component.isClipGone());
    EXPECT_EQ (component.getClipColour(), juce::Colour (0xff2f8a8f));
    press();
    EXPECT_EQ (selections, 1);
    EXPECT_EQ (cliptest::opaquePixels (paintOf (component), component.getLocalBounds()), 0);
}

// The body in a shade of the track's colour, the selection outline, the takes badge.
TEST_F (ClipComponentFixture, BodyOutlineAndTakesPaintInTheirColours)
{
    auto& clip = waveClip (audioFile ("missing.wav"));
    auto& component = componentFor (clip, 200, 100);

    // The body at y = 60 of the gradient from the lighter to the darker shade of the track's colour.
    const juce::Colour base (0xffe74c3c);
    const auto shade = juce::Colour::fromHSV (base.getHue(), base.getSaturation() * 0.85f, 0.55f, 1.0f);
    const auto expected = shade.brighter (0.14f).interpolatedWith (shade.darker (0.3f), (60.5f - 0.5f) / 99.0f);
    auto image = paintOf (component);
    EXPECT_LE (cliptest::distance (image.getPixelAt (150, 60), expected), 3)
        << image.getPixelAt (150, 60).toDisplayString (true);
    EXPECT_GT (cliptest::distance (image.getPixelAt (0, 75), juce::Colour (0xff1abc9c)), 40);

    component.setSelected (true);
    image = paintOf (component);
    EXPECT_LE (cliptest::distance (image.getPixelAt (0, 75), juce::Colour (0xff1abc9c)), 2);
    EXPECT_LE (cliptest::distance (image.getPixelAt (199, 75), juce::Colour (0xff1abc9c)), 2);
    EXPECT_GT (cliptest::distance (image.getPixelAt (180, 8), juce::Colour (0xff1abc9c)), 40);

    juce::ValueTree takes (engine::IDs::TAKES);
    for (const auto* name : {"one.wav", "two.wav"})
        takes.appendChild (juce::ValueTree (engine::IDs::TAKE).setProperty (engine::IDs::source, name, nullptr),
                           nullptr);
    clip.state.appendChild (takes, nullptr);
    image = paintOf (component);
    EXPECT_LE (cliptest::distance (image.getPixelAt (172, 5), juce::Colour (0xff1abc9c)), 2);
}

// One note is a bar 1/13 of the inner height in the middle; a note begun before the offset starts at the left
// edge, one past the end is left out.
TEST_F (ClipComponentFixture, NotesFillAtLeastAnOctaveAndTheClipsSpan)
{
    auto midi = track->insertMIDIClip ({2.0, 4.0}, ""); // four beats at 120 BPM
    auto& sequence = midi->getSequence();
    sequence.addNote (60, 1.0, 1.0, 100, 0, nullptr);
    auto& component = componentFor (*midi, 204, 134); // inner 200 x 130: 50 px a beat, 13 rows of 10 px

    auto image = paintOf (component);
    const auto rows = inkRows (image, 77);
    ASSERT_FALSE (rows.isEmpty());
    EXPECT_EQ (rows.getFirst(), 62);
    EXPECT_EQ (rows.getLast(), 71);
    EXPECT_EQ (rows.size(), 10);
    EXPECT_NEAR (inkIn (image, image.getBounds()), 50 * 10, 30);

    midi->setOffset (0.75);                            // a beat and a half in: the note's second half shows
    sequence.addNote (60, 5.5, 1.0, 100, 0, nullptr);  // begins at the clip's end
    sequence.addNote (60, -3.0, 2.5, 100, 0, nullptr); // ends before the shown part
    image = paintOf (component);
    EXPECT_EQ (inkRows (image, 3).size(), 10);
    EXPECT_EQ (inkRows (image, 30).size(), 0);
    EXPECT_EQ (inkRows (image, 77).size(), 0);
    EXPECT_NEAR (inkIn (image, image.getBounds()), 25 * 10, 20);
}

// While the left edge is dragged narrower the notes stay put and the left part is cut away.
TEST_F (ClipComponentFixture, NotesKeepTheirPlaceWhileAnEdgeIsDragged)
{
    auto midi = track->insertMIDIClip ({0.0, 2.0}, "");
    midi->getSequence().addNote (60, 3.0, 1.0, 100, 0, nullptr); // the last beat
    auto& component = componentFor (*midi, 204, 134);
    const auto before = inkRows (paintOf (component), 170);
    ASSERT_EQ (before.size(), 10);

    component.gesture.dragMode = ClipComponent::dragTrimStart;
    component.gesture.dragging = true;
    component.gesture.startWidth = 204;
    component.setSize (104, 134);
    const auto image = paintOf (component);
    EXPECT_EQ (inkRows (image, 70), before); // the bar kept its distance to the right edge
    EXPECT_EQ (inkRows (image, 30).size(), 0);
}

// The waveform follows the clip's views: mirrored when reversed, each marker span stretched when warped, channels
// overlaid on a track summed to mono.
TEST_F (ClipComponentFixture, TheWaveformFollowsReversedWarpedAndMonoViews)
{
    const auto file = audioFile ("first-half.wav"); // loud in its first second only
    juce::ChildProcess sox;
    ASSERT_TRUE (sox.start (juce::StringArray{"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", file.getFullPathName(),
                                              "synth", "1", "sine", "200", "pad", "0", "1"}));
    ASSERT_TRUE (sox.waitForProcessToFinish (20000));
    ASSERT_EQ (sox.getExitCode(), 0u);

    struct Case
    {
        const char* name;
        std::function<void (engine::WaveAudioClip&)> set;
        int loudFrom, loudTo, quietFrom, quietTo;
    };

    const Case cases[] = {
        {"plain", [] (engine::WaveAudioClip&) {}, 10, 90, 110, 190},
        {"reversed", [] (engine::WaveAudioClip& c) { c.setIsReversed (true); }, 110, 190, 10, 90},
        {"warped",
         [] (engine::WaveAudioClip& c) {
             cliptest::addWarpMarkers (c, {{0.0, 0.0}, {1.0, 1.5}, {2.0, 2.0}});
         },
         110, 145, 155, 195},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& clip = waveClip (file);
        c.set (clip);
        auto& component = componentFor (clip, 200, 100);
        ASSERT_NE (component.getThumbnail(), nullptr);
        const auto image = paintOf (component);
        const auto height = image.getHeight();
        EXPECT_GT (inkIn (image, {c.loudFrom, 0, c.loudTo - c.loudFrom, height}), 20 * (c.loudTo - c.loudFrom));
        EXPECT_LT (inkIn (image, {c.quietFrom, 0, c.quietTo - c.quietFrom, height}), 3 * (c.quietTo - c.quietFrom));
        clip.removeFromParent();
    }
}

TEST_F (ClipComponentFixture, AMonoSummedTrackOverlaysItsChannels)
{
    const auto file = audioFile ("left.wav");
    ASSERT_TRUE (waveformtest::writeWav (
        file, 2, 1.0, [] (int channel, double t) { return channel == 0 ? waveformtest::loud (0, t) : 0.0f; }));
    auto& clip = waveClip (file, 1.0);
    auto& component = componentFor (clip, 200, 100);
    const juce::Rectangle<int> lowBand (20, 80, 160, 10); // in the silent right channel's half when stacked

    EXPECT_EQ (inkIn (paintOf (component), lowBand), 0);

    juce::ValueTree mono (engine::IDs::PLUGIN);
    mono.setProperty (engine::IDs::type, zell::MonoPlugin::xmlTypeName, nullptr);
    ASSERT_NE (track->pluginList.insertPlugin (mono, 0), nullptr);
    EXPECT_GT (inkIn (paintOf (component), lowBand), 160);
}

// The vertical zoom follows the clip gain; silence in dB still draws at the smallest zoom, not at none.
TEST_F (ClipComponentFixture, ClipGainScalesTheWaveformDownToTheSmallestZoom)
{
    const auto file = audioFile ("tone.wav");
    ASSERT_TRUE (waveformtest::writeWav (file, 1, 2.0, waveformtest::loud));
    auto& clip = waveClip (file);
    auto& component = componentFor (clip, 200, 100);

    struct Case
    {
        float db;
        int atLeast, atMost;
    };

    for (const auto& c : {Case{0.0f, 70, 90}, Case{-6.0f, 34, 46}, Case{-100.0f, 1, 6}})
    {
        SCOPED_TRACE (c.db);
        clip.setGainDB (c.db);
        const auto rows = inkRows (paintOf (component), 60); // clear of the gain handle
        ASSERT_FALSE (rows.isEmpty());
        EXPECT_GE (rows.getLast() - rows.getFirst() + 1, c.atLeast);
        EXPECT_LE (rows.getLast() - rows.getFirst() + 1, c.atMost);
    }
}

// Pixels under the lanes above the rows are neither painted nor clicked.
TEST_F (ClipComponentFixture, TheHiddenTopIsNotPaintedOrHit)
{
    auto& clip = waveClip (audioFile ("missing.wav"));
    auto& component = componentFor (clip, 120, 100);

    component.setHiddenTop (30);
    auto image = paintOf (component);
    EXPECT_EQ (cliptest::opaquePixels (image, {0, 0, 120, 30}), 0);
    EXPECT_GT (cliptest::opaquePixels (image, {0, 30, 120, 1}), 118);
    EXPECT_GT (cliptest::opaquePixels (image, {0, 30, 120, 70}), 120 * 70 * 98 / 100);
    EXPECT_FALSE (component.hitTest (60, 29));
    EXPECT_TRUE (component.hitTest (60, 30));

    component.setMouseDisabled (true);
    EXPECT_FALSE (component.hitTest (60, 50));

    component.setHiddenTop (100);
    EXPECT_EQ (cliptest::opaquePixels (paintOf (component), component.getLocalBounds()), 0);
}

// Fade handles sit at -3 and w - 3 on a clip without fades; the gain readout shows only while the gain is dragged.
TEST_F (ClipComponentFixture, FadeHandlesAndTheGainReadout)
{
    auto& clip = waveClip (audioFile ("missing.wav"));
    clip.setName ("A");
    auto& component = componentFor (clip, 200, 100);
    const juce::Colour yellow (0xffffff00);

    auto image = paintOf (component);
    for (const auto x : {0, 1, 2, 197, 198, 199})
    {
        SCOPED_TRACE (x);
        EXPECT_LE (cliptest::distance (image.getPixelAt (x, 3), yellow), 2);
    }
    EXPECT_GT (cliptest::distance (image.getPixelAt (4, 3), yellow), 60);
    EXPECT_GT (cliptest::distance (image.getPixelAt (195, 3), yellow), 60);

    const juce::Rectangle<int> readout (74, 4, 52, 15);
    const auto quiet = image.getPixelAt (124, 10).getBrightness();
    EXPECT_EQ (inkIn (image, readout), 0);

    clip.setGainDB (-4.5f);
    component.gesture.dragMode = ClipComponent::dragGain;
    image = paintOf (component);
    EXPECT_GT (inkIn (image, readout), 10);
    EXPECT_LT (image.getPixelAt (124, 10).getBrightness(), quiet * 0.7f);
}

// Badges run left to right in their order and stop at the first that does not fit.
TEST_F (ClipComponentFixture, BadgesRunInOrderAndStopAtTheFirstMisfit)
{
    auto& clip = waveClip (audioFile ("missing.wav"));
    clip.setFadeIn (0.001); // short enough to draw no fade line over the badges
    clip.setFadeOut (0.001);
    clip.setFadeInBehaviour (engine::FadeBehaviour::speedRamp);
    clip.setFadeOutBehaviour (engine::FadeBehaviour::speedRamp);
    const juce::StringArray all{"REV", "WARP", "+3 st", "TAPE START", "TAPE STOP"};
    juce::Array<int> widths, starts;

    for (int x = 5; const auto& badge : all)
    {
        widths.add (textWidth (10.0f, badge));
        starts.add (x);
        x += widths.getLast() + 11;
    }

    const auto check = [&] (ClipComponent& component, int first, int count)
    {
        const auto runs = darkRuns (paintOf (component), component.getHeight() - 16);
        ASSERT_EQ (runs.size(), count);

        for (int i = 0, x = 5; i < count; x += widths[first + i] + 11, ++i)
        {
            SCOPED_TRACE (all[first + i]);
            EXPECT_NEAR (runs[i].getStart(), x, 2);
            EXPECT_NEAR (runs[i].getLength(), widths[first + i] + 8, 3);
        }
    };

    // Tape start and stop alone: "TAPE START" does not fit, so the shorter "TAPE STOP" behind it is not drawn.
    ASSERT_LT (widths[4], widths[3]);
    auto& tape = componentFor (clip, widths[3] + 16, 100);
    check (tape, 3, 0);
    tape.setSize (widths[3] + 17, 100);
    check (tape, 3, 1);

    clip.setIsReversed (true);
    clip.setWarpTime (true);
    clip.setPitchChange (3.2f);
    auto& wide = componentFor (clip, 400, 100);
    check (wide, 0, 5);
    wide.setSize (starts[2] + widths[2] + 11, 100);
    check (wide, 0, 2);
    wide.setWarpEditMode (true); // no WARP badge while its markers are edited
    const auto runs = darkRuns (paintOf (wide), 84);
    ASSERT_GE (runs.size(), 2);
    EXPECT_NEAR (runs[1].getLength(), textWidth (10.0f, "+3 st") + 8, 3);
}

// Each plugin effect of the clip gets "FX " and the plugin's short name, after the other badges; other effects none.
TEST_F (ClipComponentFixture, PluginEffectsOfTheClipGetTheirOwnBadges)
{
    auto& clip = waveClip (audioFile ("missing.wav"));
    clip.setFadeIn (0.001);
    clip.setFadeOut (0.001);
    clip.setIsReversed (true);
    auto& effects = *clip.getClipEffects();
    effects.addEffect (edit.getPluginCache().createNewPlugin ("reverb", {}));
    effects.addEffect (edit.getPluginCache().createNewPlugin ("compressor", {}));
    clip.state.getChildWithName (engine::IDs::EFFECTS)
        .appendChild (juce::ValueTree (engine::IDs::EFFECT).setProperty (engine::IDs::type, "normalise", nullptr),
                      nullptr);

    const auto list = effects.getEffects();
    ASSERT_EQ (list.size(), 3u);
    ASSERT_NE (list[0].plugin, nullptr);
    EXPECT_FALSE (list[0].plugin->state.getProperty (engine::IDs::process, true)) << "kept out of the edit's graph";

    juce::StringArray expected{"REV"};

    for (const auto& effect : list)
        if (effect.plugin != nullptr)
            expected.add ("FX " + effect.plugin->getShortName (10).substring (0, 10));

    auto& component = componentFor (clip, 600, 100);
    const auto runs = darkRuns (paintOf (component), 84);
    ASSERT_EQ (runs.size(), expected.size());

    for (int i = 0, x = 5; i < expected.size(); x += textWidth (10.0f, expected[i]) + 11, ++i)
    {
        SCOPED_TRACE (expected[i]);
        EXPECT_NEAR (runs[i].getStart(), x, 2);
        EXPECT_NEAR (runs[i].getLength(), textWidth (10.0f, expected[i]) + 8, 3);
    }

    // Removed through the undo manager, the badge goes and undo brings it back.
    edit.getUndoManager().beginNewTransaction();
    effects.removeEffect (0, &edit.getUndoManager());
    EXPECT_EQ (darkRuns (paintOf (component), 84).size(), expected.size() - 1);
    edit.getUndoManager().undo();
    EXPECT_EQ (darkRuns (paintOf (component), 84).size(), expected.size());
}

// In warp-edit mode the source's transients tick along the bottom at their warp times, once the engine found them.
TEST_F (ClipComponentFixture, TransientsTickAtTheirWarpTimesInWarpEditModeOnly)
{
    const auto file = audioFile ("bursts.wav");
    juce::Random noise (7);
    // Quiet bursts of noise at 0.25, 0.75, 1.25 and 1.75 s: the waveform stays well above the ticks.
    ASSERT_TRUE (waveformtest::writeWav (
        file, 1, 2.0,
        [&] (int, double t)
        { return std::fmod (t - 0.25, 0.5) < 0.03 && t >= 0.25 ? 0.05f * (noise.nextFloat() * 2 - 1) : 0.0f; },
        44100.0));

    auto& clip = waveClip (file);
    cliptest::addWarpMarkers (clip, {{0.0, 0.0}, {1.0, 0.5}, {2.0, 2.0}});
    auto& component = componentFor (clip, 800, 100);
    // A tick is light grey over the red body; the orange marker lines run the whole height.
    const auto isTick = [] (juce::Colour c) { return c.getBrightness() > 0.5f && c.getSaturation() < 0.3f; };
    const auto tickAt = [&] (const juce::Image& image, int x)
    {
        for (int dx = -1; dx <= 1; ++dx)
            if (isTick (image.getPixelAt (x + dx, 95)))
                return true;

        return false;
    };
    const auto ticks = [&] (const juce::Image& image)
    {
        int count = 0;

        for (int x = 2; x < 798; ++x)
            count += isTick (image.getPixelAt (x, 95)) && !isTick (image.getPixelAt (x - 1, 95));

        return count;
    };

    EXPECT_EQ (ticks (paintOf (component)), 0) << "no ticks outside warp-edit mode";
    component.setWarpEditMode (true);
    EXPECT_EQ (ticks (paintOf (component)), 0) << "none until the search has finished";

    auto& manager = clip.getWarpTimeManager();
    ASSERT_TRUE (waveformtest::pumpUntil ([&] { return manager.getTransientTimes().first; }));
    const auto image = paintOf (component);
    const auto found = manager.getTransientTimes().second;
    ASSERT_EQ (found.size(), 4);
    EXPECT_EQ (ticks (image), 4);

    // The markers halve the first second and stretch the second by 1.5; the clip shows 400 px a second.
    for (const auto source : found)
    {
        SCOPED_TRACE (source);
        const auto warp = source <= 1.0 ? source / 2.0 : 0.5 + (source - 1.0) * 1.5;
        EXPECT_TRUE (tickAt (image, juce::roundToInt (warp * 400.0)));
    }

    component.setWarpEditMode (false);
    EXPECT_EQ (ticks (paintOf (component)), 0);
}

// A clip whose source is a pipe or a device is a missing source: nothing opens it (which would wait for ever), its
// clip shows and measures as one without audio, and the log names it once however often it is asked for. A large
// file that is no audio is simply not audio.
TEST_F (ClipComponentFixture, APipeOrADeviceAsSourceIsAMissingSourceNamedOnce)
{
    const auto pipe = audioFile ("pipe.wav"), zeroLink = audioFile ("zero.wav"), huge = audioFile ("huge.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zeroLink, true));
    ASSERT_TRUE (huge.create().wasOk());
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), 100 * 1024 * 1024), 0);

    struct Case
    {
        const char* name;
        juce::File file;
        const char* missingBecause; // nullptr: not missing, only no audio
    };
    const Case cases[] = {{"FIFO", pipe, "it is a pipe, not a regular file"},
                          {"link to /dev/zero", zeroLink, "it is a device, not a regular file"},
                          {"/dev/zero", juce::File ("/dev/zero"), "it is a device, not a regular file"},
                          {"100 MB of zeros", huge, nullptr}};
    auto& files = engine.getAudioFileManager();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const CollectingLogger log;
        {
            const TestWatchdog watchdog (c.name, std::chrono::seconds (2));
            auto& clip = waveClip (c.file);
            auto& component = componentFor (clip, 400, 100);
            EXPECT_EQ (component.getThumbnail() == nullptr, c.missingBecause != nullptr);
            EXPECT_TRUE (component.getThumbnail() == nullptr || component.getThumbnail()->getTotalLength() == 0.0);
            EXPECT_TRUE (paintOf (component).isValid());
            EXPECT_EQ (cache->getThumbnail (c.file)->getTotalLength(), 0.0);
            EXPECT_EQ (clip.getSourceLength(), 0.0);
            EXPECT_FALSE (files.getInfo (c.file).isValid());
            EXPECT_EQ (files.createReaderFor (c.file), nullptr);
            EXPECT_FALSE (engine::ClipStreamReader (files, c.file, false).isValid());
        }

        if (c.missingBecause == nullptr)
            EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
        else
            EXPECT_EQ (log.lines, juce::StringArray ("Missing audio source " + c.file.getFullPathName() + ": " +
                                                     c.missingBecause + "."));
    }
}

namespace
{
/** A clip component on the screen that counts its paints. */
struct CountingClipComponent : public ClipComponent
{
    using ClipComponent::ClipComponent;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        ClipComponent::paint (g);
    }

    int paints = 0;
};

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace

// What a paint keeps between paints goes stale with every change that alters it: after a rename, a new track
// colour, notes added, moved or removed, a warp marker moved or a pitch change, the next paint is the paint of a
// component built afresh, and the component asks for that paint itself (the colour is the track's: the timeline
// repaints for it).
TEST_F (ClipComponentFixture, EveryChangeOfTheClipShowsAtTheNextPaint)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    const auto file = audioFile ("tone.wav");
    ASSERT_TRUE (waveformtest::writeWav (file, 1, 2.0, waveformtest::loud));
    auto& wave = waveClip (file);
    cliptest::addWarpMarkers (wave, {{0.0, 0.0}, {1.0, 1.0}, {2.0, 2.0}});
    auto midi = track->insertMIDIClip ({2.0, 4.0}, "Bass");
    auto& sequence = midi->getSequence();
    sequence.addNote (60, 0.5, 1.0, 100, 0, nullptr);
    sequence.addNote (67, 2.0, 0.5, 100, 0, nullptr);

    struct Case
    {
        const char* name;
        engine::Clip* clip;
        std::function<void()> change;
        bool repaintsItself;
    };

    const Case cases[] = {
        {"renamed", midi.get(), [&] { midi->setName ("Walking bass"); }, true},
        {"recoloured", midi.get(), [&] { track->setColour (juce::Colour (0xff3498db)); }, false},
        {"note added", midi.get(), [&] { sequence.addNote (48, 3.0, 0.5, 100, 0, nullptr); }, true},
        {"note moved", midi.get(), [&] { sequence.getNotes().getFirst()->setStartAndLength (1.5, 0.25, nullptr); },
         true},
        {"note removed", midi.get(), [&] { sequence.removeNote (*sequence.getNotes().getLast(), nullptr); }, true},
        {"warp marker moved", &wave,
         [&]
         {
             wave.state.getChildWithName (engine::IDs::WARPMARKERS)
                 .getChild (1)
                 .setProperty (engine::IDs::warpTime, 1.6, nullptr);
         },
         true},
        {"pitch changed", &wave, [&] { wave.setPitchChange (3.0f); }, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CountingClipComponent shown (*c.clip, *cache);
        shown.setBounds (40, 40, 300, 90);

        if (auto* thumbnail = shown.getThumbnail())
            ASSERT_TRUE (waveformtest::pumpUntil ([thumbnail] { return thumbnail->isFullyLoaded(); }));

        shown.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        shown.setVisible (true);
        ASSERT_TRUE (waveformtest::pumpUntil ([&] { return shown.paints > 0; }, 5000));
        const auto before = paintOf (shown);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        shown.paints = 0;

        c.change();
        const auto after = paintOf (shown);
        shown.paints = 0;
        EXPECT_FALSE (sameImages (before, after)) << "the change does not show";

        ClipComponent fresh (*c.clip, *cache);
        fresh.setSize (300, 90);
        EXPECT_TRUE (sameImages (after, paintOf (fresh))) << "a cached part is stale";

        if (c.repaintsItself)
            EXPECT_TRUE (waveformtest::pumpUntil ([&] { return shown.paints > 0; }, 2000))
                << "the component did not repaint itself";

        shown.removeFromDesktop();
    }
}

// A MIDI clip of 20,000 notes paints only those under the area being painted, and draws there what a paint of the
// whole clip draws.
TEST_F (ClipComponentFixture, AClipOfManyNotesPaintsOnlyTheNotesInView)
{
    auto midi = track->insertMIDIClip ({0.0, 500.0}, ""); // 1,000 beats at 120 BPM
    auto& sequence = midi->getSequence();
    juce::Random random (54);

    for (int i = 0; i < 20000; ++i)
        sequence.addNote (36 + random.nextInt (48), i * 0.05, 0.005 + random.nextInt (8) * 0.25, 100, 0, nullptr);

    sequence.addNote (40, 0.0, 999.0, 100, 0, nullptr); // one note across the whole clip
    auto& component = componentFor (*midi, 2004, 104);  // 2 px a beat
    const auto whole = paintOf (component);
    EXPECT_GT (component.getNotesDrawnByLastPaint(), 19000);

    const juce::Rectangle<int> area (1000, 0, 40, 104); // beats 499 .. 519
    juce::Image part (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (part);
        g.reduceClipRegion (area);
        component.paint (g);
    }

    EXPECT_LT (component.getNotesDrawnByLastPaint(), 700);
    EXPECT_GT (component.getNotesDrawnByLastPaint(), 400);

    // The notes' rows, a pixel in from the area's sides, where the outline's smoothing meets the clipping.
    for (int y = 6; y < area.getBottom() - 2; ++y)
        for (int x = area.getX() + 1; x < area.getRight() - 1; ++x)
            ASSERT_EQ (part.getPixelAt (x, y), whole.getPixelAt (x, y)) << x << ", " << y;
}
