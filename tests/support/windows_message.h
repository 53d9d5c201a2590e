#pragma once

// Forced into every test of the Windows build. Qt declares the Windows message type MSG
// without defining it and can stream it to a debug output; a QCOMPARE or QFETCH of a Json
// value makes the compiler weigh Json's conversion to every type that could be streamed, MSG
// among them, and the C++ library refuses to look into a type that is not yet defined. With
// MSG defined the conversion is simply found not to exist.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
