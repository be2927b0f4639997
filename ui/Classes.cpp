/*
 * Keeps a component's state bits and frees the components it owns, newest first.
 */
#include "ui/Classes.h"

namespace wendrel::ui {

TComponent::TComponent(TComponent* owner) : owner_(owner) {}

TComponent::~TComponent() { DestroyComponents(); }

void TComponent::SetState(TComponentStateFlag f, bool on) {
    const auto bit = static_cast<std::uint8_t>(f);
    state_ = static_cast<std::uint8_t>(on ? (state_ | bit) : (state_ & ~bit));
}

void TComponent::DestroyComponents() {
    while (!owned_.empty()) {
        // Set before the destructor runs, so code reached from it can ask HasState(csDestroying).
        owned_.back()->SetState(csDestroying, true);
        owned_.pop_back();
    }
}

}  // namespace wendrel::ui
