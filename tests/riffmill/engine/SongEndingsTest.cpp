/*
 * Checks what follows a song's last bar: which ending its settings select, how long it lasts and
 * which notes or level changes it writes. fourBars makes a short song that closes on C,
 * makeChordTimeline and resolveStyle prepare it, and addSongEnding appends to the lanes it is
 * given and returns the number of bars added. The tests then read the lanes from T, the tick where
 * the song itself ends. One test also renders the whole bed, to see that its length, last chord
 * and MIDI events agree with the ending.
 */
#include "RenderTestSongs.h"

#include "riffmill/engine/GuitarShape.h"
#include "riffmill/engine/SongEndings.h"

using namespace riffmill;
using namespace rendertest;

namespace
{
/** Six empty band lanes, the melody holding one note at the given tick and pitch (none when the tick is < 0). */
RenderTracks bandLanes (double melodyTick = -1.0, int melodyPitch = 67)
{
    RenderTracks lanes;
    // The tests address lanes by position, with the melody at 4 and the drums at 5, so this order
    // must stay.
    for (const char* name : {"pad", "bass", "piano", "guitar", "melody", "drums"})
    {
        RenderTrack lane;
        lane.name = name;
        lanes.push_back (lane);
    }

    if (melodyTick >= 0.0)
        lanes[4].events = {{melodyTick, true, melodyPitch, 90, -1}, {melodyTick + 240, false, melodyPitch, 0, -1}};

    return lanes;
}

/** The notes an ending added, as "from-to:pitch@velocity", in order; the ending writes each off after its on. */
juce::String notesFrom (const RenderTrack& lane, double after)
{
    juce::StringArray out;
    // Each note-on is paired with the event right after it, so this reads only lanes where the two
    // stand side by side. Comparing i + 1 with the size keeps an empty lane from wrapping the
    // unsigned count.
    for (size_t i = 0; i + 1 < lane.events.size(); ++i)
    {
        const auto& on = lane.events[i];
        if (on.on && on.tick >= after)
            out.add (juce::String (on.tick) + "-" + juce::String (lane.events[i + 1].tick) + ":" +
                     juce::String (on.note) + "@" + juce::String (on.velocity));
    }
    return out.joinIntoString (" ");
}

// Each chord fills one bar, so T is 4 * beatsPerBar * 480 ticks: 7680 with four beats and 11520
// with six.
Song fourBars (int beatsPerBar, const char* word)
{
    auto song = songOf ({section ("Verse", {"G", "F"}), section ("Outro", {"C", "C"})});
    song.beatsPerBar = beatsPerBar;
    song.endingStyle = word;
    return song;
}
} // namespace

// The word is trimmed but keeps its case. Only the exact word button gets one bar; Button is
// treated like any other word and gets two. An empty style gives no ending unless addEnding turns
// it into hold, and none wins over addEnding.
TEST (SongEndings, WordsAndLengths)
{
    struct Case
    {
        const char* style;
        bool addEnding;
        const char* word;
        int bars;
    };
    const Case cases[] = {
        {" button ", false, "button", 1},
        {"Button", false, "Button", 2},
        {"", false, "", 0},
        {"", true, "hold", 2},
        {"none", true, "none", 0},
        {"None", false, "None", 0},
        {" none ", true, "none", 0},
        {"classic", false, "classic", 2},
        {"fade", false, "fade", 2},
        {"\tfade\n", true, "fade", 2},
    };

    for (const auto& c : cases)
    {
        Song song;
        song.endingStyle = c.style;
        song.addEnding = c.addEnding;
        EXPECT_EQ (endingWord (song), c.word) << c.style;
        EXPECT_EQ (endingBarsFor (endingWord (song)), c.bars) << c.style;
        // The players ask the song itself, and it answers by the same rule.
        EXPECT_EQ (song.hasEnding(), c.bars > 0) << c.style;
    }
}

// Button is a half-beat hit of 240 ticks and hold lasts two bars. Classic in 3/4 strikes the three
// beats of the first bar for 264 ticks each, then lets a chord fill the second bar from 7200 to
// 8640. A word without a figure of its own plays as hold.
TEST (SongEndings, StruckEndingsPlayTheirFigures)
{
    struct Case
    {
        const char* word;
        int beatsPerBar;
        // The melody joins in only if this note falls in the last section, with one tick of
        // leeway: in 4/4 that section starts at 3840, so 3839 still counts and 3838 does not.
        double melodyTick; // the melody's last note, -1 for none
        const char* pad;
        const char* bass;
        const char* melody;
        const char* drums;
    };

    // Four bars: T is 7680 in 4/4 and 5760 in 3/4. The last section starts at bar 3.
    const Case cases[] = {
        {"button", 4, 5000, "7680-7920:60@80 7680-7920:52@80 7680-7920:55@80", "7680-7920:36@96", "7680-7920:72@96",
         "7680-7710:49@110 7680-7710:36@110"},
        {"classic", 3, -1,
         "5760-6024:60@60 5760-6024:52@60 5760-6024:55@60 6240-6504:60@68 6240-6504:52@68 6240-6504:55@68 "
         "6720-6984:60@76 6720-6984:52@76 6720-6984:55@76 7200-8640:60@78 7200-8640:52@78 7200-8640:55@78",
         "5760-6024:36@78 6240-6504:43@86 6720-6984:43@94 7200-8640:36@100", "",
         "5760-5790:36@100 6240-6270:38@100 6720-6750:36@100 7200-7230:49@116 7200-7230:36@110"},
        {"hold", 3, 2879, "5760-8640:60@62 5760-8640:52@62 5760-8640:55@62", "5760-8640:36@84", "5760-8640:72@88",
         "5760-5790:49@108 5760-5790:36@100"},
        {"anything", 4, 3839, "7680-11520:60@62 7680-11520:52@62 7680-11520:55@62", "7680-11520:36@84",
         "7680-11520:72@88", "7680-7710:49@108 7680-7710:36@100"},
        {"hold", 4, 3838, "7680-11520:60@62 7680-11520:52@62 7680-11520:55@62", "7680-11520:36@84", "",
         "7680-7710:49@108 7680-7710:36@100"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.word) + " in " + juce::String (c.beatsPerBar) + " at " +
                      juce::String (c.melodyTick));
        const auto song = fourBars (c.beatsPerBar, c.word);
        const auto timeline = makeChordTimeline (song);
        const double end = 4.0 * c.beatsPerBar * 480;
        auto lanes = bandLanes (c.melodyTick);

        EXPECT_EQ (addSongEnding (lanes, timeline, resolveStyle (song), song),
                   juce::String (c.word) == "button" ? 1 : 2);
        EXPECT_EQ (notesFrom (lanes[0], end), c.pad);
        EXPECT_EQ (notesFrom (lanes[1], end), c.bass);
        EXPECT_EQ (notesFrom (lanes[4], end), c.melody);
        EXPECT_EQ (notesFrom (lanes[5], end), c.drums);
        // The piano and guitar strike the same moments as the pad.
        EXPECT_EQ (notesFrom (lanes[2], end).isEmpty(), juce::String (c.pad).isEmpty());
        // The guitar's pitches depend on its shape, so here it only has to play; the capo case
        // below compares exact notes.
        EXPECT_FALSE (notesFrom (lanes[3], end).isEmpty());
    }

    // The guitar holds its capo shape and the piano sits around E4.
    auto song = fourBars (4, "button");
    song.capoShift = 2;
    auto lanes = bandLanes();
    addSongEnding (lanes, makeChordTimeline (song), resolveStyle (song), song);
    EXPECT_EQ (notesFrom (lanes[2], 7680), "7680-7920:60@88 7680-7920:64@88 7680-7920:67@88");
    // The song sounds in C, so the shape is looked up two semitones lower, at pitch class 10, and
    // the capo's 2 is added back to each pitch.
    juce::StringArray shape;
    for (const int pitch : guitarShape (10, {0, 4, 7}, 10)) // the written chord under capo 2 is A#
        shape.add ("7680-7920:" + juce::String (pitch + 2) + "@86");
    EXPECT_EQ (notesFrom (lanes[3], 7680), shape.joinIntoString (" "));
}

// Levels fall in eight equal steps from the lane's own level, the first change coming one step
// after T. Over 3840 ticks a step is 480: the bass at 80 drops by 10 each time, while a lane at
// 100 passes 87.5, 75 and 62.5, written as 88, 75 and 63.
TEST (SongEndings, FadeRepeatsTheLastChordWhileTheLevelsFall)
{
    for (const bool writtenMelody : {false, true})
    {
        SCOPED_TRACE (writtenMelody ? "held melody" : "generated melody");
        auto song = fourBars (4, "fade");
        song.lvlBass = 80;
        // With a written melody in the last section, the melody lane holds one note through the
        // fade; without it that held note must be absent.
        if (writtenMelody)
            song.sections.getReference (1).melNotes.add ({0, 7, 4});

        const auto timeline = makeChordTimeline (song);
        auto lanes = bandLanes (4000);
        ASSERT_EQ (addSongEnding (lanes, timeline, resolveStyle (song), song), 2);

        for (const auto& lane : lanes)
        {
            juce::StringArray levels;
            for (const auto& level : lane.levels)
                levels.add (juce::String (level.tick) + ":" + juce::String (level.value));

            EXPECT_EQ (levels.joinIntoString (" "),
                       lane.name == "bass" ? "8160:70 8640:60 9120:50 9600:40 10080:30 10560:20 11040:10 11520:0"
                                           : "8160:88 8640:75 9120:63 9600:50 10080:38 10560:25 11040:13 11520:0")
                << lane.name;
        }

        // The generators play the two extra bars after the end, nothing before it, nothing past the fade.
        for (const char* name : {"pad", "bass", "piano", "guitar", "drums"})
        {
            // These lanes start out empty, so whatever they hold was put there by the ending.
            const auto& events = findTrack (lanes, name)->events;
            ASSERT_FALSE (events.empty()) << name;
            for (const auto& e : events)
            {
                EXPECT_GE (e.tick, 7680.0) << name;
                EXPECT_LE (e.tick, 11520.0 + 480.0) << name;
            }
        }

        EXPECT_EQ (notesFrom (lanes[4], 7680).contains ("7680-11520:72@90"), writtenMelody);
    }
}

// The fade plays the last chord's slot twice, so its length follows the slot and not the bar. A
// quarter-bar chord in 4/4 lasts 480 ticks: the song ends at 5760 + 480 = 6240 and the fade takes
// 960 ticks, or half a bar.
TEST (SongEndings, FadeLevelsSpanExactlyTheMusicItPlays)
{
    struct Case
    {
        const char* name;
        int beatsPerBar;
        bool compound;
        double lastFraction; // of the last chord; 0 = whole bar
        bool split;
        double end, fade, bars; // T, the fade's ticks and its bars
    };

    // A 12/8 slot is a 3-beat half bar, and a short last chord is short in any meter: the fade repeats that slot.
    const Case cases[] = {
        {"12/8", 6, true, 0.0, false, 11520.0, 2880.0, 1.0},
        {"4/4 half bar", 4, false, 0.0, true, 6720.0, 1920.0, 1.0},
        {"4/4 quarter bar", 4, false, 0.25, false, 6240.0, 960.0, 0.5},
        {"4/4 whole bar", 4, false, 0.0, false, 7680.0, 3840.0, 2.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto song = fourBars (c.beatsPerBar, "fade");
        song.compound = c.compound;
        auto& last = song.sections.getReference (1).chords.getReference (1);
        last.split = c.split;
        last.barFraction = c.lastFraction;
        song.sections.getReference (1).melNotes.add ({0, 7, 4});

        const auto timeline = makeChordTimeline (song);
        EXPECT_DOUBLE_EQ (endingTicks (timeline, song), c.fade);
        auto lanes = bandLanes (c.end - 480.0);
        EXPECT_DOUBLE_EQ (addSongEnding (lanes, timeline, resolveStyle (song), song), c.bars);

        for (const auto& lane : lanes)
        {
            ASSERT_EQ (lane.levels.size(), 8u) << lane.name;
            EXPECT_DOUBLE_EQ (lane.levels.front().tick, c.end + c.fade / 8.0) << lane.name;
            EXPECT_DOUBLE_EQ (lane.levels.back().tick, c.end + c.fade) << lane.name;
            EXPECT_EQ (lane.levels.back().value, 0) << lane.name;
        }

        // The held chord tones end where the volume reaches 0; no generated note starts after it.
        for (const char* name : {"pad", "bass"})
        {
            double lastOff = 0.0;
            for (const auto& e : findTrack (lanes, name)->events)
            {
                // Note-offs are mapped to 0 and pass, so the limit applies to note-ons only.
                EXPECT_LT (e.on ? e.tick : 0.0, c.end + c.fade) << name;
                if (!e.on)
                    lastOff = juce::jmax (lastOff, e.tick);
            }
            EXPECT_DOUBLE_EQ (lastOff, c.end + c.fade) << name;
        }

        EXPECT_TRUE (notesFrom (lanes[4], c.end).contains (juce::String (c.end) + "-" + juce::String (c.end + c.fade)))
            << notesFrom (lanes[4], c.end);

        // The bed agrees: its ending chord, its length and the end of a feature part held past the song.
        song.features[0].midi = midiOf ({{0.0, 100000.0, 60, 100}});
        // The feature note lasts 100000 ticks, far beyond these songs, so its note-off shows where
        // the render cuts it.
        const auto bed = renderSong (song);
        EXPECT_DOUBLE_EQ (bed.chords.getLast().lengthBeats, c.fade / 480.0);
        // A split last chord leaves out half a bar and a quarter-bar one three quarters, so the
        // latter gives 4 - 0.75 + 0.5 = 3.75 bars.
        EXPECT_NEAR (bed.lengthBars, 4.0 - (c.split ? 0.5 : 0.0) - (c.lastFraction > 0 ? 0.75 : 0.0) + c.bars, 1.0e-6);

        const auto file = fileOf (bed);
        const auto* feature = laneTrack (file, bed, "Feature 1");
        ASSERT_NE (feature, nullptr);
        double featureEnd = 0.0, volumeEnd = 0.0;
        for (const auto* holder : *feature)
            if (holder->message.isNoteOff())
                featureEnd = holder->message.getTimeStamp();
        // Controller 7 is channel volume, and the loop keeps the time of the last one, where the
        // fade reaches its end.
        for (const auto* holder : *laneTrack (file, bed, "pad"))
            if (holder->message.isController() && holder->message.getControllerNumber() == 7)
                volumeEnd = holder->message.getTimeStamp();
        EXPECT_DOUBLE_EQ (featureEnd, c.end + c.fade);
        EXPECT_DOUBLE_EQ (volumeEnd, c.end + c.fade);
    }
}

TEST (SongEndings, MutedLanesStaySilentAndTwelveEightEndsInWholeBars)
{
    auto song = fourBars (4, "hold");
    // The bass is muted for the whole song and the drums are off only in the last section; the
    // ending has to obey both.
    song.muteBass = true;
    song.sections.getReference (1).lanePatterns.drums = "off";
    auto lanes = bandLanes();
    addSongEnding (lanes, makeChordTimeline (song), resolveStyle (song), song);
    EXPECT_EQ (notesFrom (lanes[1], 0), "");
    EXPECT_EQ (notesFrom (lanes[5], 0), "");
    EXPECT_FALSE (notesFrom (lanes[0], 0).isEmpty());

    // 12/8 slots are half-bar pieces of 3 beats; the held chord still lasts two bars of 6 beats.
    auto compound = fourBars (6, "hold");
    compound.compound = true;
    auto compoundLanes = bandLanes();
    addSongEnding (compoundLanes, makeChordTimeline (compound), resolveStyle (compound), compound);
    // A bar of six beats has 2880 ticks, so two bars run from 11520 to 17280, twice the length of
    // a fade in the same meter.
    EXPECT_EQ (notesFrom (compoundLanes[1], 0), "11520-17280:36@84");
}
