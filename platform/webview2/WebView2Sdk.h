#pragma once

// The SDK's declarations, restored at build time; the build puts a shim for its EventToken.h
// include on the path, since mingw-w64 spells that header in lower case.
#include <WebView2.h>
#include <windows.h>
