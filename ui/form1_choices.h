#pragma once

// The 58 colour choices: which control offers which colour in which band,
// and its place in its group's tab order, which is also the order in which
// the group creates its choices. Each choice sits in the row of its colour
// (row k = the k-th BandColour). The list declares the controls and their
// click handlers in TForm1 and fills the table in form1_tables.h.
//
//  control        band colour  tab
#define FORM1_CHOICES(X)        \
    X(RadioButton1,  1, Black,   0) \
    X(RadioButton2,  1, Brown,   1) \
    X(RadioButton7,  1, Red,     2) \
    X(RadioButton8,  1, Orange,  3) \
    X(RadioButton9,  1, Yellow,  4) \
    X(RadioButton10, 1, Green,   5) \
    X(RadioButton11, 1, Blue,    6) \
    X(RadioButton12, 1, Violet,  7) \
    X(RadioButton13, 1, Grey,    8) \
    X(RadioButton14, 1, White,   9) \
                                    \
    X(RadioButton3,  2, Black,   0) \
    X(RadioButton20, 2, Brown,   7) \
    X(RadioButton4,  2, Red,     1) \
    X(RadioButton15, 2, Orange,  2) \
    X(RadioButton21, 2, Yellow,  8) \
    X(RadioButton16, 2, Green,   3) \
    X(RadioButton17, 2, Blue,    4) \
    X(RadioButton18, 2, Violet,  5) \
    X(RadioButton19, 2, Grey,    6) \
    X(RadioButton22, 2, White,   9) \
                                    \
    X(RadioButton5,  3, Black,   0) \
    X(RadioButton6,  3, Brown,   1) \
    X(RadioButton28, 3, Red,     7) \
    X(RadioButton23, 3, Orange,  2) \
    X(RadioButton26, 3, Yellow,  5) \
    X(RadioButton24, 3, Green,   3) \
    X(RadioButton29, 3, Blue,    8) \
    X(RadioButton25, 3, Violet,  4) \
    X(RadioButton27, 3, Grey,    6) \
    X(RadioButton30, 3, White,   9) \
    X(RadioButton35, 3, Silver, 10) \
    X(RadioButton36, 3, Gold,   11) \
                                    \
    X(RadioButton51, 4, Black,   0) \
    X(RadioButton52, 4, Brown,   1) \
    X(RadioButton57, 4, Red,     2) \
    X(RadioButton58, 4, Orange,  3) \
    X(RadioButton59, 4, Yellow,  4) \
    X(RadioButton60, 4, Green,   5) \
    X(RadioButton61, 4, Blue,    6) \
    X(RadioButton62, 4, Violet,  7) \
    X(RadioButton63, 4, Grey,    8) \
    X(RadioButton64, 4, White,   9) \
    X(RadioButton31, 4, Silver, 10) \
    X(RadioButton32, 4, Gold,   11) \
    X(RadioButton37, 4, NoBand, 12) \
                                    \
    X(RadioButton41, 5, Black,   0) \
    X(RadioButton42, 5, Brown,   1) \
    X(RadioButton43, 5, Red,     2) \
    X(RadioButton44, 5, Orange,  3) \
    X(RadioButton45, 5, Yellow,  4) \
    X(RadioButton46, 5, Green,   5) \
    X(RadioButton47, 5, Blue,    6) \
    X(RadioButton48, 5, Violet,  7) \
    X(RadioButton49, 5, Grey,    8) \
    X(RadioButton50, 5, White,   9) \
    X(RadioButton33, 5, Silver, 10) \
    X(RadioButton34, 5, Gold,   11) \
    X(RadioButton38, 5, NoBand, 12)
