// Pictures of windows, and PNG files written and read through Windows' imaging codecs.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/image.h"

namespace quarn {

// The window as it is on screen, frame included, once it has painted itself afresh; origin
// is where its client area's top-left pixel lies in the picture. False with error when it
// cannot be captured.
bool CaptureWindow(HWND window, Image& image, POINT& clientOrigin, std::string& error);
// The same without asking the window to paint first: what it shows now.
bool CopyWindowPixels(HWND window, Image& image, POINT& clientOrigin, std::string& error);

// A 32-bit top-down bitmap whose pixels (0x00RRGGBB, top row first) are at *pixels.
HBITMAP CreatePictureBitmap(HDC dc, int width, int height, uint32_t** pixels);

// Two pictures next to each other, top-aligned, a gap of the background colour between them.
Image SideBySide(const Image& left, const Image& right, int gap, uint32_t background);

bool SavePng(const Image& image, const std::string& path, std::string& error);
bool LoadPng(const std::string& path, Image& image, std::string& error);

}  // namespace quarn
