#include "app/ZellboxApplication.h"

START_JUCE_APPLICATION (ZellboxApplication)
