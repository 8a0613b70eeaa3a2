#include "platform/AudioDriverNames.h"

namespace zell::platform
{
AudioDriverNames audioDriverNames()
{
    return {"JACK", "ALSA", {}};
}
} // namespace zell::platform
