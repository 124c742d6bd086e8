#pragma once

// The UTF-8 helpers live in common/, shared with the update installer.
#include "common/utf8.h"
