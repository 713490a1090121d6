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

// The sizes a window goes through, as its resize events tell, and the sizes
// it was painted at.
struct ResizeLog : QObject {
    QList<QSize> sizes;
    QList<QSize> painted;
    explicit ResizeLog(QWidget& window) : m_window(window) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            sizes.push_back(static_cast<QResizeEvent*>(event)->size());
        else if (event->type() == QEvent::Paint)
            painted.push_back(m_window.size());
        return false;
    }

private:
    QWidget& m_window;
};

// Which of a configure's parts Qt's Wayland client delivers first: the
// state, then the size (Qt 6.4, 6.8), or the size at once and the state
// from its queue of window system events (Qt 6.11).
enum class Order { StateFirst, SizeFirst };

// A compositor's configure as Qt's Wayland client applies it, the size given
// to the native window (QWidget::resize would leave the maximised state).
// Offscreen, a maximised or fullscreen window takes the size the platform
// gives it, as on Wayland.
void configure(TForm1& form, Qt::WindowStates states, QSize size, Order order)
{
    if (order == Order::SizeFirst) {
        form.windowHandle()->resize(size);
        QMetaObject::invokeMethod(&form, [&form, states] { form.setWindowState(states); }, Qt::QueuedConnection);
        QTRY_COMPARE(form.windowState(), states);
        return;
    }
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
        QTest::addColumn<Order>("order");
        QTest::addColumn<QSize>("answered");
        QTest::newRow("floating, larger") << Qt::WindowStates() << QSize(800, 563) << Order::StateFirst << own;
        QTest::newRow("floating, narrower and taller")
            << Qt::WindowStates() << QSize(500, 600) << Order::StateFirst << own;
        QTest::newRow("floating, the size told alone") << Qt::WindowStates() << QSize(800, 563) << Order::SizeFirst
                                                       << own;
        // The platform's size, whatever it is, stands.
        QTest::newRow("maximised") << Qt::WindowStates(Qt::WindowMaximized) << QSize() << Order::StateFirst
                                   << QSize();
        QTest::newRow("fullscreen") << Qt::WindowStates(Qt::WindowFullScreen) << QSize() << Order::StateFirst
                                    << QSize();
        QTest::newRow("maximised, the size told first")
            << Qt::WindowStates(Qt::WindowMaximized) << QSize(800, 600) << Order::SizeFirst << QSize();
    }

    void answersAProposedSize()
    {
        QFETCH(Qt::WindowStates, states);
        QFETCH(QSize, proposed);
        QFETCH(Order, order);
        QFETCH(QSize, answered);
        Window w;
        TForm1& f = *w.form;
        new platform::FloatingSize(f, f.size());
        // Mapped, it takes maximise as offered: the minimum alone.
        QCOMPARE(f.minimumSize(), own);
        QTRY_COMPARE(f.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        ResizeLog log(f);
        configure(f, states, proposed, order);
        if (proposed.isValid())
            QTRY_VERIFY2(log.sizes.contains(proposed), qPrintable(QDebug::toString(log.sizes)));
        if (answered.isValid()) {
            QTRY_COMPARE(f.size(), answered);
        } else {
            QTRY_VERIFY(!log.sizes.isEmpty());
            if (order == Order::StateFirst)
                QCOMPARE(f.size(), log.sizes.first());
            QTRY_VERIFY(f.width() > own.width() && f.height() > own.height());
        }
        QCOMPARE(f.windowState(), states);
        // Nothing is painted at a size the window does not keep.
        QTRY_VERIFY(!log.painted.isEmpty());
        for (const QSize& size : log.painted)
            QCOMPARE(size, f.size());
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
