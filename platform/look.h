#pragma once

// The classic desktop's look: its system colours and its interface font, the
// same whatever the desktop's platform theme says.
//
// A theme reaches a widget three ways: the application palette and font it
// hands Qt at start, the palettes and fonts it hands per widget class (the
// menu bar's font, for one), and an application font or palette set later
// (qt6ct sets its font once the event loop runs). A widget's own palette
// and font win over all three, but only in the roles and attributes they
// set; so the window takes the classic look with every one of them set,
// and every widget in it inherits that.

#include <QFont>
#include <QPalette>

class QWidget;

namespace platform {

// The classic desktop's system colours, every role and colour group set.
const QPalette& classicPalette();

// The interface font: MS Sans Serif, 11 pixels.
QFont classicFont();

// Gives a top-level window the classic palette and font as its own.
void takeClassicLook(QWidget& window);

} // namespace platform
