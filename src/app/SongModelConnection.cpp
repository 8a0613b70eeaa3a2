/*
 * Wraps the program's data folder and settings in the interface the song model asks through, then
 * registers that adapter and the pattern lookups.
 */
#include "app/SongModelConnection.h"

#include "app/DataFolder.h"
#include "app/Settings.h"
#include "riffmill/engine/PatternNameLookups.h"
#include "riffmill/model/ModelHost.h"

namespace zell
{
namespace
{
class ShellModelHost final : public riffmill::ModelHost
{
public:
    juce::File dataFolder() const override { return zell::dataFolder(); }

    juce::String getSetting (const juce::String& key, const juce::String& fallback) const override
    {
        return settings::getString (key, fallback);
    }

    void setSetting (const juce::String& key, const juce::String& value) override { settings::setString (key, value); }
};
} // namespace

void connectSongModel()
{
    // Static because the model is handed its address, which must stay valid after this function
    // returns; later calls pass the same object.
    static ShellModelHost host;
    riffmill::setModelHost (&host);
    riffmill::installSongPatternLookups();
}
} // namespace zell
