#include "announcer.h"

#include <QAccessibleWidget>

namespace platform {

namespace {

QAccessibleInterface* notificationFor(const QString& className, QObject* object)
{
    if (className == QLatin1String(TAnnouncer::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

TAnnouncer::TAnnouncer(QWidget* parent)
    : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(notificationFor);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void TAnnouncer::announce(const QString& message)
{
    if (message.isEmpty())
        return;
    // Hidden and shown again within this event, so nothing is painted in
    // between; the screen reader is told that it turned up, even with the
    // same message as before.
    hide();
    setAccessibleName(message);
    show();
}

} // namespace platform
