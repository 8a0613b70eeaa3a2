/*
 * Checks what the program's own plugin types show to the engine and keep in saved edits:
 * registration, names, channel counts, parameter texts, peak metering and stored state. The
 * fixture registers the types when it is constructed, so a test can create them by type name or
 * through makePlugin, which puts each on a new track. The state tests change parameters and plain
 * settings, then either load the edit's XML into a second edit or restore from a tree made by
 * hand, and compare the results.
 */
#include "plugins/OwnPluginTestSupport.h"

#include "engine/PluginManager.h"
#include "plugins/GatePlugin.h"
#include "plugins/LimiterPlugin.h"
#include "plugins/MonoPlugin.h"
#include "plugins/PluginIdentifiers.h"
#include "plugins/SoundFontPlugin.h"
#include "plugins/StripMeterPlugin.h"

namespace zell::test
{

using OwnPluginsTest = OwnPluginFixture;

TEST_F (OwnPluginsTest, TypesRegisterInStartUpOrderOnceAndCreateWithTheirNames)
{
    const auto names = engine.getPluginManager().getBuiltInTypeNames();
    const juce::StringArray expected{"soundFont", "zellLimiter", "zellGate", "zellStripMeter", "zellMono"};
    // The comparison starts at soundFont, so other built-in types may stand before or after the
    // expected run. Without the ASSERT a missing name would make the loop index from -1.
    const auto first = names.indexOf ("soundFont");
    ASSERT_GE (first, 0);

    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (names[first + i], expected[i]);

    EXPECT_EQ (getOwnPluginTypeNames(), expected);
    // The fixture's constructor has already made the first call on this engine.
    EXPECT_FALSE (registerOwnPluginTypes (engine)); // a second registration is refused

    struct Case
    {
        const char* type;
        const char* name;
        const char* shortName;
        const char* description;
        // Parameter IDs in the order the plugin lists them; the arrays are compared whole, so a
        // changed order fails too.
        juce::StringArray parameters;
    };

    const Case cases[] = {
        {"zellGate", "Noise Gate", "Gate", "Gate Plugin", {"threshold", "range", "release"}},
        {"zellLimiter", "Limiter", "Lim", "Limiter Plugin", {"gain", "ceiling", "release"}},
        {"zellStripMeter", "Strip Meter", "Meter", "Strip Meter Plugin", {}},
        {"zellMono", "Mono", "Mono", "Mono Plugin", {}},
        {"soundFont", "SoundFont", "SF", "SoundFont GM Instrument", {}},
    };

    auto& edit = createEdit();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        // Created by type name and not put on a track, unlike the plugins from makePlugin.
        auto plugin = edit.getPluginCache().createNewPlugin (c.type, {});
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getPluginType(), c.type);
        EXPECT_EQ (plugin->getName(), c.name); // the default font is beside the test program
        EXPECT_EQ (plugin->getShortName (1), c.shortName);
        EXPECT_EQ (plugin->getSelectableDescription(), c.description);

        juce::StringArray ids;

        for (auto* p : plugin->getAutomatableParameters())
            ids.add (p->paramID);

        EXPECT_EQ (ids, c.parameters);
    }
}

TEST_F (OwnPluginsTest, ChannelCountsAndInstrumentFlags)
{
    auto& edit = createEdit();
    auto gate = makePlugin<GatePlugin> (edit);
    auto limiter = makePlugin<LimiterPlugin> (edit);
    auto font = makePlugin<SoundFontPlugin> (edit);

    // The casts give both elements one type, without which the braced list could not be deduced.
    for (engine::Plugin* p : {(engine::Plugin*)gate.get(), (engine::Plugin*)limiter.get()})
    {
        EXPECT_EQ (p->getNumOutputChannelsGivenInputs (1), 1);
        EXPECT_EQ (p->getNumOutputChannelsGivenInputs (2), 2);
        // The output count follows the input only up to stereo, so a third input adds no output.
        EXPECT_EQ (p->getNumOutputChannelsGivenInputs (3), 2);
        EXPECT_FALSE (p->isSynth());
    }

    // The instrument gives stereo whatever the number of inputs, even for none.
    EXPECT_EQ (font->getNumOutputChannelsGivenInputs (0), 2);
    EXPECT_EQ (font->getNumOutputChannelsGivenInputs (5), 2);
    EXPECT_TRUE (font->isSynth() && font->takesMidiInput() && font->producesAudioWhenNoAudioInput());
    EXPECT_FALSE (font->takesAudioInput());
}

TEST_F (OwnPluginsTest, ValueTextsAndTypedText)
{
    auto& edit = createEdit();
    auto gate = makePlugin<GatePlugin> (edit);
    auto limiter = makePlugin<LimiterPlugin> (edit);

    struct Case
    {
        engine::AutomatableParameter* parameter;
        float value;
        const char* text;
    };

    // Several rows mark rounding edges. -79.95 dB still reads "Off" while -79.9 dB is shown as a
    // number, so the limit lies between them. 150.5 ms gives 150 and 151.5 ms gives 152, so halves
    // go to the even number.
    const Case cases[] = {
        {limiter->getGainParameter(), -12.34f, "-12.3 dB"}, {limiter->getCeilingParameter(), 0.0f, "0.0 dB"},
        {gate->getRangeParameter(), -40.0f, "-40.0 dB"},    {gate->getThresholdParameter(), -80.0f, "Off"},
        {gate->getThresholdParameter(), -79.95f, "Off"},    {gate->getThresholdParameter(), -79.9f, "-79.9 dB"},
        {gate->getReleaseParameter(), 150.6f, "151 ms"},    {gate->getReleaseParameter(), 150.5f, "150 ms"},
        {limiter->getReleaseParameter(), 151.5f, "152 ms"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (c.parameter->valueToString (c.value), c.text);
    }

    // Typed text is read by its number and the unit is ignored. Text without a number gives 0.
    EXPECT_FLOAT_EQ (limiter->getGainParameter()->stringToValue ("12 dB"), 12.0f);
    EXPECT_FLOAT_EQ (gate->getReleaseParameter()->stringToValue ("250.5 ms"), 250.5f);
    EXPECT_FLOAT_EQ (gate->getThresholdParameter()->stringToValue ("Off"), 0.0f);
}

TEST_F (OwnPluginsTest, RaisePeaksKeepsTheHighestUntilTaken)
{
    PeakPair peaks{};
    const float left[] = {0.1f, -0.7f, 0.3f};
    const float right[] = {0.2f, 0.25f, -0.4f};

    // Peaks are absolute values: -0.7 on the left and -0.4 on the right win although both are
    // negative.
    raisePeaks (peaks, left, right, 3);
    EXPECT_FLOAT_EQ (peaks[0], 0.7f);
    EXPECT_FLOAT_EQ (peaks[1], 0.4f);

    const float quiet[] = {0.05f, 0.0f, 0.0f};
    raisePeaks (peaks, quiet, nullptr, 3); // lower levels leave the peaks alone
    EXPECT_FLOAT_EQ (peaks[0], 0.7f);

    // Taking a peak returns it and sets it back to 0, so the second take finds nothing. Only the
    // left is taken here; the right keeps its 0.4.
    EXPECT_FLOAT_EQ (takePeak (peaks[0]), 0.7f);
    EXPECT_FLOAT_EQ (takePeak (peaks[0]), 0.0f);

    raisePeaks (peaks, quiet, nullptr, 3); // no right channel: the right peak follows the left
    // The left starts again from 0 after being taken and rises to 0.05. The same 0.05 is offered
    // to the right, but it cannot lower the 0.4 still held there.
    EXPECT_FLOAT_EQ (peaks[0], 0.05f);
    EXPECT_FLOAT_EQ (peaks[1], 0.4f);
}

TEST_F (OwnPluginsTest, EveryPluginsStateIsAPluginElementThatLoadsBackUnchanged)
{
    auto& edit = createEdit();
    auto* um = &edit.getUndoManager();
    auto gate = makePlugin<GatePlugin> (edit);
    auto limiter = makePlugin<LimiterPlugin> (edit);
    auto meter = makePlugin<StripMeterPlugin> (edit);
    auto mono = makePlugin<MonoPlugin> (edit);
    auto font = makePlugin<SoundFontPlugin> (edit);

    // A new gate saved as it is carries no threshold; it loads as -80 dB, "Off".
    EXPECT_FALSE (gate->state.hasProperty (IDs::gateThreshold));

    limiter->getGainParameter()->setParameter (6.5f, juce::sendNotification);
    limiter->getCeilingParameter()->setParameter (-3.0f, juce::sendNotification);
    limiter->getReleaseParameter()->setParameter (250.0f, juce::sendNotification);
    gate->getRangeParameter()->setParameter (-60.0f, juce::sendNotification);
    // The bypass, the font file, the drum kit and the instrument are not automatable parameters.
    // The parameter loop below does not reach them, so they are read back through their own
    // getters at the end.
    gate->setGateBypass (true);
    font->setSoundFontFile ("/usr/share/sounds/sf2/TimGM6mb.sf2");
    font->setDrumKit (8);
    font->setInstrument (24);

    // Parameters are undoable; plain settings are not.
    EXPECT_TRUE (um->canUndo());
    // The state passes through text, as in a saved file, so a property that cannot be written and
    // read as an XML attribute would show up as a difference.
    const auto xml = edit.state.createXml()->toString();

    auto loaded = juce::ValueTree::fromXml (xml);
    ASSERT_TRUE (loaded.isValid());
    auto& copy = createEdit (loaded);

    // Returns the first plugin of a type on the copy's audio tracks, or null if there is none. The
    // test inserts one plugin of each type, so the type is enough to pair a copy with its
    // original.
    auto find = [&copy] (const char* type)
    {
        for (auto* track : copy.getAudioTracks())
            for (auto* p : track->pluginList.getPlugins())
                if (p->getPluginType() == type)
                    return engine::Plugin::Ptr (p);

        return engine::Plugin::Ptr();
    };

    for (engine::Plugin* original :
         std::initializer_list<engine::Plugin*>{gate.get(), limiter.get(), meter.get(), mono.get(), font.get()})
    {
        SCOPED_TRACE (original->getPluginType());
        auto again = find (original->getPluginType().toRawUTF8());
        ASSERT_NE (again, nullptr);
        // Compares the contents of the two trees; they are separate trees in separate edits.
        EXPECT_TRUE (again->state.isEquivalentTo (original->state));

        for (auto* p : original->getAutomatableParameters())
            EXPECT_EQ (again->getAutomatableParameterByID (p->paramID)->getCurrentValue(), p->getCurrentValue());
    }

    // The counted pointer from find is gone after this statement, so the raw pointer relies on the
    // plugin staying on its track in copy.
    auto gateAgain = dynamic_cast<GatePlugin*> (find ("zellGate").get());
    EXPECT_FLOAT_EQ (gateAgain->getThresholdParameter()->getCurrentValue(), -80.0f);
    EXPECT_EQ (gateAgain->getThresholdParameter()->valueToString (-80.0f), "Off");
    EXPECT_TRUE (gateAgain->isGateBypassed());

    auto fontAgain = dynamic_cast<SoundFontPlugin*> (find ("soundFont").get());
    EXPECT_EQ (fontAgain->getSoundFontFile(), "/usr/share/sounds/sf2/TimGM6mb.sf2");
    EXPECT_EQ (fontAgain->getDrumKit(), 8);
    EXPECT_EQ (fontAgain->getInstrument(), 24);

    // The strip meter and mono plugins keep nothing but the engine's attributes.
    for (engine::Plugin* p : std::initializer_list<engine::Plugin*>{meter.get(), mono.get()})
        for (int i = 0; i < p->state.getNumProperties(); ++i)
            EXPECT_TRUE (juce::StringArray ({"type", "id", "enabled", "process"})
                             .contains (p->state.getPropertyName (i).toString()))
                << p->state.getPropertyName (i).toString();
}

TEST_F (OwnPluginsTest, RestoreTakesPresentPropertiesAndDropsMissingOnes)
{
    auto& edit = createEdit();
    auto limiter = makePlugin<LimiterPlugin> (edit);
    // Differs from the default of -1 dB, so both the reset by the restore and its undo can be
    // seen.
    limiter->getCeilingParameter()->setParameter (-6.0f, juce::sendNotification);
    limiter->getReleaseParameter()->setParameter (500.0f, juce::sendNotification);

    // Begins a new undo step. Without it, the undo below could also take back the -6 dB set just
    // above, and the last ceiling check would fail.
    edit.getUndoManager().beginNewTransaction();
    // Carries gain and release but no ceiling. It is filled with a null undo manager, so building
    // it leaves no trace in the edit's history.
    juce::ValueTree from (engine::IDs::PLUGIN);
    from.setProperty (IDs::limGain, 3.0f, nullptr);
    from.setProperty (IDs::limRelease, 40.0f, nullptr);
    limiter->restorePluginStateFromValueTree (from);

    EXPECT_FLOAT_EQ (limiter->getGainParameter()->getCurrentValue(), 3.0f);
    EXPECT_FLOAT_EQ (limiter->getReleaseParameter()->getCurrentValue(), 40.0f);
    EXPECT_FLOAT_EQ (limiter->getCeilingParameter()->getCurrentValue(), -1.0f); // back to its default
    // The property is removed and not written as -1, so a default stays absent from the state,
    // like the threshold of a new gate.
    EXPECT_FALSE (limiter->state.hasProperty (IDs::limCeiling));

    edit.getUndoManager().undo(); // the restore went through the undo manager
    EXPECT_FLOAT_EQ (limiter->getCeilingParameter()->getCurrentValue(), -6.0f);

    auto gate = makePlugin<GatePlugin> (edit);
    gate->setGateBypass (true);
    // The tree has no properties, so a bypass kept as true shows that the restore leaves that
    // setting alone.
    gate->restorePluginStateFromValueTree (juce::ValueTree (engine::IDs::PLUGIN));
    EXPECT_TRUE (gate->isGateBypassed()); // a plain setting is not restored this way
}

} // namespace zell::test
