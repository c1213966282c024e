#pragma once

// The settings store lives with the other platform pieces.
#include "common/settings.h"
