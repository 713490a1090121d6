#include <QApplication>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStyle>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QTest>

#include <functional>

#include "base/error.h"
#include "platform/push_button.h"
#include "platform/x11/keymap.h"
#include "test_app.h"

using testing::Window;
using calc::BandState;
using ui::TForm1;

namespace {

// A key press as the X server delivers it: the key Qt read from the layout,
// the modifiers, the physical key's keycode and the state with the keyboard
// group in it. Qt tries its shortcuts first and delivers the press only when
// none took it.
void sendKey(QWidget* receiver, int key, Qt::KeyboardModifiers modifiers, quint32 keycode, const QString& text = {},
             int group = 0)
{
    if (qt_sendShortcutOverrideEvent(receiver, 0, key, modifiers, text))
        return;
    const quint32 state = quint32(group) << 13;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, keycode, 0, state, text);
    QApplication::sendEvent(receiver, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, keycode, 0, state, text);
    QApplication::sendEvent(receiver, &release);
}

constexpr quint32 qKeycode = 24; // the key in the Q position
constexpr int cyrillicShortI = 0x419; // what a Russian layout gives for it

// A control of ours whose first paint fails with an exception, as when a
// paint runs out of memory or a font cannot be drawn.
struct FaultyPaint : QWidget {
    using QWidget::QWidget;
    std::function<void()> fail;
    void paintEvent(QPaintEvent*) override
    {
        if (fail)
            std::exchange(fail, {})();
    }
};

// A window that cannot be built, as when its picture's header is damaged.
struct BrokenForm : platform::TForm {
    BrokenForm() { throw base::Error("EJPEG", "JPEG error #53"); }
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
        QCOMPARE(f.clientArea()->palette().color(QPalette::Window), testing::navy);
        QCOMPARE(f.clientArea()->palette().color(QPalette::WindowText), QColor(255, 255, 0));
        QCOMPARE(f.clientArea()->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(f.clientArea()->font().pixelSize(), 11);
        // Qt's Windows style, behind a proxy that only leaves one icon out.
        const auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
        QVERIFY(proxy);
        QCOMPARE(proxy->baseStyle()->name(), QStringLiteral("windows"));
        QVERIFY(proxy->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).isNull());
        QVERIFY(!f.windowIcon().isNull());
        // A grab shows navy wherever no control lies.
        f.Image1->hide();
        QCOMPARE(testing::grabClient(f).pixelColor(300, 200), testing::navy);
    }

    // What a platform theme hands Qt: fonts and palettes per widget class
    // before the window exists (Qt's KDE and GNOME themes), and an
    // application font and palette once it shows (qt6ct). The window, built
    // before and after, keeps every pixel and its menu bar's height.
    void themeFontsAndPalettesChangeNoPixel()
    {
        const QFont applicationFont = QApplication::font();
        const QPalette applicationPalette = QApplication::palette();
        const auto restore = qScopeGuard([&] {
            // Without a class name, these also drop the class entries.
            QApplication::setFont(applicationFont);
            QApplication::setPalette(applicationPalette);
        });
        Window before;
        const QImage reference = before.form->grab().toImage();
        const int menuHeight = before.form->MainMenu1->height();

        QFont serif(QStringLiteral("DejaVu Serif"));
        serif.setPointSize(14);
        serif.setItalic(true);
        serif.setUnderline(true);
        serif.setLetterSpacing(QFont::PercentageSpacing, 120);
        QPalette dark(QColor(49, 54, 59), QColor(35, 38, 41));
        dark.setColor(QPalette::WindowText, QColor(239, 240, 241));
        dark.setColor(QPalette::ButtonText, QColor(239, 240, 241));
        dark.setColor(QPalette::Light, QColor(70, 70, 70));
        QApplication::setFont(serif);
        QApplication::setPalette(dark);
        for (const char* className : {"QWidget", "QMainWindow", "QMenuBar", "QLabel", "QAbstractButton",
                                      "QPushButton", "QRadioButton", "QGroupBox"}) {
            QApplication::setFont(serif, className);
            QApplication::setPalette(dark, className);
        }
        Window after;
        QCOMPARE(after.form->MainMenu1->height(), menuHeight);
        QCOMPARE(after.form->clientArea()->size(), QSize(587, 404));
        QCOMPARE(after.form->grab().toImage(), reference);
        QCOMPARE(before.form->MainMenu1->height(), menuHeight);
        // Active again, so that its focused button shows the focus mark.
        before.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(before.form.get()));
        QCOMPARE(before.form->grab().toImage(), reference);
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

    // Which presses close, layout by layout, with the keymap compiled from
    // the layout's names; the key is what Qt reads for the press (with Ctrl
    // held, Qt takes a Latin letter from another group when the active one
    // has none there).
    void shortcutOnEachLayout_data()
    {
        QTest::addColumn<QString>("layouts");
        QTest::addColumn<QString>("variants");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("keycode");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("closes");
        const int ctrl = Qt::ControlModifier;
        const int q = Qt::Key_Q;
        const struct {
            const char* name;
            const char* layouts;
            const char* variants;
            int group, keycode, key, modifiers;
            bool closes;
        } rows[] = {
            {"us: Ctrl+Q", "us", "", 0, 24, q, ctrl, true},
            {"us: Ctrl+Super+Q", "us", "", 0, 24, q, ctrl | Qt::MetaModifier, true},
            {"us: Ctrl+Shift+Q", "us", "", 0, 24, q, ctrl | Qt::ShiftModifier, false},
            {"us: Ctrl+Alt+Q", "us", "", 0, 24, q, ctrl | Qt::AltModifier, false},
            {"us: Ctrl+Super+Alt+Q", "us", "", 0, 24, q, ctrl | Qt::AltModifier | Qt::MetaModifier, false},
            {"us: Q alone", "us", "", 0, 24, q, 0, false},
            {"us: Alt+Q", "us", "", 0, 24, q, Qt::AltModifier, false},
            {"us: Super+Q", "us", "", 0, 24, q, Qt::MetaModifier, false},
            {"fr: Ctrl+A, in the US Q position", "fr", "", 0, 24, Qt::Key_A, ctrl, false},
            {"fr: Ctrl+Q", "fr", "", 0, 38, q, ctrl, true},
            {"fr: Ctrl+Super+Q", "fr", "", 0, 38, q, ctrl | Qt::MetaModifier, true},
            {"dvorak: Ctrl+', in the US Q position", "us", "dvorak", 0, 24, Qt::Key_Apostrophe, ctrl, false},
            {"dvorak: Ctrl+Q", "us", "dvorak", 0, 53, q, ctrl, true},
            {"de: Ctrl+Q", "de", "", 0, 24, q, ctrl, true},
            {"ru: Ctrl+Й", "ru", "", 0, 24, cyrillicShortI, ctrl, true},
            {"ru: Ctrl+Super+Й", "ru", "", 0, 24, cyrillicShortI, ctrl | Qt::MetaModifier, true},
            {"ru: Ctrl+Shift+Й", "ru", "", 0, 24, cyrillicShortI, ctrl | Qt::ShiftModifier, false},
            {"ru: Ctrl+Alt+Й", "ru", "", 0, 24, cyrillicShortI, ctrl | Qt::AltModifier, false},
            {"ru: Ctrl+Ф", "ru", "", 0, 38, 0x424, ctrl, false},
            {"gr: Ctrl+;, in the US Q position", "gr", "", 0, 24, Qt::Key_Semicolon, ctrl, true},
            {"il: Ctrl+/, in the US Q position", "il", "", 0, 24, Qt::Key_Slash, ctrl, true},
            {"il: Ctrl+Shift+Q, in the US Q position", "il", "", 0, 24, q, ctrl | Qt::ShiftModifier, false},
            {"ge: Ctrl+Shift+Q, in the US Q position", "ge", "", 0, 24, q, ctrl | Qt::ShiftModifier, false},
            {"us,ru, Russian group: Ctrl+Q as Qt reads it", "us,ru", "", 1, 24, q, ctrl, true},
            {"us,ru, Russian group: Ctrl+Super+Й", "us,ru", "", 1, 24, cyrillicShortI, ctrl | Qt::MetaModifier, true},
            {"ru,fr, French group: Ctrl+A", "ru,fr", "", 1, 24, Qt::Key_A, ctrl, false},
            {"fr,ru, Russian group: Ctrl+Й read as A", "fr,ru", "", 1, 24, Qt::Key_A, ctrl, true},
            {"no keymap: Ctrl+Й", "", "", 0, 24, cyrillicShortI, ctrl, true},
            {"no keymap: Ctrl+A, in the US Q position", "", "", 0, 24, Qt::Key_A, ctrl, false},
        };
        for (const auto& row : rows) {
            QTest::newRow(row.name) << row.layouts << row.variants << row.group << row.keycode << row.key
                                    << row.modifiers << row.closes;
        }
    }
    void shortcutOnEachLayout()
    {
        QFETCH(QString, layouts);
        QFETCH(QString, variants);
        QFETCH(int, group);
        QFETCH(int, keycode);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, closes);
        Window w;
        if (!layouts.isEmpty()) {
            std::shared_ptr<const platform::x11::Keymap> keymap =
                platform::x11::Keymap::fromNames(qPrintable(layouts), qPrintable(variants));
            QVERIFY(keymap);
            w.form->setKeymap(keymap);
        }
        QSignalSpy closing(w.form.get(), &platform::TForm::closing);
        sendKey(w.form->Button1, key, Qt::KeyboardModifiers(modifiers), quint32(keycode), {}, group);
        QCOMPARE(closing.count(), closes ? 1 : 0);
    }

    // Qt's shortcut map acts on a press before the focused control sees it,
    // and it also tries the key without a Shift it thinks the key used up:
    // on Hebrew, where Shift on the US Q key types Q, Ctrl+Shift on that key
    // would be Ctrl+Q. It takes no press in the form; the form matches.
    void shortcutMapTakesNoPress_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+Q") << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+Shift+Q") << int(Qt::ControlModifier | Qt::ShiftModifier);
    }
    void shortcutMapTakesNoPress()
    {
        QFETCH(int, modifiers);
        Window w;
        QSignalSpy closing(w.form.get(), &platform::TForm::closing);
        const auto held = Qt::KeyboardModifiers(modifiers);
        QVERIFY(!qt_sendShortcutOverrideEvent(w.form->Button4, 0, Qt::Key_Q, held, {}));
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
            throw base::Error("EJPEG", "JPEG error #53");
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

    // A modal box must not open inside a paint: the error is shown once the
    // paint is over, whatever kind of exception it was.
    void paintErrorIsShownAfterThePaint_data()
    {
        QTest::addColumn<std::function<void()>>("fail");
        QTest::addColumn<QString>("text");
        QTest::newRow("std::exception") << std::function<void()>([] { throw base::Error("EJPEG", "JPEG error #53"); })
                                        << QStringLiteral("JPEG error #53.");
        QTest::newRow("anything else") << std::function<void()>([] { throw 53; }) << QStringLiteral("Unknown error.");
    }

    void paintErrorIsShownAfterThePaint()
    {
        QFETCH(std::function<void()>, fail);
        QFETCH(QString, text);
        Window w;
        TForm1& f = *w.form;
        auto* faulty = new FaultyPaint(f.clientArea());
        faulty->fail = fail;
        faulty->setGeometry(300, 300, 50, 20);
        faulty->show();
        faulty->repaint();
        QVERIFY(testing::recordedErrors().isEmpty());
        QTRY_COMPARE(testing::recordedErrors().size(), 1);
        QCOMPARE(testing::recordedErrors()[0].first, QCoreApplication::applicationName());
        QCOMPARE(testing::recordedErrors()[0].second, text);
        testing::click(f.Button1);
        QVERIFY(w.state.FourBands);
    }

    void startupErrorBuildsNoWindow()
    {
        auto& app = *static_cast<platform::Application*>(QCoreApplication::instance());
        QVERIFY(!app.build<BrokenForm>());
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
        QVERIFY_THROWS_EXCEPTION(base::Error, TForm1(state, 24, QByteArray("not a JPEG")));
    }
};

RESISTOR_TEST_MAIN(TestFormShell)
#include "tst_form_shell.moc"
