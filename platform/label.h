#pragma once

#include <QLabel>

#include "announcer.h"

namespace platform {

// A one-line label without a window of its own, as the classic desktop has
// it: opaque (its whole box in its parent's colour), its text at its top edge,
// and always exactly as large as its text. A change of caption or font resizes
// it keeping its left and top edges, whatever the alignment. An announced
// label (a result) has a screen reader say each caption it is given.
class TLabel : public QLabel {
public:
    explicit TLabel(QWidget* parent);

    // Sets the caption and resizes the label to it.
    void setCaption(const QString& caption);
    QString caption() const { return text(); }

    void setAnnounced(bool announced);

    // Width: the caption's advance, an empty caption measured as one space,
    // plus one pixel for a synthetic bold. Height: the font's ascent and
    // descent, each rounded up.
    static QSize sizeFor(const QString& caption, const QFont& font);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitToCaption();

    TAnnouncer* m_announcer = nullptr;
};

} // namespace platform
