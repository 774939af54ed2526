// The messenger's sign in the About window: a small flower on white, 15 x 16.
#pragma once

namespace skorvane::app {

inline const char* const kFlowerXpm[] = {
    "15 16 5 1",       "  c #FFFFFF",     "k c #000000",     "g c #00A000",     "l c #C0C0C0",
    "y c #FFFF00",     "     kkkkk     ", "    kgggggk    ", " kk kgggggk kk ", "kllkkgggggkkllk",
    "kllllkgggkllllk", " kllllkkkllllk ", "  kllkyyykllk  ", "   kkyyyyykk   ", "  kllkyyykllk  ",
    " kllllkkkllllk ", "kllllkgggkllllk", "kllkkgggggkkllk", " kk kgggggk kk ", "    kgggggk    ",
    "     kkkkk     ", "               ",
};

}  // namespace skorvane::app
