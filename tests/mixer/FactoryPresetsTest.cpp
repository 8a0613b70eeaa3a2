/*
 * Checks the factory preset tables against the plugins they are meant for. One test walks the
 * presets of every listed type, makes a plugin of that type and looks each value name up on it, so
 * a misspelt name or a number out of range fails. The other compares a few chosen presets with
 * literal copies, entry by entry, so their order counts too. The fixture registers the engine's
 * built-in types before either test runs, since the first creates plugins by type name.
 */
#include "engine/EngineTestSupport.h"
#include "engine/PluginManager.h"
#include "mixer/FactoryPresets.h"

namespace engine::test
{

struct FactoryPresetsTest : public EngineFixture
{
    FactoryPresetsTest() { engine.getPluginManager().registerEngineBuiltInTypes(); }
};

TEST_F (FactoryPresetsTest, EveryValueNameIsAParameterOrPropertyOfItsType)
{
    // The program's own plugins register elsewhere; this binary checks them when they are known.
    const juce::StringArray programTypes{"zellLimiter", "zellGate"};
    const auto types = zell::typesWithFactoryPresets();
    // An exact count: giving another type presets, or taking a type's presets away, means changing
    // this number too.
    EXPECT_EQ (types.size(), 12);
    auto& edit = createEdit();
    auto track = edit.insertNewAudioTrack ({nullptr, nullptr});

    for (auto& type : types)
    {
        SCOPED_TRACE (type);
        const auto& presets = zell::factoryPresetsFor (type);
        EXPECT_FALSE (presets.empty());
        auto plugin = edit.getPluginCache().createNewPlugin (type, {});

        // Only the two program types may be missing. For another type a null plugin fails the
        // assertion below, and a program type that can be created goes through the same checks as
        // the rest.
        if (plugin == nullptr && programTypes.contains (type))
            continue;

        ASSERT_NE (plugin, nullptr);
        track->pluginList.insertPlugin (plugin, 0);
        const auto props = plugin->getPropertyNames();

        for (const auto& preset : presets)
        {
            SCOPED_TRACE (preset.name);
            EXPECT_FALSE (preset.values.empty());

            for (const auto& value : preset.values)
            {
                // A length in beats becomes the delay's "length" by the song tempo.
                const auto name = value.name == "lengthBeats" && type == "delay" ? juce::String ("length") : value.name;
                auto* param = plugin->getAutomatableParameterByID (name);
                const bool isProp = props.contains (juce::Identifier (name));
                EXPECT_TRUE (param != nullptr || isProp) << value.name;

                // A name that is only a property skips this block, so it may carry a text and its
                // number has no range to meet.
                if (param != nullptr) // in the parameter's own range, and numeric
                {
                    EXPECT_FALSE (value.text.has_value()) << value.name;
                    // The slack of 1.0e-6 lets a value at the very end of the range pass despite
                    // rounding.
                    EXPECT_GE (value.value, param->valueRange.start - 1.0e-6) << value.name;
                    EXPECT_LE (value.value, param->valueRange.end + 1.0e-6) << value.name;
                }
            }
        }
    }

    // A type without presets gives an empty list, and so does an empty type name.
    EXPECT_TRUE (zell::factoryPresetsFor ("volume").empty());
    EXPECT_TRUE (zell::factoryPresetsFor ("").empty());
}

TEST_F (FactoryPresetsTest, ValuesKeepTheirOrderUnitsAndTexts)
{
    struct Case
    {
        const char* type;
        int presetIndex;
        const char* presetName;
        // Names and values run in parallel: the loop below indexes both by the number of names, so
        // each case needs as many values as names.
        std::vector<const char*> names;
        std::vector<double> values;
    };

    // The compressor's threshold is a linear gain: -18 dB is 10^(-18/20), about 0.126. It is
    // rounded to float because the comparison below allows only a few units in the last place of a
    // double.
    const Case cases[] = {
        {"compressor",
         0,
         "Gentle vocal",
         {"threshold", "ratio", "attack", "release", "output gain", "input gain"},
         {(float)std::pow (10.0, -18.0 / 20.0), 1.0 / 3.0, 10, 120, 4, 0}},
        {"delay", 3, "Quarter-note echo (song tempo)", {"lengthBeats", "feedback", "mix proportion"}, {1, -10, 0.22}},
        {"reverb",
         7,
         "100% wet (for an FX channel)",
         {"room size", "damping", "wet level", "dry level", "width", "mode"},
         {0.6, 0.4, 0.333, 0, 1, 0}},
        {"airwindows_deess",
         2,
         "Strong (harsh S's)",
         {"intense", "maxds", "freq", "dry level", "wet level"},
         {0.7, 0.35, 0.5, 0, 1}},
        {"4bandEq",
         6,
         "Telephone / lo-fi",
         {"Low-pass freq", "Low-pass gain", "Low-pass Q", "Mid freq 1", "Mid gain 1", "Mid Q 1", "Mid freq 2",
          "Mid gain 2", "Mid Q 2", "High-pass freq", "High-pass gain", "High-pass Q"},
         {400, -15, 0.7, 1500, 6, 0.8, 3000, 3, 1, 3500, -15, 0.7}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        const auto& presets = zell::factoryPresetsFor (c.type);
        // Asserted rather than expected, because the index is used right after.
        ASSERT_LT (c.presetIndex, (int)presets.size());
        const auto& preset = presets[(size_t)c.presetIndex];
        EXPECT_EQ (preset.name, juce::String (c.presetName));
        ASSERT_EQ (preset.values.size(), c.names.size());

        for (size_t i = 0; i < c.names.size(); ++i)
        {
            EXPECT_EQ (preset.values[i].name, juce::String (c.names[i]));
            EXPECT_DOUBLE_EQ (preset.values[i].value, c.values[i]) << c.names[i];
        }
    }

    const auto& filter = zell::factoryPresetsFor ("lowpass");
    ASSERT_EQ (filter.size(), 6u);
    // A value without a text reads as "" here and fails the comparison.
    EXPECT_EQ (filter[0].values[0].text.value_or (""), "highpass");
    EXPECT_EQ (filter[5].values[0].text.value_or (""), "lowpass");
    EXPECT_DOUBLE_EQ (filter[5].values[1].value, 800.0);
    EXPECT_EQ (&zell::factoryPresetsFor ("reverb"), &zell::factoryPresetsFor ("reverb")); // built once
}

} // namespace engine::test
