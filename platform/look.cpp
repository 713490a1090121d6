#include "look.h"

#include <QWidget>

#include "fonts.h"

namespace platform {

namespace {

QPalette makeClassicPalette()
{
    // The 3-D highlight, the shadow and the tooltip ground are the ones the
    // window's painting relies on.
    const QColor face(212, 208, 200);
    QPalette p(face);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, face);
    p.setColor(QPalette::Mid, QColor(160, 160, 160));
    p.setColor(QPalette::Dark, QColor(128, 128, 128));
    p.setColor(QPalette::Shadow, QColor(64, 64, 64));
    p.setColor(QPalette::Highlight, QColor(10, 36, 106));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    // The roles left at the palette's defaults (links, placeholder text) are
    // ours as well.
    p.setResolveMask(~QPalette::ResolveMask(0));
    return p;
}

} // namespace

const QPalette& classicPalette()
{
    // Made once: every push button and the application take it.
    static const QPalette palette = makeClassicPalette();
    return palette;
}

QFont classicFont()
{
    return makeFont(Face::MsSansSerif, 11);
}

void takeClassicLook(QWidget& window)
{
    window.setPalette(classicPalette());
    window.setFont(classicFont());
}

} // namespace platform
