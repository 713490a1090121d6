#pragma once

// The main window. TForm1 builds its controls from the tables in
// form1_tables.h when it is created and binds their events to its handlers:
//
//   mode buttons  -> Button1Click / Button2Click: set FourBands, show the
//                    band groups and choices of that mode, reset nothing
//   colour choice -> RadioButtonNClick: ApplyChoice(band, colour) of its row
//   "Рассчитать"  -> Button4Click: Label9 shows ComposeResult's text
//   "Выход"       -> N1Click: the form's close operation
//
// The calculator state is not the window's: it is handed in and outlives it.
// Controls are public so that they can be named as the window description
// names them (Form1->Label9); nothing looks a control up by name.

#include <QAction>
#include <QMenuBar>

#include <cstddef>
#include <utility>

#include "calc/band_state.h"
#include "platform/form.h"
#include "platform/group_box.h"
#include "platform/image.h"
#include "platform/label.h"
#include "platform/push_button.h"
#include "platform/radio_button.h"
#include "platform/shape.h"
#include "ui/form1_choices.h"

namespace ui {

namespace form1 {
struct DirectControl;
}

class TForm1 : public platform::TForm {
public:
    // Builds the window. `screenDepth` is the screen's bits per pixel as read
    // at start; the background picture decodes to a palette at 8 or fewer.
    // `background` is the JPEG the window shows, the one the program carries
    // unless a test hands in another. Throws base::Error when its header
    // cannot be read.
    TForm1(calc::BandState& state, int screenDepth, QByteArray background = embeddedBackground());

    // The carried background JPEG, wrapping the resource without a copy.
    static QByteArray embeddedBackground();

    platform::TImage* Image1 = nullptr;
    platform::TShape* Shape1 = nullptr;
    platform::TLabel* Label1 = nullptr;
    platform::TLabel* Label2 = nullptr;
    platform::TLabel* Label3 = nullptr;
    platform::TLabel* Label4 = nullptr;
    platform::TLabel* Label5 = nullptr;
    platform::TLabel* Label6 = nullptr;
    platform::TLabel* Label8 = nullptr;
    platform::TLabel* Label9 = nullptr;
    platform::TLabel* Label10 = nullptr;
    platform::TGroupBox* GroupBox1 = nullptr;
    platform::TGroupBox* GroupBox2 = nullptr;
    platform::TGroupBox* GroupBox3 = nullptr;
    platform::TGroupBox* GroupBox4 = nullptr;
    platform::TGroupBox* GroupBox5 = nullptr;
    platform::TButton* Button1 = nullptr;
    platform::TButton* Button2 = nullptr;
    platform::TButton* Button4 = nullptr;
#define FORM1_DECLARE_CHOICE(control, band, colour, tab) platform::TRadioButton* control = nullptr;
    FORM1_CHOICES(FORM1_DECLARE_CHOICE)
#undef FORM1_DECLARE_CHOICE

    QMenuBar* MainMenu1 = nullptr;
    QAction* N1 = nullptr;

    void N1Click(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Button4Click(QObject* Sender);
    // One handler per colour choice, named after it; each applies its row.
#define FORM1_DECLARE_HANDLER(control, band, colour, tab) \
    void control##Click(QObject*) { calc::ApplyChoice(m_state, band, calc::BandColour::colour); }
    FORM1_CHOICES(FORM1_DECLARE_HANDLER)
#undef FORM1_DECLARE_HANDLER

protected:
    void prepareFirstPaint() override;

private:
    template <auto member>
    void create(const form1::DirectControl& row);
    template <std::size_t... rows>
    void createDirectControls(std::index_sequence<rows...>);
    void createChoices(platform::TGroupBox* box, int band);
    void setModeVisibility(bool fourBands);

    calc::BandState& m_state;
    int m_screenDepth;
    QByteArray m_background;
};

} // namespace ui
