#pragma once

// The reference our window is measured against: a bare Qt 6 Widgets window
// with the same frame and the same number and kinds of controls as the
// resistor window, built with Qt's defaults and nothing of ours.
//
// - QMainWindow, a menu bar with one action on the bar itself (Ctrl+Q closes),
//   a plain central widget whose area below the bar is 587 x 404;
// - 19 direct children of the central widget: a plain QWidget that paints a
//   587 x 404 RGB32 image made once (navy with a few lines, so that it is
//   "not all navy" as our picture is; nothing is decoded), a plain QWidget
//   shape, 9 QLabel, 5 QGroupBox (hidden at start, as ours are) and
//   3 QPushButton;
// - 58 QRadioButton in the group boxes, 10/10/12/13/13 as in ours;
// - the window's Cyrillic texts and title, and (in the baseline program) the
//   same 32 x 32 icon, read the stock way through Qt's image plugins: a
//   window without an icon maps slower under xfwm4, which renders a default
//   icon for it first.
//
// Header-only so that the baseline program and the in-process benchmark
// build exactly the same window.

#include <QAction>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <memory>

namespace bare {

inline constexpr int ClientWidth = 587;
inline constexpr int ClientHeight = 404;

// A picture control that blits one image, as ours blits its decoded bitmap.
class Picture : public QWidget {
public:
    explicit Picture(QWidget* parent)
        : QWidget(parent), m_image(ClientWidth, ClientHeight, QImage::Format_RGB32)
    {
        m_image.fill(qRgb(0, 0, 128));
        QPainter painter(&m_image);
        painter.setPen(QPen(QColor(10, 55, 155), 2));
        for (int x = 0; x < ClientWidth; x += 208)
            for (int y = 0; y < ClientHeight; y += 153)
                painter.drawRect(x + 140, y + 86, 60, 13);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).drawImage(QPoint(0, 0), m_image);
    }

private:
    QImage m_image;
};

// A framed rectangle, as a shape control paints it.
class Shape : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 128));
        painter.fillRect(rect().adjusted(1, 1, -1, -1), Qt::white);
    }
};

struct Geometry {
    int left, top, width, height;
};

inline constexpr Geometry LabelPlaces[9] = {
    {10, 32, 109, 31}, {140, 0, 327, 13}, {140, 15, 268, 13}, {140, 30, 406, 13}, {140, 45, 279, 13},
    {140, 60, 274, 13}, {140, 73, 170, 13}, {424, 376, 5, 22}, {440, 350, 92, 22},
};
// The window's own texts, so that both draw the same Cyrillic glyphs (the
// bare window from the system's fonts, as any stock Qt program would).
inline constexpr const char* LabelTexts[9] = {
    "Резистор",
    "Маркировочные знаки сдвинуты к одному из торцов резистора.",
    "Первым считают знак, нанесенный рядом с торцом.",
    "Если длина резистора не позволяет сдвинуть маркировку к одному из торцов, ",
    "последний знак делают в 1,5 раза крупнее остальных.",
    "Более подробную информацию можно найти на сайте",
    "https://www.omnichi.example",
    "",
    "Результат:",
};
inline constexpr const char* BoxTexts[5] = {
    "  Первая полоса", "  Вторая полоса", "  Третья полоса", "Четвертая полоса", "Пятая полоса",
};
inline constexpr const char* ChoiceTexts[13] = {
    "Черный", "Коричневый", "Красный", "Оранжевый", "Желтый", "Зеленый", "Синий",
    "Фиолетовый", "Серый", "Белый", "Серебряный", "Золотистый", "Отсутствует",
};
inline constexpr Geometry BoxPlaces[5] = {
    {10, 100, 105, 225}, {125, 100, 105, 225}, {240, 100, 105, 225}, {355, 100, 105, 245}, {470, 100, 105, 245},
};
inline constexpr int ChoicesPerBox[5] = {10, 10, 12, 13, 13};
inline constexpr Geometry ButtonPlaces[3] = {{8, 344, 100, 25}, {120, 344, 100, 25}, {232, 344, 70, 25}};
inline constexpr const char* ButtonTexts[3] = {"4 полосы", "5 полос", "Рассчитать"};

inline void place(QWidget* w, const Geometry& g)
{
    w->setGeometry(g.left, g.top, g.width, g.height);
}

// Builds the window, not yet shown, with its frame at (198, 108).
inline std::unique_ptr<QMainWindow> makeWindow()
{
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("Омничи - Резистор"));
    auto* quit = new QAction(QStringLiteral("Выход"), window.get());
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, window.get(), &QWidget::close);
    window->menuBar()->addAction(quit);
    window->addAction(quit);

    auto* client = new QWidget(window.get());
    window->setCentralWidget(client);
    place(new Picture(client), {0, 0, ClientWidth, ClientHeight});
    place(new Shape(client), {8, 30, 113, 35});
    for (int i = 0; i < 9; ++i)
        place(new QLabel(QString::fromUtf8(LabelTexts[i]), client), LabelPlaces[i]);
    for (int b = 0; b < 5; ++b) {
        auto* box = new QGroupBox(QString::fromUtf8(BoxTexts[b]), client);
        place(box, BoxPlaces[b]);
        for (int k = 0; k < ChoicesPerBox[b]; ++k)
            place(new QRadioButton(QString::fromUtf8(ChoiceTexts[k]), box), {10, 20 + 17 * k, 85, 15});
        box->hide();
    }
    for (int i = 0; i < 3; ++i)
        place(new QPushButton(QString::fromUtf8(ButtonTexts[i]), client), ButtonPlaces[i]);

    window->move(198, 108);
    window->resize(ClientWidth, ClientHeight + window->menuBar()->sizeHint().height());
    return window;
}

} // namespace bare
