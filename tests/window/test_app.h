#pragma once

// What every window test needs: the program's own environment and application
// object (title, classic look, embedded fonts) on Qt's offscreen platform, error boxes
// recorded instead of shown, and a fresh window per test.

#include <QColor>
#include <QTest>
#include <memory>

#include "app/environment.h"
#include "app/font_config.h"
#include "app/program_name.h"
#include "calc/band_state.h"
#include "platform/application.h"
#include "platform/error_box.h"
#include "ui/form1.h"

namespace testing {

// The window's colour, clNavy, as the description gives it: what shows
// wherever no control or picture covers the client area.
inline const QColor navy(0, 0, 128);

// Error boxes that would have been shown, caption and text.
inline QList<std::pair<QString, QString>>& recordedErrors()
{
    static QList<std::pair<QString, QString>> errors;
    return errors;
}

// A window of its own with its own calculator state, shown and active.
struct Window {
    calc::BandState state;
    std::unique_ptr<ui::TForm1> form;

    explicit Window(int screenDepth = 24, QByteArray background = ui::TForm1::embeddedBackground())
        : form(std::make_unique<ui::TForm1>(state, screenDepth, std::move(background)))
    {
        form->showAtDesignedPlace();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
};

// Client-area pixels as painted now.
inline QImage grabClient(ui::TForm1& form)
{
    return form.clientArea()->grab().toImage();
}

// A click where a user would click: at a point in the control.
inline void click(QWidget* control, QPoint at = {})
{
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, at.isNull() ? control->rect().center() : at);
}

// A choice by the name the window description gives it, for readable test
// tables.
inline platform::TRadioButton* choiceNamed(ui::TForm1& form, const QString& name)
{
#define TESTING_CHOICE_BY_NAME(control, band, colour, tab) \
    if (name == QLatin1String(#control))                  \
        return form.control;
    FORM1_CHOICES(TESTING_CHOICE_BY_NAME)
#undef TESTING_CHOICE_BY_NAME
    return nullptr;
}

// The offscreen platform warns on every top-level resize that it keeps no
// size hints; nothing the tests look at depends on them.
inline void quietenOffscreenWarnings()
{
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!message.contains(QLatin1String("does not support propagateSizeHints")))
            previous(type, context, message);
    });
}

} // namespace testing

#define RESISTOR_TEST_MAIN(TestClass)                                                          \
    int main(int argc, char* argv[])                                                           \
    {                                                                                          \
        app::prepareEnvironment();                                                        \
        app::useEmbeddedFontsOnly();                                                      \
        testing::quietenOffscreenWarnings();                                                   \
        platform::Application app(argc, argv, app::programName(argc, argv)); \
        platform::setErrorBoxHandler([](const QString& caption, const QString& text) {         \
            testing::recordedErrors().push_back({caption, text});                              \
        });                                                                                    \
        TestClass test;                                                                        \
        return QTest::qExec(&test, argc, argv);                                                \
    }
