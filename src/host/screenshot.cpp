/*
 * Copies a window's pixels through a GDI bitmap into an Image, joins two images, and converts
 * between Image and PNG through WIC. CaptureWindow forces a repaint and then relies on
 * CopyWindowPixels, which takes its bitmap from CreatePictureBitmap. SavePng and LoadPng start COM
 * for their own duration, obtain the factory and run a chain of steps in which the first failing
 * HRESULT stops the rest and ends up in the error text. Captured and loaded pixels both have their
 * top byte cleared, so they share one form.
 */
#include "host/screenshot.h"

#include <wincodec.h>

#include <algorithm>

#include "win32/top_down_bitmap.h"

namespace quarn {

namespace {

// The length -1 makes the counts include the terminator: "abc" gives 4, and the last resize cuts
// it to 3. When the conversion fails, n is 0 and the result is an empty string.
std::wstring Wide(const std::string& s) {
  const int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], n);
  w.resize(w.size() - 1);
  return w;
}

std::string Hr(const char* what, HRESULT hr) {
  char text[96];
  wsprintfA(text, "%s failed (HRESULT 0x%08lX)", what, static_cast<unsigned long>(hr));
  return text;
}

// Owns one COM reference and releases it at the end of the scope; copying is barred because two
// owners would release it twice. Taking the address exposes the raw pointer for a call to fill,
// without releasing what it held, so each object is filled once.
template <typename T>
struct ComPtr {
  T* p = nullptr;
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

// COM for this thread for as long as one codec call runs.
struct ComScope {
  HRESULT hr;
  ComScope() : hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    // Only a successful start is balanced, including S_FALSE for a thread already in COM; a
    // refused one must not be.
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

bool Factory(ComPtr<IWICImagingFactory>& factory, std::string& error) {
  const HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) error = Hr("creating the imaging factory", hr);
  return SUCCEEDED(hr);
}

}  // namespace

// The bitmap owns the pixel memory, so *pixels is valid until the bitmap is deleted; it is null
// when creation fails.
HBITMAP CreatePictureBitmap(HDC dc, int width, int height, uint32_t** pixels) {
  const BITMAPINFO info = TopDownBitmapInfo(width, height);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  *pixels = static_cast<uint32_t*>(bits);
  return dib;
}

Image SideBySide(const Image& left, const Image& right, int gap, uint32_t background) {
  Image out;
  out.width = left.width + gap + right.width;
  out.height = std::max(left.height, right.height);
  // The fill shows in the gap and below the shorter picture. With widths 300 and 200 and a gap of
  // 8, the result is 508 wide and the right picture starts at 308.
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, background);
  auto put = [&out](const Image& part, int x0) {
    for (int y = 0; y < part.height; ++y) {
      for (int x = 0; x < part.width; ++x)
        out.pixels[static_cast<size_t>(y) * out.width + x0 + x] = part.At(x, y);
    }
  };
  put(left, 0);
  put(right, left.width + gap);
  return out;
}

bool CaptureWindow(HWND window, Image& image, POINT& clientOrigin, std::string& error) {
  // The check matters for a null handle, for which RedrawWindow would repaint the desktop;
  // CopyWindowPixels reports the error.
  if (IsWindow(window)) {
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  }
  return CopyWindowPixels(window, image, clientOrigin, error);
}

bool CopyWindowPixels(HWND window, Image& image, POINT& clientOrigin, std::string& error) {
  RECT frame;
  if (!IsWindow(window) || !GetWindowRect(window, &frame)) {
    error = "no such window";
    return false;
  }
  image.width = frame.right - frame.left;
  image.height = frame.bottom - frame.top;
  clientOrigin = {0, 0};
  ClientToScreen(window, &clientOrigin);
  // Screen position less the window's corner: a client area at (108, 131) in a window at (100,
  // 100) gives (8, 31).
  clientOrigin.x -= frame.left;
  clientOrigin.y -= frame.top;

  HDC source = GetWindowDC(window);
  HDC memory = CreateCompatibleDC(source);
  uint32_t* bits = nullptr;
  HBITMAP dib = CreatePictureBitmap(memory, image.width, image.height, &bits);
  bool ok = dib != nullptr;
  if (ok) {
    HGDIOBJ old = SelectObject(memory, dib);
    ok = BitBlt(memory, 0, 0, image.width, image.height, source, 0, 0, SRCCOPY) != FALSE;
    // GDI may still be holding the blit in its batch; it must be done before the bits are read
    // directly.
    GdiFlush();
    if (ok) {
      const auto* p = static_cast<const uint32_t*>(bits);
      image.pixels.assign(p, p + static_cast<size_t>(image.width) * image.height);
      for (uint32_t& px : image.pixels) px &= 0xFFFFFF;
    }
    SelectObject(memory, old);
    DeleteObject(dib);
  }
  if (!ok) error = "copying the window's pixels failed";
  DeleteDC(memory);
  ReleaseDC(window, source);
  return ok;
}

bool SavePng(const Image& image, const std::string& path, std::string& error) {
  // Declared first so that it is destroyed last: the interfaces below must be released before COM
  // shuts down.
  ComScope com;
  ComPtr<IWICImagingFactory> factory;
  if (!Factory(factory, error)) return false;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  HRESULT hr = factory->CreateStream(&stream);
  if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(Wide(path).c_str(), GENERIC_WRITE);
  if (FAILED(hr)) {
    error = Hr(("opening " + path + " for writing").c_str(), hr);
    return false;
  }
  hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.p, WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, nullptr);
  if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
  if (SUCCEEDED(hr))
    hr = frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height));
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
  // The encoder may replace format with the nearest one it supports, which decides the branch
  // below.
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  std::vector<uint32_t> pixels = image.pixels;
  if (SUCCEEDED(hr) && format != GUID_WICPixelFormat32bppBGR) {
    // The encoder wants 24-bit rows: pack them.
    std::vector<uint8_t> packed;
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16.
    const UINT stride = (static_cast<UINT>(image.width) * 3 + 3) & ~3u;
    packed.resize(static_cast<size_t>(stride) * image.height);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const uint32_t c = image.At(x, y);
        uint8_t* d = &packed[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3];
        d[0] = static_cast<uint8_t>(c);
        d[1] = static_cast<uint8_t>(c >> 8);
        d[2] = static_cast<uint8_t>(c >> 16);
      }
    }
    hr = frame->WritePixels(static_cast<UINT>(image.height), stride,
                            static_cast<UINT>(packed.size()), packed.data());
  } else if (SUCCEEDED(hr)) {
    hr = frame->WritePixels(static_cast<UINT>(image.height), static_cast<UINT>(image.width) * 4,
                            static_cast<UINT>(pixels.size() * 4),
                            reinterpret_cast<BYTE*>(pixels.data()));
  }
  // The frame has to be committed before the encoder, which finishes the file.
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  if (FAILED(hr)) {
    error = Hr(("writing " + path).c_str(), hr);
    return false;
  }
  return true;
}

bool LoadPng(const std::string& path, Image& image, std::string& error) {
  ComScope com;
  ComPtr<IWICImagingFactory> factory;
  if (!Factory(factory, error)) return false;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  HRESULT hr = factory->CreateDecoderFromFilename(Wide(path).c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, &decoder);
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(&converter);
  if (SUCCEEDED(hr)) {
    hr = converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                               nullptr, 0, WICBitmapPaletteTypeCustom);
  }
  UINT w = 0, h = 0;
  if (SUCCEEDED(hr)) hr = converter->GetSize(&w, &h);
  if (SUCCEEDED(hr)) {
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.pixels.assign(static_cast<size_t>(w) * h, 0);
    hr = converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(image.pixels.size() * 4),
                               reinterpret_cast<BYTE*>(image.pixels.data()));
  }
  if (FAILED(hr)) {
    error = Hr(("reading " + path).c_str(), hr);
    return false;
  }
  // Alpha is dropped, not blended: a transparent pixel keeps its stored colour.
  for (uint32_t& px : image.pixels) px &= 0xFFFFFF;
  return true;
}

}  // namespace quarn
