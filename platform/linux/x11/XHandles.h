// Move-only owners for the X resources the Linux backend holds, one type
// per acquire/release pair, so that no path can leak one.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <utility>

namespace wendrel::plat::x11 {

struct DisplayCloser {
    void operator()(Display* d) const {
        if (d) XCloseDisplay(d);
    }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A window, destroyed with its owner.
class XWindow {
public:
    XWindow() = default;
    XWindow(Display* d, Window w) : d_(d), w_(w) {}
    XWindow(XWindow&& o) noexcept : d_(o.d_), w_(std::exchange(o.w_, 0)) {}
    XWindow& operator=(XWindow&& o) noexcept {
        if (this != &o) {
            Reset();
            d_ = o.d_;
            w_ = std::exchange(o.w_, 0);
        }
        return *this;
    }
    ~XWindow() { Reset(); }
    void Reset() {
        if (w_) XDestroyWindow(d_, w_);
        w_ = 0;
    }
    // The window is already gone (destroyed by the server with its parent).
    void Forget() { w_ = 0; }
    Window get() const { return w_; }
    explicit operator bool() const { return w_ != 0; }

private:
    Display* d_ = nullptr;
    Window w_ = 0;
};

// An off-screen pixmap, freed with its owner.
class XPixmap {
public:
    XPixmap() = default;
    XPixmap(Display* d, Pixmap p) : d_(d), p_(p) {}
    XPixmap(XPixmap&& o) noexcept : d_(o.d_), p_(std::exchange(o.p_, 0)) {}
    XPixmap& operator=(XPixmap&& o) noexcept {
        if (this != &o) {
            if (p_) XFreePixmap(d_, p_);
            d_ = o.d_;
            p_ = std::exchange(o.p_, 0);
        }
        return *this;
    }
    ~XPixmap() {
        if (p_) XFreePixmap(d_, p_);
    }
    Pixmap get() const { return p_; }

private:
    Display* d_ = nullptr;
    Pixmap p_ = 0;
};

// A colormap of our own (a window in a visual other than the screen's
// needs one), freed with its owner.
class XColormap {
public:
    XColormap() = default;
    XColormap(Display* d, Colormap c) : d_(d), c_(c) {}
    XColormap(XColormap&& o) noexcept : d_(o.d_), c_(std::exchange(o.c_, 0)) {}
    XColormap& operator=(XColormap&& o) noexcept {
        if (this != &o) {
            if (c_) XFreeColormap(d_, c_);
            d_ = o.d_;
            c_ = std::exchange(o.c_, 0);
        }
        return *this;
    }
    ~XColormap() {
        if (c_) XFreeColormap(d_, c_);
    }
    Colormap get() const { return c_; }

private:
    Display* d_ = nullptr;
    Colormap c_ = 0;
};

class XGc {
public:
    XGc() = default;
    XGc(Display* d, Drawable on) : d_(d), gc_(XCreateGC(d, on, 0, nullptr)) {}
    XGc(XGc&& o) noexcept : d_(o.d_), gc_(std::exchange(o.gc_, nullptr)) {}
    XGc& operator=(XGc&& o) noexcept {
        if (this != &o) {
            if (gc_) XFreeGC(d_, gc_);
            d_ = o.d_;
            gc_ = std::exchange(o.gc_, nullptr);
        }
        return *this;
    }
    ~XGc() {
        if (gc_) XFreeGC(d_, gc_);
    }
    GC get() const { return gc_; }

private:
    Display* d_ = nullptr;
    GC gc_ = nullptr;
};

class XFontOwner {
public:
    XFontOwner() = default;
    XFontOwner(Display* d, XFontStruct* f) : d_(d), f_(f) {}
    XFontOwner(XFontOwner&& o) noexcept : d_(o.d_), f_(std::exchange(o.f_, nullptr)) {}
    XFontOwner& operator=(XFontOwner&& o) noexcept {
        if (this != &o) {
            if (f_) XFreeFont(d_, f_);
            d_ = o.d_;
            f_ = std::exchange(o.f_, nullptr);
        }
        return *this;
    }
    ~XFontOwner() {
        if (f_) XFreeFont(d_, f_);
    }
    XFontStruct* get() const { return f_; }

private:
    Display* d_ = nullptr;
    XFontStruct* f_ = nullptr;
};

// An XImage over pixel memory that we own elsewhere: the image header is
// freed, the pixels are not.
struct ImageHeaderFree {
    void operator()(XImage* img) const {
        if (img) {
            img->data = nullptr;
            XDestroyImage(img);
        }
    }
};
using XImagePtr = std::unique_ptr<XImage, ImageHeaderFree>;

}  // namespace wendrel::plat::x11
