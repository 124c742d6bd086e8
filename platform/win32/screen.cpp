#include "platform/win32/screen.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/error.h"
#include "platform/win32/win.h"

namespace platform::win32 {
namespace {

class ScreenDc {
public:
    ScreenDc() : dc_(::GetDC(nullptr)) {
        if (dc_ == nullptr) throw std::runtime_error("cannot reach the screen: " + last_error_text());
    }
    ~ScreenDc() { ::ReleaseDC(nullptr, dc_); }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

class MemoryDc {
public:
    explicit MemoryDc(HDC like) : dc_(::CreateCompatibleDC(like)) {
        if (dc_ == nullptr) throw std::runtime_error("cannot make a drawing context: " + last_error_text());
    }
    ~MemoryDc() { ::DeleteDC(dc_); }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

class Bitmap {
public:
    Bitmap(HDC like, int width, int height) : bitmap_(::CreateCompatibleBitmap(like, width, height)) {
        if (bitmap_ == nullptr)
            throw std::runtime_error("cannot make a bitmap for the capture: " + last_error_text());
    }
    ~Bitmap() { ::DeleteObject(bitmap_); }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    HBITMAP get() const { return bitmap_; }

private:
    HBITMAP bitmap_;
};

// Selects an object into a context for as long as it lives.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {
        if (previous_ == nullptr || previous_ == HGDI_ERROR)
            throw std::runtime_error("cannot select the capture bitmap");
    }
    ~Selection() { ::SelectObject(dc_, previous_); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

Rect virtual_screen() {
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    return Rect{left, top, left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

std::string rect_text(Rect r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

}  // namespace

Rect Win32Screen::primary_screen() {
    return Rect{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

Image Win32Screen::capture(Rect area) {
    const Rect screen = virtual_screen();
    // Windows would fill what lies off the screens with black; a capture there is an error.
    if (area.width() <= 0 || area.height() <= 0 || area.left < screen.left || area.top < screen.top ||
        area.right > screen.right || area.bottom > screen.bottom)
        throw std::runtime_error("the capture area " + rect_text(area) + " lies outside the screen " +
                                 rect_text(screen));
    const int width = area.width();
    const int height = area.height();

    ScreenDc screen_dc;
    MemoryDc memory_dc(screen_dc.get());
    Bitmap bitmap(screen_dc.get(), width, height);
    {
        Selection selected(memory_dc.get(), bitmap.get());
        if (!::BitBlt(memory_dc.get(), 0, 0, width, height, screen_dc.get(), area.left, area.top, SRCCOPY))
            throw std::runtime_error("cannot copy the screen: " + last_error_text());
    }
    // The bitmap must not be selected into a context while its bits are read.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> bgra(pixels * 4);
    if (::GetDIBits(memory_dc.get(), bitmap.get(), 0, static_cast<UINT>(height), bgra.data(), &info,
                    DIB_RGB_COLORS) != height)
        throw std::runtime_error("cannot read the captured pixels");

    Image image;
    image.width = width;
    image.height = height;
    image.rgb.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        image.rgb[i * 3] = bgra[i * 4 + 2];
        image.rgb[i * 3 + 1] = bgra[i * 4 + 1];
        image.rgb[i * 3 + 2] = bgra[i * 4];
    }
    return image;
}

}  // namespace platform::win32
