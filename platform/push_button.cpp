/*
 * Runs one stored handler for mouse, Space and Enter alike: keyPressEvent() turns Enter into
 * click(), and the clicked signal reaches the handler through guarded().
 */
#include "push_button.h"

#include <QKeyEvent>

#include "error_box.h"
#include "look.h"

namespace platform {

TButton::TButton(QWidget* parent)
    : QPushButton(parent)
{
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);

    // The classic palette's, not the application's, which a platform theme
    // may have set.
    QPalette p = palette();
    const QPalette system = classicPalette();
    for (QPalette::ColorRole role : {QPalette::Button, QPalette::ButtonText, QPalette::Window, QPalette::WindowText})
        p.setColor(role, system.color(role));
    setPalette(p);

    connect(this, &QAbstractButton::clicked, this, [this] {
        // Read at each click, so a handler set later counts.
        if (m_onClick)
            guarded(m_onClick);
    });
}

void TButton::keyPressEvent(QKeyEvent* event)
{
    // Keypad Enter carries KeypadModifier, so that bit is masked out; Ctrl+Enter still goes to
    // QPushButton.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace platform
