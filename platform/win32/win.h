#pragma once

// The one way the backend includes the Windows API: without min/max macros and the rarely
// used parts of the headers, plus the few of those parts it does use. <windows.h> must come
// first, so the order below is kept by hand.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// clang-format off
#include <windows.h>
#include <mmsystem.h>
#include <objbase.h>
#include <oleauto.h>
// clang-format on
