#include "form_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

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
