/*
 * Returns a fixed table, its entries in the struct's field order.
 */
#include "platform/AudioDriverNames.h"

namespace zell::platform
{
AudioDriverNames audioDriverNames()
{
    return {"JACK", "ALSA", {}, "Windows Audio"};
}
} // namespace zell::platform
