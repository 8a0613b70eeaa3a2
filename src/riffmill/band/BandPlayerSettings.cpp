/*
 * Ties each master effect setting to its key and to the player's member for it, in two tables of
 * member pointers. applyBandPlayerSettings walks both tables, asks the reader for each key and
 * hands the result to the row's setter, so a new setting needs a table row and no new code there.
 */
#include "riffmill/band/BandPlayerSettings.h"

#include "riffmill/band/SongPreviewPlayer.h"

namespace band
{
const std::array<MasterFxSwitch, 4>& masterFxSwitches()
{
    using V = MasterFx::Values;
    static const std::array<MasterFxSwitch, 4> switches{{
        {"arrangerEqOn", &V::eqOn, &MasterFx::setEqOn},
        {"arrangerCompOn", &V::compOn, &MasterFx::setCompOn},
        {"arrangerDelayOn", &V::delayOn, &MasterFx::setDelayOn},
        {"arrangerReverbOn", &V::reverbOn, &MasterFx::setReverbOn},
    }};
    return switches;
}

const std::array<MasterFxValue, 12>& masterFxValues()
{
    using V = MasterFx::Values;
    // Key, field and setter of a row must name the same setting: the pointers share one type, so a
    // mix-up still compiles. A row fewer than the array's size also compiles and leaves null
    // pointers at the end.
    static const std::array<MasterFxValue, 12> values{{
        {"arrangerEqLow", 0.0, -12.0, 12.0, &V::eqLow, &MasterFx::setEqLow},
        {"arrangerEqMid", 0.0, -12.0, 12.0, &V::eqMid, &MasterFx::setEqMid},
        {"arrangerEqHigh", 0.0, -12.0, 12.0, &V::eqHigh, &MasterFx::setEqHigh},
        {"arrangerCompThresh", -18.0, -60.0, 0.0, &V::compThresh, &MasterFx::setCompThresh},
        {"arrangerCompRatio", 3.0, 1.0, 20.0, &V::compRatio, &MasterFx::setCompRatio},
        {"arrangerCompMakeup", 0.0, 0.0, 24.0, &V::compMakeup, &MasterFx::setCompMakeup},
        {"arrangerDelayTime", 300.0, 20.0, 1200.0, &V::delayTime, &MasterFx::setDelayTime},
        {"arrangerDelayFb", 0.35, 0.0, 0.95, &V::delayFb, &MasterFx::setDelayFb},
        {"arrangerDelayMix", 0.25, 0.0, 1.0, &V::delayMix, &MasterFx::setDelayMix},
        {"arrangerReverbSize", 0.5, 0.0, 1.0, &V::reverbSize, &MasterFx::setReverbSize},
        {"arrangerReverbDamp", 0.5, 0.0, 1.0, &V::reverbDamp, &MasterFx::setReverbDamp},
        {"arrangerReverbMix", 0.28, 0.0, 1.0, &V::reverbMix, &MasterFx::setReverbMix},
    }};
    return values;
}
} // namespace band

void applyBandPlayerSettings (SongPreviewPlayer& player, const SettingsNumberReader& read)
{
    auto& fx = player.masterFx;

    player.setMasterGain ((float)read ("rmMasterGain", 0.75));

    // Values go in before the switches, so an effect being turned on already has its settings.
    for (const auto& value : band::masterFxValues())
        (fx.*value.set) ((float)read (value.key, value.defaultValue));

    for (const auto& flag : band::masterFxSwitches())
        (fx.*flag.set) (read (flag.key, 0.0) > 0.5);
}
