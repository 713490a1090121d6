#pragma once

// The main window's controls as data, one row per control, in the order the
// window creates them. A reviewer can hold each table against the window's
// description line by line; form1.cpp has the one loop that builds from them.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <variant>

#include "platform/colours.h"
#include "platform/fonts.h"
#include "ui/form1.h"

namespace ui::form1 {

using calc::BandColour;
using platform::Colour;
using platform::Face;
using Handler = void (TForm1::*)(QObject*);

inline constexpr std::string_view Caption = "Омничи - Резистор";
inline constexpr int Left = 198;
inline constexpr int Top = 108;
inline constexpr int ClientWidth = 587;
inline constexpr int ClientHeight = 404;
inline constexpr Colour Color = Colour::Navy;

struct FontSpec {
    Face face;
    int pixelSize;
    bool bold;
    Colour colour;
};

inline constexpr FontSpec WindowFont = {Face::MsSansSerif, 11, false, Colour::Yellow};
inline constexpr FontSpec ChoiceFont = {Face::MsSansSerif, 11, false, Colour::Black}; // colour per row

inline constexpr std::string_view ExitCaption = "Выход";

// The web address Label8 shows. Plain text: it opens nothing.
inline constexpr std::string_view SiteAddress = "https://www.omnichi.example";

using Member = std::variant<platform::TImage* TForm1::*, platform::TShape* TForm1::*,
                            platform::TLabel* TForm1::*, platform::TGroupBox* TForm1::*,
                            platform::TButton* TForm1::*>;

inline constexpr int NoTabStop = -1;

// Controls that lie directly on the window, in creation order. Labels size
// themselves to their text; their width and height here are those of the
// text they hold at start (Label8's follows its address).
struct DirectControl {
    Member member;
    int left, top, width, height;
    bool visible;
    int tabOrder;
};

inline constexpr std::array<DirectControl, 19> DirectControls = {{
    {&TForm1::Image1,     0,   0, 587, 404, true,  NoTabStop},
    {&TForm1::Shape1,     8,  30, 113,  35, true,  NoTabStop},
    {&TForm1::Label1,    10,  32, 109,  31, true,  NoTabStop},
    {&TForm1::Label2,   140,   0, 327,  13, true,  NoTabStop},
    {&TForm1::Label3,   140,  15, 268,  13, true,  NoTabStop},
    {&TForm1::Label4,   140,  30, 406,  13, true,  NoTabStop},
    {&TForm1::Label5,   140,  45, 279,  13, true,  NoTabStop},
    {&TForm1::Label6,   140,  60, 274,  13, true,  NoTabStop},
    {&TForm1::Label8,   140,  73,   0,  13, true,  NoTabStop},
    {&TForm1::Label9,   424, 376,   5,  22, true,  NoTabStop},
    {&TForm1::Label10,  440, 350,  92,  22, true,  NoTabStop},
    {&TForm1::GroupBox1, 10, 100, 105, 225, false, 3},
    {&TForm1::GroupBox2,125, 100, 105, 225, false, 1},
    {&TForm1::GroupBox3,240, 100, 105, 225, false, 2},
    {&TForm1::GroupBox4,355, 100, 105, 245, false, 4},
    {&TForm1::GroupBox5,470, 100, 105, 245, false, 0},
    {&TForm1::Button1,    8, 344, 100,  25, true,  5},
    {&TForm1::Button2,  120, 344, 100,  25, true,  6},
    {&TForm1::Button4,  232, 344,  70,  25, true,  7},
}};

struct LabelRow {
    platform::TLabel* TForm1::*member;
    std::string_view caption;
    std::optional<FontSpec> font; // nullopt: the window's font
    bool centred;
};

inline constexpr std::array<LabelRow, 9> Labels = {{
    {&TForm1::Label1,  "Резистор", FontSpec{Face::TimesNewRoman, 27, true, Colour::Lime}, false},
    {&TForm1::Label2,  "Маркировочные знаки сдвинуты к одному из торцов резистора.", std::nullopt, false},
    {&TForm1::Label3,  "Первым считают знак, нанесенный рядом с торцом.", std::nullopt, false},
    {&TForm1::Label4,  "Если длина резистора не позволяет сдвинуть маркировку к одному из торцов, ", std::nullopt, false},
    {&TForm1::Label5,  "последний знак делают в 1,5 раза крупнее остальных.", std::nullopt, false},
    {&TForm1::Label6,  "Более подробную информацию можно найти на сайте", std::nullopt, false},
    {&TForm1::Label8,  SiteAddress, FontSpec{Face::MsSansSerif, 12, true, Colour::Red}, false},
    {&TForm1::Label9,  "", FontSpec{Face::TimesNewRoman, 19, true, Colour::White}, true},
    {&TForm1::Label10, "Результат:", FontSpec{Face::TimesNewRoman, 19, true, Colour::Lime}, false},
}};

// Labels whose every caption a screen reader says as it is set: the result.
inline constexpr platform::TLabel* TForm1::*AnnouncedLabels[] = {
    &TForm1::Label9,
};

struct GroupBoxRow {
    platform::TGroupBox* TForm1::*member;
    int band;
    std::string_view caption;
};

inline constexpr std::array<GroupBoxRow, 5> GroupBoxes = {{
    {&TForm1::GroupBox1, 1, "  Первая полоса"},
    {&TForm1::GroupBox2, 2, "  Вторая полоса"},
    {&TForm1::GroupBox3, 3, "  Третья полоса"},
    {&TForm1::GroupBox4, 4, "Четвертая полоса"},
    {&TForm1::GroupBox5, 5, "Пятая полоса"},
}};

struct ButtonRow {
    platform::TButton* TForm1::*member;
    std::string_view caption;
    Handler click;
};

inline constexpr std::array<ButtonRow, 3> Buttons = {{
    {&TForm1::Button1, "4 полосы",   &TForm1::Button1Click},
    {&TForm1::Button2, "5 полос",    &TForm1::Button2Click},
    {&TForm1::Button4, "Рассчитать", &TForm1::Button4Click},
}};

// How each row of a group looks, the same in every group that holds it.
// Row k holds the k-th colour. nullopt: no colour of its own, the group's.
struct RowLook {
    BandColour colour;
    std::string_view caption;
    std::optional<Colour> background;
    Colour text;
};

inline constexpr std::array<RowLook, 13> RowLooks = {{
    {BandColour::Black,  "Черный",      Colour::Black,  Colour::White},
    {BandColour::Brown,  "Коричневый",  Colour::Maroon, Colour::White},
    {BandColour::Red,    "Красный",     Colour::Red,    Colour::Black},
    {BandColour::Orange, "Оранжевый",   Colour::Olive,  Colour::Black},
    {BandColour::Yellow, "Желтый",      Colour::Yellow, Colour::Black},
    {BandColour::Green,  "Зеленый",     Colour::Lime,   Colour::Black},
    {BandColour::Blue,   "Синий",       Colour::Navy,   Colour::White},
    {BandColour::Violet, "Фиолетовый",  Colour::Purple, Colour::White},
    {BandColour::Grey,   "Серый",       Colour::Gray,   Colour::Black},
    {BandColour::White,  "Белый",       Colour::White,  Colour::Black},
    {BandColour::Silver, "Серебряный",  Colour::Silver, Colour::Black},
    {BandColour::Gold,   "Золотистый",  Colour::InfoBk, Colour::Black},
    {BandColour::NoBand, "Отсутствует", std::nullopt,   Colour::White},
}};

// Looked up by the colour's value: each row sits at its colour's place.
consteval bool eachLookAtItsColour()
{
    for (std::size_t k = 0; k < RowLooks.size(); ++k)
        if (static_cast<std::size_t>(RowLooks[k].colour) != k)
            return false;
    return RowLooks.size() == static_cast<std::size_t>(BandColour::NoBand) + 1;
}
static_assert(eachLookAtItsColour());

// Band 3's Silver choice has no colour of its own: white on the group's navy.
inline constexpr RowLook Band3Silver = {BandColour::Silver, "Серебряный", std::nullopt, Colour::White};

// Every choice is 85 × 15 at Left 10, Top 20 + 17 × row inside its group.
inline constexpr int ChoiceLeft = 10;
inline constexpr int ChoiceWidth = 85;
inline constexpr int ChoiceHeight = 15;
constexpr int choiceTop(int row) { return 20 + 17 * row; }

struct ChoiceRow {
    platform::TRadioButton* TForm1::*member;
    Handler click;
    int band;
    BandColour colour;
    int tabOrder;
};

inline constexpr ChoiceRow Choices[] = {
#define FORM1_CHOICE_ROW(control, band, colour, tab) \
    {&TForm1::control, &TForm1::control##Click, band, BandColour::colour, tab},
    FORM1_CHOICES(FORM1_CHOICE_ROW)
#undef FORM1_CHOICE_ROW
};

// The only choices hidden at start; the band modes show them.
inline constexpr platform::TRadioButton* TForm1::*HiddenAtStart[] = {
    &TForm1::RadioButton35,
    &TForm1::RadioButton36,
};

// What the mode buttons show and hide, in the order they do it.
struct VisibilityRow {
    std::variant<platform::TGroupBox* TForm1::*, platform::TRadioButton* TForm1::*> member;
    bool inFourBands;
    bool inFiveBands;
};

inline constexpr std::array<VisibilityRow, 8> ModeVisibility = {{
    {&TForm1::GroupBox1,     true,  true},
    {&TForm1::GroupBox2,     true,  true},
    {&TForm1::GroupBox3,     true,  true},
    {&TForm1::GroupBox4,     true,  true},
    {&TForm1::GroupBox5,     false, true},
    {&TForm1::RadioButton35, true,  false},
    {&TForm1::RadioButton36, true,  false},
    {&TForm1::RadioButton37, true,  false},
}};

} // namespace ui::form1
