/*
 * Turns constant tables into a working window and connects its events to the shared calculator
 * state. The constructor sets up the frame, menu and client size, creates the direct controls row
 * by row, then hands their tab order to the form; a group box creates its own radio buttons on the
 * way. After that, control runs through click handlers: colour and mode clicks write the state,
 * and Button4Click reads it to fill the result label. Tables name controls by pointer to member,
 * so a control must be created before code follows its member.
 */
#include "ui/form1.h"

#include <QButtonGroup>
#include <algorithm>
#include <memory>
#include <vector>

#include "base/resource.h"
#include "calc/result_text.h"
#include "ui/form1_tables.h"

namespace ui {

using calc::BandColour;
using namespace platform;

namespace {

// The length is passed along, so the view needs no terminating zero.
QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Found while compiling: a control without its row in the table of its kind
// does not build.
template <typename Row, std::size_t size, typename Member>
consteval const Row& rowOf(const std::array<Row, size>& table, Member member)
{
    for (const Row& row : table)
        if (row.member == member)
            return row;
    // A throw cannot be part of a constant expression, so reaching it stops the build.
    throw "a control without its row";
}

// Recovers the control's class from the type of a member pointer: TLabel* TForm1::* gives TLabel.
// The general template stays undefined, so a member of another shape does not compile.
template <typename Member>
struct ControlOf;
template <typename Control>
struct ControlOf<Control* TForm1::*> {
    using type = Control;
};

void applyFont(QWidget& control, const form1::FontSpec& spec)
{
    control.setFont(makeFont(spec.face, spec.pixelSize, spec.bold));
    // Changes one role in a copy of the palette, so the control's other colours stay as they were.
    QPalette p = control.palette();
    p.setColor(QPalette::WindowText, toQColor(spec.colour));
    control.setPalette(p);
}

} // namespace

QByteArray TForm1::embeddedBackground()
{
    return base::resourceBytes(QStringLiteral(":/background.jpg"));
}

TForm1::TForm1(calc::BandState& state, int screenDepth, QByteArray background)
    : m_state(state), m_screenDepth(screenDepth), m_background(std::move(background))
{
    setCaption(text(form1::Caption));
    setDesignedPlace({form1::Left, form1::Top});
    setClientColour(toQColor(form1::Color));
    setClientFont(makeFont(form1::WindowFont.face, form1::WindowFont.pixelSize), toQColor(form1::WindowFont.colour));

    MainMenu1 = menuBar();
    // The lambda reads N1 when the command fires, by which time the assignment here is done.
    N1 = addMenuCommand(text(form1::ExitCaption), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { N1Click(N1); });
    // With the menu bar in place, so that the area below it gets the size.
    setClientSize({form1::ClientWidth, form1::ClientHeight});

    // Fills the member pointers that the tab order loop below dereferences.
    createDirectControls(std::make_index_sequence<form1::DirectControls.size()>());
    std::vector<std::pair<int, QWidget*>> tabOrder;
    for (const form1::DirectControl& row : form1::DirectControls) {
        if (row.tabOrder != form1::NoTabStop)
            std::visit([&](auto member) { tabOrder.emplace_back(row.tabOrder, this->*member); }, row.member);
    }
    // Pairs compare by tab number first and by pointer only on a tie, so distinct numbers keep the
    // order independent of addresses.
    std::sort(tabOrder.begin(), tabOrder.end());
    QList<QWidget*> order;
    for (const auto& [place, control] : tabOrder)
        order.push_back(control);
    setTabOrder(clientArea(), order);
}

void TForm1::prepareFirstPaint()
{
    // The picture's bitmap first: the first paint decodes into it before it
    // copies anything into the store.
    Image1->prepareFirstPaint();
    TForm::prepareFirstPaint();
}

// In the table's order, each with its control as a constant, so that the
// control's row in the table of its kind is found while compiling.
template <std::size_t... rows>
void TForm1::createDirectControls(std::index_sequence<rows...>)
{
    (create<std::get<form1::DirectControls[rows].member.index()>(form1::DirectControls[rows].member)>(
         form1::DirectControls[rows]),
     ...);
}

template <auto member>
void TForm1::create(const form1::DirectControl& row)
{
    using Control = typename ControlOf<decltype(member)>::type;
    // The discarded branch is not instantiated, so only TShape needs a constructor that takes two
    // colours.
    auto* control = [&] {
        if constexpr (std::is_same_v<Control, TShape>)
            return new TShape(clientArea(), toQColor(Colour::Navy), toQColor(Colour::White));
        else
            return new Control(clientArea());
    }();
    this->*member = control;
    control->setGeometry(row.left, row.top, row.width, row.height);

    if constexpr (std::is_same_v<Control, TImage>) {
        control->setPicture(std::make_unique<picture::JpegImage>(m_background, m_screenDepth));
    } else if constexpr (std::is_same_v<Control, TLabel>) {
        constexpr const form1::LabelRow& label = rowOf(form1::Labels, member);
        // A row without a font leaves the label's font and text colour as constructed.
        if (label.font)
            applyFont(*control, *label.font);
        control->setAlignment((label.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        control->setCaption(text(label.caption));
        control->setAnnounced(std::find(std::begin(form1::AnnouncedLabels), std::end(form1::AnnouncedLabels),
                                        member) != std::end(form1::AnnouncedLabels));
    } else if constexpr (std::is_same_v<Control, TGroupBox>) {
        constexpr const form1::GroupBoxRow& box = rowOf(form1::GroupBoxes, member);
        control->setTitle(text(box.caption));
        createChoices(control, box.band);
    } else if constexpr (std::is_same_v<Control, TButton>) {
        constexpr const form1::ButtonRow& button = rowOf(form1::Buttons, member);
        control->setText(text(button.caption));
        // The handler pointer is copied into the lambda, and the control itself arrives as Sender.
        control->setOnClick([this, click = button.click, control] { (this->*click)(control); });
    }
    // Hidden controls are fully built too, so a mode switch only has to change visibility.
    control->setVisible(row.visible);
}

void TForm1::createChoices(TGroupBox* box, int band)
{
    // A copy, because the constant table cannot be sorted in place.
    std::vector<form1::ChoiceRow> rows;
    std::copy_if(std::begin(form1::Choices), std::end(form1::Choices), std::back_inserter(rows),
                 [band](const form1::ChoiceRow& row) { return row.band == band; });
    // A group creates its choices in their tab order.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.tabOrder < b.tabOrder; });

    // Exclusive across the whole group, hidden choices included.
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    QList<QWidget*> order;
    for (const form1::ChoiceRow& row : rows) {
        // The colour's number picks both the look and the vertical place: colour 2 takes
        // RowLooks[2] and choiceTop(2), wherever it comes in the tab order.
        const int k = static_cast<int>(row.colour);
        const form1::RowLook& look =
            band == 3 && row.colour == BandColour::Silver ? form1::Band3Silver : form1::RowLooks[k];
        auto* choice = new TRadioButton(box);
        this->*row.member = choice;
        choice->setText(text(look.caption));
        choice->setFont(makeFont(form1::ChoiceFont.face, form1::ChoiceFont.pixelSize));
        choice->setColours(look.background, look.text);
        choice->setGeometry(form1::ChoiceLeft, form1::choiceTop(k), form1::ChoiceWidth, form1::ChoiceHeight);
        choice->setOnClick([this, click = row.click, choice] { (this->*click)(choice); });
        group->addButton(choice);
        order.push_back(choice);
    }
    for (auto member : form1::HiddenAtStart) {
        // The list spans all groups. Members of groups not yet created are still null, and those
        // of earlier groups have another parent; both are skipped here.
        if (TRadioButton* choice = this->*member; choice && choice->parentWidget() == box)
            choice->hide();
    }
    setTabOrder(box, order);
}

// Dereferences every listed member, so all controls must exist. A row with inFourBands false and
// inFiveBands true is hidden by Button1Click and shown by Button2Click.
void TForm1::setModeVisibility(bool fourBands)
{
    for (const form1::VisibilityRow& row : form1::ModeVisibility) {
        const bool visible = fourBands ? row.inFourBands : row.inFiveBands;
        std::visit([&](auto member) { (this->*member)->setVisible(visible); }, row.member);
    }
}

void TForm1::N1Click(QObject*)
{
    Close();
}

void TForm1::Button1Click(QObject*)
{
    m_state.FourBands = true;
    setModeVisibility(true);
}

void TForm1::Button2Click(QObject*)
{
    m_state.FourBands = false;
    setModeVisibility(false);
}

void TForm1::Button4Click(QObject*)
{
    // Later colour or mode clicks change the state but not this caption, so the old result stays
    // until the next press.
    Label9->setCaption(QString::fromStdString(calc::ComposeResult(m_state)));
}

} // namespace ui
