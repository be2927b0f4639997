/*
 * Defines the state the form's handlers share; the reset repeats each initial value, so change
 * both together.
 */
#include "app/WendrelForm.h"

namespace wendrel {

TWendrelForm* WendrelForm = nullptr;
// The bar takes the high 16 bits: 0x80000000 gives position 32768.
std::uint32_t CurrentVolume = 0;
std::int32_t VolumeStep = 0;
bool Hovering = false;
ui::TPoint HoverPoint{0, 0};
bool Holding = false;
ui::TPoint HoldPoint{0, 0};
ui::TMouseButton HoldButton = ui::mbLeft;
std::string Version = "1.1";

TWendrelForm::TWendrelForm(ui::TComponent* owner) : ui::TForm(owner) {}

void ResetUnitState() {
    // Only forgets the form and frees nothing, so a running program must go through EndProgram
    // first.
    WendrelForm = nullptr;
    CurrentVolume = 0;
    VolumeStep = 0;
    Hovering = false;
    HoverPoint = {0, 0};
    Holding = false;
    HoldPoint = {0, 0};
    HoldButton = ui::mbLeft;
    Version = "1.1";
}

}  // namespace wendrel
