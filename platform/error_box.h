#pragma once

#include <functional>
#include <QString>

namespace platform {

// How errors reach the user: a message box with an error icon and one OK
// button. Tests replace the box with a recorder so that nothing blocks.
using ErrorBoxHandler = std::function<void(const QString& caption, const QString& text)>;

// Replaces the message box (an empty handler restores it); returns the one
// that was in place.
ErrorBoxHandler setErrorBoxHandler(ErrorBoxHandler handler);

// Shows an error that arose while an event was handled, captioned with the
// application title. A text ending in a character after '.' (a letter, a
// digit) gets a full stop.
void showError(const QString& text);

// The same, once the event being handled is done: for errors that arise
// while painting, where a modal box must not open.
void postError(const QString& text);

// Shows the box of a failed start-up: captioned "Application Error", it names
// the kind of error, the module (the program's name) and where in it the
// error occurred, and the error's text.
void showStartupError(const QString& module, const QString& kind, const QString& where, const QString& text);

// Runs `action`, showing any exception it throws in the error box instead of
// letting it cross Qt's frames. Every handler and paint of ours goes through
// this.
void guarded(const std::function<void()>& action);

// The text with a full stop added when its last character sorts after '.'.
QString withFullStop(const QString& text);

} // namespace platform
