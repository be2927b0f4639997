// The tray icon's 16 px pixel art, drawn pixel by pixel because a smooth
// drawing turns to mush at 16 pixels: the loudspeaker with its two sound
// waves, the same loudspeaker with the inner wave alone and with none (a
// lower level, and silence), and muted, the waves replaced by a red cross.
// The drawing program writes the first as trayicon.bmp; the program draws
// the others from here at run time.  Only standard headers, so the drawing
// program still builds on its own.
#pragma once

#include <cstdint>

#include "SpeakerDrawing.h"

namespace wendrel::trayart {

using Rgb = skin::Rgb;

constexpr int kSize = 16;

// '.' is transparent; every other letter a colour of ColourOf.
inline constexpr const char* kSpeaker[kSize] = {
    "................",  //
    ".......K........",  //
    "......KK...W....",  //
    ".....KLK....W...",  //
    "....KLLK.....W..",  //
    "KKKKLLLK.W...W..",  //
    "KHHKLLCK..W...W.",  //
    "KMMKLCCK..W...W.",  //
    "KMMKCCCK..W...W.",  //
    "KmmKCCdK..W...W.",  //
    "KKKKCddK.W...W..",  //
    "....KddK.....W..",  //
    ".....KdK....W...",  //
    "......KK...W....",  //
    ".......K........",  //
    "................",  //
};

// The inner wave alone: the outer one's pixels are clear.
inline constexpr const char* kOneWaveSpeaker[kSize] = {
    "................",  //
    ".......K........",  //
    "......KK........",  //
    ".....KLK........",  //
    "....KLLK........",  //
    "KKKKLLLK.W......",  //
    "KHHKLLCK..W.....",  //
    "KMMKLCCK..W.....",  //
    "KMMKCCCK..W.....",  //
    "KmmKCCdK..W.....",  //
    "KKKKCddK.W......",  //
    "....KddK........",  //
    ".....KdK........",  //
    "......KK........",  //
    ".......K........",  //
    "................",  //
};

// No wave at all: the loudspeaker alone, without the muted one's cross.
inline constexpr const char* kSilentSpeaker[kSize] = {
    "................",  //
    ".......K........",  //
    "......KK........",  //
    ".....KLK........",  //
    "....KLLK........",  //
    "KKKKLLLK........",  //
    "KHHKLLCK........",  //
    "KMMKLCCK........",  //
    "KMMKCCCK........",  //
    "KmmKCCdK........",  //
    "KKKKCddK........",  //
    "....KddK........",  //
    ".....KdK........",  //
    "......KK........",  //
    ".......K........",  //
    "................",  //
};

// Where the waves were, a cross as tall as the inner wave, its strokes two
// pixels wide so that it still reads as a cross on a 16 px slot.
inline constexpr const char* kMutedSpeaker[kSize] = {
    "................",  //
    ".......K........",  //
    "......KK........",  //
    ".....KLK........",  //
    "....KLLK........",  //
    "KKKKLLLK.XX..XX.",  //
    "KHHKLLCK..XXXX..",  //
    "KMMKLCCK...XX...",  //
    "KMMKCCCK...XX...",  //
    "KmmKCCdK..XXXX..",  //
    "KKKKCddK.XX..XX.",  //
    "....KddK........",  //
    ".....KdK........",  //
    "......KK........",  //
    ".......K........",  //
    "................",  //
};

// The colour of a pixel letter into `out`; false for '.' (transparent) and
// for a letter that is no colour.
inline bool ColourOf(char pixel, Rgb& out) {
    switch (pixel) {
    case 'K': out = {24, 24, 56}; return true;     // outline
    case 'H': out = {214, 214, 252}; return true;  // highlight on the magnet
    case 'M': out = {88, 88, 214}; return true;    // magnet
    case 'm': out = {52, 52, 150}; return true;    // magnet, underside
    case 'L': out = {238, 238, 240}; return true;  // cone, lit
    case 'C': out = {200, 200, 206}; return true;  // cone
    case 'd': out = {150, 150, 160}; return true;  // cone, shaded
    case 'W': out = {96, 112, 244}; return true;   // sound waves
    case 'X': out = {220, 32, 32}; return true;    // the cross of a muted speaker
    default: return false;
    }
}

}  // namespace wendrel::trayart
