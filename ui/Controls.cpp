/*
 * Ties a control to its form through SetParent and, for graphic controls, aims the canvas at the
 * form's surface, using the parent and bounds of the moment.
 */
#include "ui/Controls.h"

#include "ui/Forms.h"

namespace wendrel::ui {

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() { SetParent(nullptr); }

void TControl::SetParent(TForm* parent) {
    // Without this a repeated call would move the control to the top of the z-order.
    if (parent_ == parent) return;
    if (parent_ != nullptr) parent_->RemoveControl(this);
    parent_ = parent;
    if (parent_ != nullptr) parent_->InsertControl(this);
}

void TControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

void TControl::SetAlign(TAlign a) {
    align_ = a;
    if (parent_ != nullptr) parent_->AlignControls();
}

bool TControl::EffectiveShowHint() const {
    if (ParentShowHint && parent_ != nullptr) return parent_->ShowHint;
    return ShowHint;
}

void TControl::MouseMove(TShiftState shift, std::int32_t x, std::int32_t y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

TCanvas& TGraphicControl::Canvas() {
    if (Parent() == nullptr || !Parent()->HasSurface()) {
        canvas_.Attach(nullptr, {}, {});
        canvas_.OnChange = nullptr;
    } else {
        // Local (5, 0) in a control whose Left is 10 and Top 20 lands on surface pixel (15, 20);
        // the clip is in surface coordinates too.
        canvas_.Attach(&Parent()->Surface(), {Left(), Top()}, BoundsRect());
        TForm* form = Parent();
        canvas_.OnChange = [form](const TRect& r) { form->SurfaceChanged(r); };
    }
    return canvas_;
}

}  // namespace wendrel::ui
