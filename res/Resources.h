// Pictures compiled into the program, so it reads nothing from disk at run
// time.  Each is the bytes of the file of the same name in res/; the build
// turns them into these arrays.
#pragma once

// The level window's skin: a 27 x 166, 24-bit Windows bitmap (skin.bmp).
extern "C" const unsigned char wendrel_skin_bmp[];
extern "C" const unsigned long wendrel_skin_bmp_size;

// The tray icon's picture: a 16 x 16, 256-colour Windows bitmap in which
// magenta (255, 0, 255) marks the transparent pixels (trayicon.bmp).
extern "C" const unsigned char wendrel_trayicon_bmp[];
extern "C" const unsigned long wendrel_trayicon_bmp_size;

