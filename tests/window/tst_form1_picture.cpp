#include <QTest>

#include "test_app.h"

using calc::BandState;
using testing::Window;
using ui::TForm1;

namespace {

// The carried picture without its quantisation tables: the header reads, the
// decode fails before the first row.
QByteArray withoutQuantisationTables()
{
    QByteArray jpeg = TForm1::embeddedBackground();
    jpeg.detach();
    for (qsizetype at = jpeg.indexOf("\xFF\xDB", 2); at >= 0; at = jpeg.indexOf("\xFF\xDB", 2)) {
        const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
        jpeg.remove(at, 2 + length);
    }
    return jpeg;
}

int decodes(TForm1& form)
{
    return form.Image1->picture()->decodeCount();
}

} // namespace

class TestForm1Picture : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { testing::recordedErrors().clear(); }

    void buildingTheWindowDecodesNoPixels()
    {
        BandState state;
        TForm1 form(state, 24);
        QCOMPARE(decodes(form), 0);
        QCOMPARE(form.Image1->picture()->width(), 587);
        QCOMPARE(form.Image1->picture()->height(), 404);
    }

    // Decoded on the first paint, once; every later paint copies the bitmap.
    void decodedOnceOnFirstPaint()
    {
        Window w;
        TForm1& f = *w.form;
        QTRY_COMPARE(decodes(f), 1);
        f.Image1->repaint();
        f.showMinimized();
        f.showNormal();
        const QImage shot = testing::grabClient(f);
        QCOMPARE(decodes(f), 1);
        // Drawn at its own size from the client's top-left corner.
        const QImage& bitmap = f.Image1->picture()->bitmap();
        QCOMPARE(bitmap.size(), QSize(587, 404));
        QCOMPARE(bitmap.format(), QImage::Format_RGB32);
        for (QPoint p : {QPoint(0, 0), QPoint(586, 403), QPoint(300, 250), QPoint(130, 90)})
            QCOMPARE(shot.pixel(p), bitmap.pixel(p));
        QVERIFY(testing::recordedErrors().isEmpty());
    }

    void paletteScreenGetsAnEightBitBitmap()
    {
        Window w(8);
        QTRY_COMPARE(decodes(*w.form), 1);
        const QImage& bitmap = w.form->Image1->picture()->bitmap();
        QCOMPARE(bitmap.format(), QImage::Format_Indexed8);
        QVERIFY(bitmap.colorCount() <= 236);
    }

    // A damaged or missing picture is reported once, the window stays usable
    // and the decode is not tried again.
    void failedDecodeIsShownOnceAndTheWindowGoesOn_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::newRow("empty picture") << QByteArray();
        QTest::newRow("no quantisation tables") << withoutQuantisationTables();
    }
    void failedDecodeIsShownOnceAndTheWindowGoesOn()
    {
        QFETCH(QByteArray, jpeg);
        Window w(24, jpeg);
        TForm1& f = *w.form;
        QTRY_COMPARE(testing::recordedErrors().size(), 1);
        const auto [caption, text] = testing::recordedErrors().first();
        QCOMPARE(caption, QCoreApplication::applicationName());
        QVERIFY2(QRegularExpression("^JPEG error #\\d+\\.$").match(text).hasMatch(), qPrintable(text));

        f.Image1->repaint();
        testing::grabClient(f);
        QCOMPARE(decodes(f), 1);
        testing::click(f.Button1);
        QVERIFY(f.GroupBox1->isVisible());
        QCOMPARE(testing::recordedErrors().size(), 1);
        // Rows the decode never reached show navy.
        QCOMPARE(testing::grabClient(f).pixelColor(540, 250), testing::navy); // where band 5 would be
    }
};

RESISTOR_TEST_MAIN(TestForm1Picture)
#include "tst_form1_picture.moc"
