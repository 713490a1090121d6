#include <QResizeEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "platform/wayland/floating_size.h"
#include "test_app.h"

using calc::BandState;
using testing::Window;
using ui::TForm1;

namespace {

constexpr QSize own(587, 422);

// The sizes a window goes through, as its resize events tell.
struct ResizeLog : QObject {
    QList<QSize> sizes;
    explicit ResizeLog(QWidget& window) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            sizes.push_back(static_cast<QResizeEvent*>(event)->size());
        return false;
    }
};

// A compositor's configure as Qt's Wayland client applies it: the state
// first, then the size, given to the native window (QWidget::resize would
// leave the maximised state). Offscreen, a maximised or fullscreen window
// takes the size the platform gives it, as on Wayland.
void configure(TForm1& form, Qt::WindowStates states, QSize size)
{
    if (form.windowState() != states) {
        form.setWindowState(states);
        QTRY_COMPARE(form.windowState(), states);
    }
    if (size.isValid())
        form.windowHandle()->resize(size);
}

} // namespace

class TestFloatingSize : public QObject {
    Q_OBJECT

private slots:
    void answersAProposedSize_data()
    {
        QTest::addColumn<Qt::WindowStates>("states");
        QTest::addColumn<QSize>("proposed");
        QTest::addColumn<QSize>("answered");
        QTest::newRow("floating, larger") << Qt::WindowStates() << QSize(800, 563) << own;
        QTest::newRow("floating, narrower and taller") << Qt::WindowStates() << QSize(500, 600) << own;
        // The platform's size, whatever it is, stands.
        QTest::newRow("maximised") << Qt::WindowStates(Qt::WindowMaximized) << QSize() << QSize();
        QTest::newRow("fullscreen") << Qt::WindowStates(Qt::WindowFullScreen) << QSize() << QSize();
    }

    void answersAProposedSize()
    {
        QFETCH(Qt::WindowStates, states);
        QFETCH(QSize, proposed);
        QFETCH(QSize, answered);
        Window w;
        TForm1& f = *w.form;
        new platform::FloatingSize(f, f.size());
        // Mapped, it takes maximise as offered: the minimum alone.
        QCOMPARE(f.minimumSize(), own);
        QTRY_COMPARE(f.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        ResizeLog log(f);
        configure(f, states, proposed);
        // The answer follows the proposed size at once, within its resize
        // event, before anything is painted at that size.
        if (proposed.isValid()) {
            QTRY_VERIFY2(log.sizes.contains(proposed), qPrintable(QDebug::toString(log.sizes)));
            QCOMPARE(f.size(), answered);
        } else {
            QTRY_VERIFY(!log.sizes.isEmpty());
            QCOMPARE(f.size(), log.sizes.first());
            QVERIFY(f.width() > own.width() && f.height() > own.height());
        }
        QCOMPARE(f.windowState(), states);
    }

    void fixedUntilMapped()
    {
        // A compositor that floats only a window mapped with min = max
        // (sway) floats this one; once it is mapped it can be maximised.
        BandState state;
        TForm1 f(state, 24);
        new platform::FloatingSize(f, f.size());
        QCOMPARE(f.minimumSize(), own);
        QCOMPARE(f.maximumSize(), own);
        f.show();
        QTRY_COMPARE(f.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QCOMPARE(f.minimumSize(), own);
    }

    void maximisedItGrowsInNavyAndRestoredItIsItsOwnSize()
    {
        Window w;
        TForm1& f = *w.form;
        new platform::FloatingSize(f, f.size());
        const QImage before = testing::grabClient(f);

        f.showMaximized();
        const QSize screen = f.screen()->availableGeometry().size();
        QTRY_COMPARE(f.frameGeometry().size(), screen);
        const QImage grown = testing::grabClient(f);
        QCOMPARE(grown.size(), f.size() - QSize(0, f.MainMenu1->height()));
        QVERIFY(grown.width() > 587 && grown.height() > 404);
        QCOMPARE(grown.copy(0, 0, 587, 404), before);
        for (const QRect& uncovered : {QRect(587, 0, grown.width() - 587, grown.height()),
                                       QRect(0, 404, 587, grown.height() - 404)}) {
            const QImage part = grown.copy(uncovered);
            QImage navy(part.size(), part.format());
            navy.fill(testing::navy);
            QCOMPARE(part, navy);
        }

        f.showNormal();
        QTRY_COMPARE(f.size(), own);
        QCOMPARE(testing::grabClient(f), before);
    }
};

RESISTOR_TEST_MAIN(TestFloatingSize)
#include "tst_floating_size.moc"
