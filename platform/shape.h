#pragma once

#include <QColor>
#include <QWidget>

namespace platform {

// A rectangle without a window of its own: a 1-pixel outline on its
// outermost pixels, filled inside.
class TShape : public QWidget {
public:
    TShape(QWidget* parent, QColor pen, QColor brush);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_pen;
    QColor m_brush;
};

} // namespace platform
