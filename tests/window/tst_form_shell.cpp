#include <QApplication>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include "platform/push_button.h"
#include "test_app.h"

using testing::Window;

namespace {

// A key press as the X server delivers it: the key Qt read from the layout,
// the modifiers, and the physical key's keycode.
void sendKey(QWidget* receiver, int key, Qt::KeyboardModifiers modifiers, quint32 keycode, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, keycode, 0, 0, text);
    QApplication::sendEvent(receiver, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, keycode, 0, 0, text);
    QApplication::sendEvent(receiver, &release);
}

constexpr quint32 qKeycode = 24; // the key in the Q position
constexpr int cyrillicShortI = 0x419; // what a Russian layout gives for it

// A window that cannot be built, as when its picture's header is damaged.
struct BrokenForm : platform::TForm {
    BrokenForm() { throw platform::Error("EJPEG", "JPEG error #53"); }
};

} // namespace

class TestFormShell : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { testing::recordedErrors().clear(); }

    void windowProperties()
    {
        Window w;
        TForm1& f = *w.form;
        QCOMPARE(f.windowTitle(), QStringLiteral("Омничи - Резистор"));
        QCOMPARE(f.pos(), QPoint(198, 108));
        QCOMPARE(f.clientArea()->size(), QSize(587, 404));
        QCOMPARE(f.clientArea()->y(), f.MainMenu1->height());
        QCOMPARE(f.clientArea()->palette().color(QPalette::Window), QColor(0, 0, 128));
        QCOMPARE(f.clientArea()->palette().color(QPalette::WindowText), QColor(255, 255, 0));
        QCOMPARE(f.clientArea()->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(f.clientArea()->font().pixelSize(), 11);
        QCOMPARE(QApplication::style()->name(), QStringLiteral("windows"));
        QVERIFY(!f.windowIcon().isNull());
        // A grab shows navy wherever no control lies.
        f.Image1->hide();
        QCOMPARE(testing::grabClient(f).pixelColor(300, 200), QColor(0, 0, 128));
    }

    void menuHoldsOneCommandOnTheBar()
    {
        Window w;
        TForm1& f = *w.form;
        QCOMPARE(f.MainMenu1->actions(), QList<QAction*>{f.N1});
        QCOMPARE(f.N1->text(), QStringLiteral("Выход"));
        QVERIFY(!f.N1->menu());
        QCOMPARE(f.N1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        QVERIFY(f.N1->isEnabled() && f.N1->isVisible());
    }

    // Every way of closing ends in the one close operation.
    void closeOperation_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("menu item clicked") << "menu";
        QTest::newRow("N1Click") << "handler";
        QTest::newRow("window manager close request") << "close";
        QTest::newRow("Ctrl+Q on a button") << "ctrl-q button";
        QTest::newRow("Ctrl+Q on a choice") << "ctrl-q choice";
        QTest::newRow("Ctrl+Q on a group box") << "ctrl-q group box";
        QTest::newRow("Ctrl+Q, Russian-only layout") << "ctrl-q ru";
    }
    void closeOperation()
    {
        QFETCH(QString, way);
        Window w;
        TForm1& f = *w.form;
        QSignalSpy closing(&f, &platform::TForm::closing);
        if (way == "menu") {
            const QRect item = f.MainMenu1->actionGeometry(f.N1);
            QTest::mouseClick(f.MainMenu1, Qt::LeftButton, {}, item.center());
        } else if (way == "handler") {
            f.N1Click(f.N1);
        } else if (way == "close") {
            f.close();
        } else if (way == "ctrl-q button") {
            QTest::keyClick(f.Button4, Qt::Key_Q, Qt::ControlModifier);
        } else if (way == "ctrl-q choice") {
            f.Button1Click(f.Button1);
            testing::click(f.RadioButton9);
            QTest::keyClick(f.RadioButton9, Qt::Key_Q, Qt::ControlModifier);
        } else if (way == "ctrl-q group box") {
            f.Button1Click(f.Button1);
            QTest::keyClick(f.Button1, Qt::Key_Left);
            QCOMPARE(QApplication::focusWidget(), f.GroupBox4);
            QTest::keyClick(f.GroupBox4, Qt::Key_Q, Qt::ControlModifier);
        } else if (way == "ctrl-q ru") {
            sendKey(QApplication::focusWidget(), cyrillicShortI, Qt::ControlModifier, qKeycode, "\x11");
        }
        QCOMPARE(closing.count(), 1);
        // The close operation neither hides nor destroys the window.
        QVERIFY(f.isVisible());
        QVERIFY(testing::recordedErrors().isEmpty());
    }

    void closeRequestEndsTheEventLoopWithCodeZero()
    {
        Window w;
        QMetaObject::invokeMethod(w.form.get(), [&] { w.form->close(); }, Qt::QueuedConnection);
        QCOMPARE(QApplication::exec(), 0);
    }

    void otherModifiersDoNotClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+Shift+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Alt+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier | Qt::AltModifier);
        QTest::newRow("Q alone") << int(Qt::Key_Q) << int(Qt::NoModifier);
        QTest::newRow("Alt+Q") << int(Qt::Key_Q) << int(Qt::AltModifier);
        QTest::newRow("Russian Ctrl+Shift+Q") << cyrillicShortI << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Russian Ctrl+Alt+Q") << cyrillicShortI << int(Qt::ControlModifier | Qt::AltModifier);
    }
    void otherModifiersDoNotClose()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Window w;
        QSignalSpy closing(w.form.get(), &platform::TForm::closing);
        const auto mods = Qt::KeyboardModifiers(modifiers);
        if (key == Qt::Key_Q)
            QTest::keyClick(w.form->Button1, Qt::Key_Q, mods);
        else
            sendKey(w.form->Button1, key, mods, qKeycode);
        QCOMPARE(closing.count(), 0);
    }

    void applicationTitleFromExecutable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("installed program") << "/usr/bin/resistor" << "Resistor";
        QTest::newRow("upper case with extension") << "C:/TOOLS/CALC.EXE" << "Calc";
        QTest::newRow("cut at the first full stop") << "./my.tool.bin" << "My";
        QTest::newRow("mixed case") << "rEsIsToR" << "Resistor";
    }
    void applicationTitleFromExecutable()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(platform::Application::titleFromExecutable(path), title);
    }

    void errorTextGetsFullStopAfterLetterOrDigit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("digit") << "JPEG error #53" << "JPEG error #53.";
        QTest::newRow("letter") << "Out of memory" << "Out of memory.";
        QTest::newRow("full stop already") << "Done." << "Done.";
        QTest::newRow("bracket sorts before") << "Failed (x)" << "Failed (x)";
        QTest::newRow("question mark sorts after") << "Why?" << "Why?.";
        QTest::newRow("empty") << "" << "";
    }
    void errorTextGetsFullStopAfterLetterOrDigit()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(platform::withFullStop(text), shown);
    }

    // An error inside a handler is shown, captioned with the application
    // title, and the window goes on working.
    void handlerErrorIsShownAndTheLoopGoesOn()
    {
        Window w;
        TForm1& f = *w.form;
        int calls = 0;
        auto* faulty = new platform::TButton(f.clientArea());
        faulty->setOnClick([&] {
            ++calls;
            throw platform::Error("EJPEG", "JPEG error #53");
        });
        faulty->setGeometry(300, 300, 50, 20);
        faulty->show();
        testing::click(faulty);
        testing::click(faulty);
        QCOMPARE(calls, 2);
        QCOMPARE(testing::recordedErrors().size(), 2);
        QCOMPARE(testing::recordedErrors()[0].first, QCoreApplication::applicationName());
        QCOMPARE(testing::recordedErrors()[0].second, QStringLiteral("JPEG error #53."));
        testing::click(f.Button1);
        QVERIFY(w.state.FourBands);
    }

    void startupErrorEndsWithCodeOneAndNoWindow()
    {
        auto& app = *static_cast<platform::Application*>(QCoreApplication::instance());
        QCOMPARE(app.run<BrokenForm>(), 1);
        QCOMPARE(testing::recordedErrors().size(), 1);
        const auto& [caption, text] = testing::recordedErrors().first();
        QCOMPARE(caption, QStringLiteral("Application Error"));
        QVERIFY2(text.contains("EJPEG") && text.contains("JPEG error #53.") && text.contains("main window"),
                 qPrintable(text));
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY(!top->isVisible());
    }

    void damagedPictureHeaderStopsTheWindowBeingBuilt()
    {
        BandState state;
        QVERIFY_THROWS_EXCEPTION(platform::Error, TForm1(state, 24, QByteArray("not a JPEG")));
    }
};

RESISTOR_TEST_MAIN(TestFormShell)
#include "tst_form_shell.moc"
