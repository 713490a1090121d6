#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <new>

#include "base/error.h"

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
// letting it cross Qt's frames. Every handler of ours goes through this; the
// picture's paint shows what it drew and posts the error (image.cpp).
void guarded(const std::function<void()>& action);

// The one policy for an exception that reaches the edge of our code: runs
// `action` and returns whether it completed. Memory that ran out is not an
// error to show (base::outOfMemory()); any other exception goes to
// `report(kind, text)`, called while it is being handled: the kind is the
// error's own (base::Error::kind()) or "Exception", the text its what(), or
// "Unknown error" for a thrown value that is no std::exception. Every catch
// of the program's (the start-up steps, the handlers, the paints, notify())
// is this one, so a change of policy is one edit.
template <typename Action, typename Report>
bool catching(Action&& action, Report&& report)
{
    try {
        action();
        return true;
    } catch (const std::bad_alloc&) {
        base::outOfMemory();
    } catch (const base::Error& e) {
        report(QString::fromStdString(e.kind()), QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        report(QStringLiteral("Exception"), QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("Exception"), QStringLiteral("Unknown error"));
    }
    return false;
}

// The text with a full stop added when its last character sorts after '.'.
QString withFullStop(const QString& text);

} // namespace platform
