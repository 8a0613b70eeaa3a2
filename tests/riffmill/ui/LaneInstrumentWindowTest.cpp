/*
 * Checks the lane instrument window from its plain rules up to the sound it makes. The first tests
 * call the size, layout and text rules and the decoding of saved states directly, without an
 * engine. The window tests then open real windows on an engine that also knows TestFormat, and
 * read from the instrument which programs and states reached it. The last test puts the engine on
 * the Null device, where run() processes the blocks and collects the output, and numpy measures
 * the frequency and peak of what was collected.
 */
#include "LaneInstrumentTestFormat.h"

#include "../../engine/EngineTestSupport.h"
#include "../../engine/devices/DeviceTestSupport.h"
#include "../../engine/plugins/TestVst3Support.h"

#include "engine/devices/NullAudioIODevice.h"
#include "riffmill/band/ChordInputListener.h"
#include "riffmill/band/LaneInstrumentState.h"
#include "riffmill/ui/LaneInstrumentRules.h"
#include "riffmill/ui/LaneInstrumentWindow.h"

#include <gtest/gtest.h>

using laneinstrumenttest::TestFormat;
using laneinstrumenttest::TestInstrument;
namespace rules = riffmill::laneinstrument;

//======================================================================================================================
TEST (LaneInstrumentRules, SizeFollowsTheEditorWithAMinimumWidthAndTheStripBelow)
{
    struct Case
    {
        std::optional<juce::Rectangle<int>> editor;
        juce::Rectangle<int> expected;
    };

    // The width is the editor's but at least 520, and 110 is added to the height: 400x300 gives
    // 520x410, 900x200 gives 900x310, and no editor leaves the bare strip of 520x110.
    for (const auto& c : {Case{juce::Rectangle<int> (400, 300), {520, 410}},
                          Case{juce::Rectangle<int> (900, 200), {900, 310}}, Case{std::nullopt, {520, 110}}})
    {
        SCOPED_TRACE (c.expected.toString());
        EXPECT_EQ (rules::contentBounds (c.editor), c.expected);
    }
}

TEST (LaneInstrumentRules, HintAndKeyboardShareTheBottomStrip)
{
    // The strip is the lowest 110 of 410 pixels, so it starts at y 300. The hint runs from 302 to
    // 332 with 8 pixels free at each side, the keyboard from 336 to 406 with 4 at each side.
    const auto tall = rules::layout ({0, 0, 520, 410});
    EXPECT_EQ (tall.hint, juce::Rectangle<int> (8, 302, 504, 30));
    EXPECT_EQ (tall.keyboard, juce::Rectangle<int> (4, 336, 512, 70));

    // Content lower than the strip: the strip is all of it, the hint row shrinks and the keyboard never goes negative.
    const auto low = rules::layout ({0, 0, 520, 20});
    // With 20 pixels in all, the hint keeps its margin of 2 above and below and is left with 16 of
    // its 30.
    EXPECT_EQ (low.hint, juce::Rectangle<int> (8, 2, 504, 16));
    EXPECT_EQ (low.keyboard.getHeight(), 0);
}

TEST (LaneInstrumentRules, TitleAndHints)
{
    // The first argument of hint says whether the instrument opened. When it did not, the error
    // follows the name after a colon, and the colon goes too when there is no error text.
    EXPECT_EQ (rules::title ("ZellTestSine", "Bass"), "ZellTestSine - Bass lane");
    EXPECT_TRUE (rules::hint (true, "X", {}).startsWith ("Choose a sound in the instrument, then close this window"));
    EXPECT_EQ (rules::hint (false, "Synth", "no such file"), "Could not open Synth: no such file");
    EXPECT_EQ (rules::hint (false, "Synth", {}), "Could not open Synth");
}

TEST (LaneInstrumentState, OnlyWellFormedBase64WithBytesDecodes)
{
    juce::MemoryBlock four ("abcd", 4);
    // JUCE's own form of base64: the number of bytes, a dot, then the characters, six of them for
    // four bytes.
    const auto good = four.toBase64Encoding();

    struct Case
    {
        juce::String text;
        bool decodes;
    };

    // Among the refused texts are one without a dot, counts of zero and below zero, four bytes
    // promised with two characters instead of six, counts far beyond the characters given (one of
    // them past the 32-bit int range), six characters with some outside the alphabet, and a good
    // text behind a leading space.
    for (const auto& c :
         {Case{good, true}, Case{"", false}, Case{"hello", false}, Case{"0.", false}, Case{"-5.AAAA", false},
          Case{"4.AA", false}, Case{"99999999.A", false}, Case{"4000000000.AAAA", false}, Case{"4.AA!A!A", false},
          Case{" 4." + good.fromFirstOccurrenceOf (".", false, false), false}})
    {
        SCOPED_TRACE (c.text);
        const auto block = decodeSavedState (c.text);
        EXPECT_EQ (block.has_value(), c.decodes);

        if (block.has_value())
            EXPECT_EQ (*block, four);
    }
}

//======================================================================================================================
namespace
{
/** An engine whose format manager knows the tests' own format as well as VST3. */
class LaneInstrumentWindowTest : public engine::test::EngineFixture
{
protected:
    // The manager takes ownership of the format. This has to happen before a window is opened, as
    // the description's format is looked up there.
    LaneInstrumentWindowTest() { engine.getPluginManager().pluginFormatManager.addFormat (new TestFormat()); }

    // The devices are closed in the destructor's body, while the gui member and the base fixture
    // still exist.
    ~LaneInstrumentWindowTest() override { engine.getDeviceManager().closeDevices(); }

    // By default there is nothing to restore: an empty state, and -1 for no program.
    std::unique_ptr<LaneInstrumentWindow> open (const juce::PluginDescription& d, const juce::String& state = {},
                                                int program = -1)
    {
        return std::make_unique<LaneInstrumentWindow> (engine, d, 1, "Bass", state, program);
    }

    // Only for a window whose description made a TestInstrument. After a failed opening the
    // instrument is null, and for another plugin the cast gives null; either would be dereferenced
    // here.
    static TestInstrument& testInstrument (LaneInstrumentWindow& window)
    {
        return *dynamic_cast<TestInstrument*> (window.instrument.get());
    }

    engine::NullAudioIODevice& openNull()
    {
        auto& devices = engine.getDeviceManager();
        // The setup is stored before initialise so that the device opens with it. The 48000 Hz
        // must match the rate written into the script of frequencyAndPeak.
        engine.getPropertyStorage().setXmlProperty (engine::SettingID::audiosettings,
                                                    engine::test::nullDeviceSetup (48000.0, 256));
        // Manual mode is set before the device exists; run() then drives it block by block.
        devices.getNullDeviceType().setManualModeForNewDevices (true);
        devices.initialise (0, 2);
        auto* device = devices.getNullDevice();
        EXPECT_NE (device, nullptr) << devices.getLastError();
        return *device;
    }

    /** Runs blocks of the device and returns its left output end to end. */
    static std::vector<float> run (engine::NullAudioIODevice& device, int blocks)
    {
        std::vector<float> out;

        for (int i = 0; i < blocks; ++i)
        {
            // One block at a time, because getLastOutput gives the latest output only and each
            // block has to be copied before the next is processed.
            device.processBlocks (1);
            const auto& last = device.getLastOutput();
            out.insert (out.end(), last.getReadPointer (0), last.getReadPointer (0) + last.getNumSamples());
        }

        return out;
    }

    /** The strongest frequency and the peak of the samples, read by numpy; -1 and 0 when silent. */
    static std::pair<double, double> frequencyAndPeak (const std::vector<float>& samples)
    {
        // The samples go to python as raw 32-bit floats, which the script reads as little-endian.
        const auto file = juce::File::createTempFile (".raw");
        file.replaceWithData (samples.data(), samples.size() * sizeof (float));
        juce::String output;
        // The Hann window keeps a tone that falls between two bins from smearing over the
        // spectrum. The answer is the nearest bin: 32 blocks of 256 samples are 8192, which makes
        // bins of 48000 / 8192 = 5.86 Hz, so a reading can be up to 2.93 Hz off. That is why the
        // callers allow 3 Hz: 440 Hz reads as 439.45, 261.6 Hz as 263.67. Peaks up to 1e-4 count
        // as silence.
        const auto script = "import sys, numpy as np\n"
                            "a = np.fromfile(sys.argv[1], dtype='<f4')\n"
                            "peak = float(np.abs(a).max()) if len(a) else 0.0\n"
                            "f = np.fft.rfftfreq(len(a), 1 / 48000.0)\n"
                            "s = np.abs(np.fft.rfft(a * np.hanning(len(a))))\n"
                            "print('%.2f %.4f' % (f[np.argmax(s)] if peak > 1e-4 else -1, peak))\n";
        EXPECT_EQ (engine::test::runPython (script, {file.getFullPathName()}, output), 0) << output;
        file.deleteFile();
        const auto fields = juce::StringArray::fromTokens (output.trim(), " ", {});
        return {fields[0].getDoubleValue(), fields[1].getDoubleValue()};
    }

    // Keeps JUCE's message manager up for the windows. As a member it is ready before the
    // constructor's body runs and goes after the destructor's body, while windows are locals of
    // the tests and are gone earlier.
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F (LaneInstrumentWindowTest, TheWindowTakesTheEditorsSizeByTheRuleAndFollowsItsResizes)
{
    struct Case
    {
        const char* editor;
        // A height of -1 means it is not known beforehand and is worked out from the editor that
        // was actually made.
        int width, height;
    };

    // Without an editor of its own the instrument gets the generic one, sized by the framework.
    for (const auto& c : {Case{"400x300", 520, 410}, Case{"900x200", 900, 310}, Case{"none", 520, -1}})
    {
        SCOPED_TRACE (c.editor);
        auto window = open (TestFormat::describe ("Tester", c.editor));
        EXPECT_EQ (window->getName(), "Tester - Bass lane");
        EXPECT_TRUE (window->isVisible());
        EXPECT_FALSE (window->isResizable());
        EXPECT_EQ (window->getContentComponent(), &window->getContent());
        ASSERT_NE (window->getContent().getEditor(), nullptr);
        EXPECT_EQ (window->getContent().getWidth(), c.width);
        // The generic editor picks its own height, so the rule is checked against that height plus
        // the strip's 110.
        EXPECT_EQ (window->getContent().getHeight(),
                   c.height > 0 ? c.height : window->getContent().getEditor()->getHeight() + 110);
        // The generic editor has to appear for "none" and for no other case. The juce::String
        // makes this a comparison of text rather than of pointers.
        EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (window->getContent().getEditor()) != nullptr,
                   juce::String (c.editor) == "none");
    }

    auto window = open (TestFormat::describe ("Tester", "400x300"));
    // Resizes the editor as a plugin would do by itself. The content must follow to 700 by 350 +
    // 110 = 460, with the hint at 350 + 2 = 352 and 700 - 16 = 684 wide.
    window->getContent().getEditor()->setSize (700, 350);
    EXPECT_EQ (window->getContent().getBounds().getWidth(), 700);
    EXPECT_EQ (window->getContent().getHeight(), 460);
    EXPECT_EQ (window->getContent().getHint().getBounds(), juce::Rectangle<int> (8, 352, 684, 30));
    // The window's client area follows its content.
    const auto border = window->getContentComponentBorder();
    EXPECT_EQ (window->getWidth() - border.getLeftAndRight(), 700);
    EXPECT_EQ (window->getHeight() - border.getTopAndBottom(), 460);
}

TEST_F (LaneInstrumentWindowTest, TheKeyboardCoversTheLanesNotesAndTheHintTellsWhatToDo)
{
    auto window = open (TestFormat::describe ("Tester", "400x300"));
    auto& keyboard = window->getContent().getKeyboard();
    // From 24 to 108 are seven octaves and a note, 50 white keys. At 14 pixels each they need 700,
    // more than the keyboard's 512, so the key it starts at matters and is checked as well.
    EXPECT_EQ (keyboard.getRangeStart(), 24);
    EXPECT_EQ (keyboard.getRangeEnd(), 108);
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 36.0f);
    EXPECT_EQ (keyboard.getKeyWidth(), 14.0f);
    EXPECT_TRUE (keyboard.isEnabled());
    EXPECT_EQ (keyboard.getBounds(), juce::Rectangle<int> (4, 336, 512, 70));

    auto& hint = window->getContent().getHint();
    EXPECT_EQ (hint.getText(), rules::hint (true, "Tester", {}));
    EXPECT_EQ (hint.findColour (juce::Label::textColourId), juce::Colour (0xffeceef2u));
    // Long text is squeezed to 70 percent of its width before it is cut off.
    EXPECT_EQ (hint.getMinimumHorizontalScale(), 0.7f);

    // The picture: the editor at the top, then the hint's text and the keyboard's white keys on the dark strip.
    const auto picture = window->getContent().createComponentSnapshot (window->getContent().getLocalBounds());
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lane-instrument.png");
    juce::FileOutputStream out (file);
    // A FileOutputStream on an existing file starts at its end, so the picture of an earlier run
    // has to be rewound over and cut away first.
    out.setPosition (0);
    out.truncate();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    // The point lies inside the 400x300 editor, above the strip that starts at y 300.
    EXPECT_EQ (picture.getPixelAt (200, 150), laneinstrumenttest::SizedEditor::colour);
    // This point lies in the keyboard, which covers y 336 to 406, and must be as bright as a white
    // key.
    EXPECT_GT (picture.getPixelAt (10, 395).getBrightness(), 0.8f);
}

TEST_F (LaneInstrumentWindowTest, AnInstanceThatCannotBeMadeShowsWhyWithTheKeyboardOff)
{
    // A well-formed state and a program are passed too, so the restoring step is also met with no
    // instrument to restore into.
    auto window = open (TestFormat::describe ("Broken", "400x300"), "4.AAAAAA", 1);
    EXPECT_EQ (window->instrument, nullptr);
    EXPECT_EQ (window->getContent().getEditor(), nullptr);
    EXPECT_EQ (window->getContent().getHint().getText(),
               juce::String ("Could not open Broken: ") + TestFormat::refusal);
    EXPECT_FALSE (window->getContent().getKeyboard().isEnabled());
    // Without an editor the content shrinks to the bare strip, whatever size the description asked
    // for.
    EXPECT_EQ (window->getContent().getWidth(), 520);
    EXPECT_EQ (window->getContent().getHeight(), 110);

    // A description no format of the manager knows: the framework's own error follows the name.
    juce::PluginDescription unknown = TestFormat::describe ("Elsewhere", "none");
    // Changed after describe, so that no format of the manager matches and TestFormat is not asked
    // at all.
    unknown.pluginFormatName = "NoSuchFormat";
    auto other = open (unknown);
    // Only the beginning is compared, as the rest is the framework's own wording.
    EXPECT_TRUE (other->getContent().getHint().getText().startsWith ("Could not open Elsewhere: "));
}

// A sound kept with processing suspended comes back in a new window; a program the instrument lacks and a state
// that does not decode are ignored, and the state wins over the program.
TEST_F (LaneInstrumentWindowTest, TheSavedSoundComesBackAndBadOnesAreIgnored)
{
    const auto d = TestFormat::describe ("Tester", "none");
    // Declared outside the block so that it outlives the first window: the sound has to come back
    // from the kept values alone.
    LaneInstrumentSound kept;
    {
        auto window = open (d);
        *testInstrument (*window).tone = 0.8f;
        testInstrument (*window).setCurrentProgram (2);
        kept = readSound (*window->instrument);
        // Reading the sound must leave the instrument processing again, or the open window would
        // stay silent.
        EXPECT_FALSE (window->instrument->isSuspended());
    }
    EXPECT_EQ (kept.program, 2);
    ASSERT_TRUE (decodeSavedState (kept.state).has_value());

    auto restored = open (d, kept.state, kept.program);
    EXPECT_NEAR (testInstrument (*restored).tone->get(), 0.8f, 1e-6f);
    EXPECT_EQ (testInstrument (*restored).program, 2);
    // Exactly one state must arrive; applying it twice would leave the same tone and show only in
    // this counter.
    EXPECT_EQ (testInstrument (*restored).statesSet, 1);

    struct Case
    {
        juce::String state;
        int program, programsSet, statesSet;
    };

    // Of programs 0 to 2, 5 is out of range and -1 means none, so neither reaches the instrument,
    // while 1 does. A state that does not decode is dropped without taking the program with it:
    // "not base64" with 1 still sets the program once. The kept state with program 0 sets both,
    // once each.
    for (const auto& c : {Case{{}, 5, 0, 0}, Case{{}, -1, 0, 0}, Case{{}, 1, 1, 0}, Case{"not base64", 1, 1, 0},
                          Case{"0.", -1, 0, 0}, Case{kept.state, 0, 1, 1}})
    {
        SCOPED_TRACE (c.state + " " + juce::String (c.program));
        auto window = open (d, c.state, c.program);
        auto& instrument = testInstrument (*window);
        EXPECT_EQ (instrument.programsSet, c.programsSet);
        EXPECT_EQ (instrument.statesSet, c.statesSet);
        // 0.8 is the tone of the kept state, 0.5 the parameter's default when no state arrived.
        EXPECT_NEAR (instrument.tone->get(), c.statesSet > 0 ? 0.8f : 0.5f, 1e-6f);
    }
}

// On the Null device: the on-screen keyboard's A4 sounds at 440 Hz and stops when the window closes while it is
// held; a note the listener forwards to the player's collector sounds, and none once the target is removed.
TEST_F (LaneInstrumentWindowTest, ZellTestSineSoundsFromItsKeyboardAndFromTheListener)
{
    // The device runs before a window opens, so the instrument is prepared at the device's 48000
    // Hz, as checked below.
    auto& device = openNull();
    const auto sine = engine::test::addKnownTestPlugin (engine, "ZellTestSine");
    ASSERT_TRUE (sine.name.isNotEmpty());

    {
        // Program indexes count from 0, so 1 is the second program. The block ends the window's
        // life while its note is still held.
        auto window = open (sine, {}, 1);
        ASSERT_NE (window->instrument, nullptr);
        EXPECT_EQ (window->instrument->getSampleRate(), 48000.0);
        EXPECT_EQ (window->getName(), "ZellTestSine - Bass lane");
        // ZellTestSine has no editor of its own.
        EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (window->getContent().getEditor()), nullptr);

        window->keyboardState.noteOn (1, 69, 1.0f);
        // Four blocks, about 21 ms, are thrown away so that the start of the note does not get
        // into the measurement.
        run (device, 4);
        const auto [frequency, peak] = frequencyAndPeak (run (device, 32));
        EXPECT_NEAR (frequency, 440.0, 3.0);
        EXPECT_NEAR (peak, 0.5, 0.01); // program 2's level
    }

    // No note-off was sent, so exact silence here shows that closing the window took its
    // instrument off the device.
    EXPECT_EQ (frequencyAndPeak (run (device, 16)).second, 0.0);

    ChordInputListener listener;
    auto window = open (sine, {}, 0);
    // The listener is given the address of a collector that belongs to the window's player, so the
    // target has to be cleared before the window goes.
    listener.setForwardTarget (&window->player.getMidiMessageCollector());
    // The collector places messages by their time stamps in seconds on JUCE's millisecond counter,
    // hence the factor, and it expects a stamp other than 0.
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes() * 0.001; };
    // Middle C, about 261.6 Hz: another pitch than the first window's, so what is measured cannot
    // be that note.
    listener.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, 0.8f).withTimeStamp (now()));
    run (device, 4);
    const auto [frequency, peak] = frequencyAndPeak (run (device, 32));
    EXPECT_NEAR (frequency, 261.6, 3.0);
    EXPECT_NEAR (peak, 0.25, 0.01);

    // The held note is ended and its tail run off while the target is still set. Otherwise it
    // would go on sounding and hide whether the next note got through.
    listener.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOff (1, 60).withTimeStamp (now()));
    run (device, 4);
    listener.setForwardTarget (nullptr);
    // Sent with no target, so it must not reach the player: the blocks measured afterwards have to
    // be exactly silent.
    listener.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 72, 0.8f).withTimeStamp (now()));
    run (device, 4);
    EXPECT_EQ (frequencyAndPeak (run (device, 16)).second, 0.0);
}
