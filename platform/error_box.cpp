/*
 * Brings error texts together in present(), which hands them to the installed handler or, when
 * that is empty, blocks in a modal message box.
 */
#include "error_box.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "look.h"

namespace platform {

namespace {

ErrorBoxHandler& currentHandler()
{
    static ErrorBoxHandler handler;
    return handler;
}

void present(const QString& caption, const QString& text)
{
    if (const ErrorBoxHandler& handler = currentHandler()) {
        handler(caption, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    takeClassicLook(box);
    box.exec();
}

} // namespace

ErrorBoxHandler setErrorBoxHandler(ErrorBoxHandler handler)
{
    return std::exchange(currentHandler(), std::move(handler));
}

QString withFullStop(const QString& text)
{
    // Compares character codes: "disk 5" gains a stop, while texts ending in '.', '!' or ')' stay
    // unchanged.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void showError(const QString& text)
{
    present(QCoreApplication::applicationName(), withFullStop(text));
}

void postError(const QString& text)
{
    // The lambda copies the text because it runs later from the event loop, when the caller's
    // string may be gone.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [text] { showError(text); }, Qt::QueuedConnection);
}

void showStartupError(const QString& module, const QString& kind, const QString& where, const QString& text)
{
    // One arg() call fills all four places together, so a "%1" inside an error's text stays as it
    // is.
    present(QStringLiteral("Application Error"),
            QStringLiteral("Exception %1 in module %2 %3.\n%4").arg(kind, module, where, withFullStop(text)));
}

void guarded(const std::function<void()>& action)
{
    catching(action, [](const QString&, const QString& text) { showError(text); });
}

} // namespace platform
