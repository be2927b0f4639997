// Move-only owners for the PulseAudio objects the Linux backend holds, one
// type per acquire/release pair.  Kept apart from the X ones so that code
// about the volume alone never sees Xlib's macros.
#pragma once

#include <pulse/pulseaudio.h>

#include <memory>
#include <utility>

namespace wendrel::plat::x11 {

struct MainloopFree {
    void operator()(pa_mainloop* m) const {
        if (m) pa_mainloop_free(m);
    }
};
using MainloopPtr = std::unique_ptr<pa_mainloop, MainloopFree>;

struct ContextRelease {
    void operator()(pa_context* c) const {
        if (c) {
            pa_context_set_state_callback(c, nullptr, nullptr);
            pa_context_disconnect(c);
            pa_context_unref(c);
        }
    }
};
using ContextPtr = std::unique_ptr<pa_context, ContextRelease>;

struct OperationRelease {
    void operator()(pa_operation* o) const {
        if (o) pa_operation_unref(o);
    }
};
using OperationPtr = std::unique_ptr<pa_operation, OperationRelease>;

// A file-descriptor watch registered with the PulseAudio main loop.
class IoWatch {
public:
    IoWatch() = default;
    IoWatch(const pa_mainloop_api* api, pa_io_event* e) : api_(api), e_(e) {}
    IoWatch(IoWatch&& o) noexcept : api_(o.api_), e_(std::exchange(o.e_, nullptr)) {}
    IoWatch& operator=(IoWatch&& o) noexcept {
        if (this != &o) {
            if (e_) api_->io_free(e_);
            api_ = o.api_;
            e_ = std::exchange(o.e_, nullptr);
        }
        return *this;
    }
    ~IoWatch() {
        if (e_) api_->io_free(e_);
    }

private:
    const pa_mainloop_api* api_ = nullptr;
    pa_io_event* e_ = nullptr;
};

}  // namespace wendrel::plat::x11
