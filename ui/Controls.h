// Controls: the common base of everything drawn inside a form, and the
// window-less graphic control that paints on its parent's surface.
#pragma once

#include <string>

#include "ui/Classes.h"
#include "ui/Graphics.h"
#include "ui/Types.h"

namespace wendrel::ui {

class TForm;

enum class TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
using enum TAlign;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TForm* Parent() const { return parent_; }
    void SetParent(TForm* parent);

    std::int32_t Left() const { return left_; }
    std::int32_t Top() const { return top_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    void SetLeft(std::int32_t v) { SetBounds(v, top_, width_, height_); }
    void SetTop(std::int32_t v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(std::int32_t v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(std::int32_t v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign a);

    bool Visible = true;
    std::string Hint;
    bool ShowHint = false;
    bool ParentShowHint = true;
    // Whether this control's hint is shown: its own setting, or its
    // parent's while ParentShowHint is set.
    bool EffectiveShowHint() const;

    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnClick;

    // Draws the control on its parent's surface; the default draws nothing.
    virtual void Paint() {}
    virtual void MouseMove(TShiftState shift, std::int32_t x, std::int32_t y);

private:
    TForm* parent_ = nullptr;
    std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
};

// A control without a native window: it draws on its parent's surface,
// inside its own bounds, through Canvas().
class TGraphicControl : public TControl {
public:
    using TControl::TControl;
    // The parent's surface seen through this control's bounds; draws nothing
    // while the control has no parent.
    TCanvas& Canvas();

private:
    TCanvas canvas_;
};

}  // namespace wendrel::ui
