#include "form_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <dlfcn.h>

#include "form.h"

namespace platform {

namespace {

class AccessibleForm : public QAccessibleWidget {
public:
    explicit AccessibleForm(QWidget* form)
        : QAccessibleWidget(form, QAccessible::Window)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.sizeable = false;
        return state;
    }
};

// Qt asks the factories for each class of the object, most derived first, so
// forms of classes derived from TForm get this interface too.
QAccessibleInterface* formInterface(const QString& className, QObject* object)
{
    if (object && object->isWidgetType() && className == QLatin1String(TForm::staticMetaObject.className()))
        return new AccessibleForm(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void installFormAccessibility()
{
    QAccessible::installFactory(formInterface);
}

} // namespace platform

// Qt tells accessibility of every change to a control (each caption set while
// the window is built is one) by finding the control's accessible interface
// first, which makes and keeps one for it, and then handing the change to the
// screen reader bridge, which drops it unless a screen reader listens. While
// none does, the program defines the function itself, ahead of Qt's, and
// drops the change before the interface is made: the bridge makes the
// interfaces when a screen reader asks for them, the same ones, from the same
// factories. With a screen reader listening every change goes to Qt's.
void QAccessible::updateAccessibility(QAccessibleEvent* event)
{
    if (!QAccessible::isActive())
        return;
    using Update = void (*)(QAccessibleEvent*);
    static const auto qtUpdate =
        reinterpret_cast<Update>(dlsym(RTLD_NEXT, "_ZN11QAccessible19updateAccessibilityEP16QAccessibleEvent"));
    if (qtUpdate)
        qtUpdate(event);
}
