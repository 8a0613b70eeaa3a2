#include "riffmill/band/BandPlayerSettings.h"

#include "riffmill/band/SongPreviewPlayer.h"

void applyBandPlayerSettings (SongPreviewPlayer& player, const SettingsNumberReader& read)
{
    const auto number = [&read] (const char* key, double fallback) { return (float)read (key, fallback); };
    const auto on = [&read] (const char* key) { return read (key, 0.0) > 0.5; };
    auto& fx = player.masterFx;

    player.setMasterGain (number ("rmMasterGain", 0.75));

    fx.setEqLow (number ("arrangerEqLow", 0.0));
    fx.setEqMid (number ("arrangerEqMid", 0.0));
    fx.setEqHigh (number ("arrangerEqHigh", 0.0));
    fx.setEqOn (on ("arrangerEqOn"));
    fx.setCompThresh (number ("arrangerCompThresh", -18.0));
    fx.setCompRatio (number ("arrangerCompRatio", 3.0));
    fx.setCompMakeup (number ("arrangerCompMakeup", 0.0));
    fx.setCompOn (on ("arrangerCompOn"));
    fx.setDelayTime (number ("arrangerDelayTime", 300.0));
    fx.setDelayFb (number ("arrangerDelayFb", 0.35));
    fx.setDelayMix (number ("arrangerDelayMix", 0.25));
    fx.setDelayOn (on ("arrangerDelayOn"));
    fx.setReverbSize (number ("arrangerReverbSize", 0.5));
    fx.setReverbDamp (number ("arrangerReverbDamp", 0.5));
    fx.setReverbMix (number ("arrangerReverbMix", 0.28));
    fx.setReverbOn (on ("arrangerReverbOn"));
}
