// X's legacy title (WM_NAME) as the program writes it where it does not ask
// Xlib: the bytes and the property type Xlib itself writes for the same text
// in a UTF-8 locale (checked against Xlib on the development machine), and
// Xlib's own conversion for whatever the program does not encode.

#include <QTest>

#include "platform/x11/title.h"

namespace {

using platform::x11::legacyText;

class LegacyTitle : public QObject {
    Q_OBJECT

private slots:
    void encodesAsXlib_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("compound");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("the window's caption") << QByteArray("Омничи - Резистор") << true
                                              << QByteArray("\x1b-L\xbe\xdc\xdd\xd8\xe7\xd8 - \xc0\xd5\xd7\xd8\xe1\xe2\xde\xe0");
        QTest::newRow("ASCII") << QByteArray("abc") << false << QByteArray("abc");
        QTest::newRow("empty") << QByteArray("") << false << QByteArray("");
        QTest::newRow("Latin-1") << QByteArray("Résumé") << false << QByteArray("R\xe9sum\xe9");
        QTest::newRow("Latin-1 after Cyrillic switches back")
            << QByteArray("Ёж é Ж ü") << true << QByteArray("\x1b-L\xa1\xd6 \x1b-A\xe9 \x1b-L\xb6 \x1b-A\xfc");
        QTest::newRow("what Latin-1 holds stays Latin-1")
            << QByteArray("№ § \xc2\xad") << true << QByteArray("\x1b-L\xf0 \x1b-A\xa7 \xad");
        QTest::newRow("the ends of ISO 8859-5") << QByteArray("ЁЌЎяёќўџ") << true
                                                << QByteArray("\x1b-L\xa1\xac\xae\xef\xf1\xfc\xfe\xff");
    }

    void encodesAsXlib()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, compound);
        QFETCH(QByteArray, bytes);
        const auto legacy = legacyText(text.toStdString());
        QVERIFY(legacy);
        QCOMPARE(legacy->compound, compound);
        QCOMPARE(QByteArray::fromStdString(legacy->bytes), bytes);
    }

    void leavesTheRestToXlib_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("Greek") << QByteArray("Ωmega");
        QTest::newRow("Cyrillic outside ISO 8859-5") << QByteArray("Ѝ");
        QTest::newRow("a control character") << QByteArray("a\tb");
        QTest::newRow("DEL") << QByteArray("a\x7f");
        QTest::newRow("a C1 control") << QByteArray("a\xc2\x85");
        QTest::newRow("a broken sequence") << QByteArray("\xd0");
        QTest::newRow("an overlong form") << QByteArray("\xc0\xa0");
        QTest::newRow("a surrogate") << QByteArray("\xed\xa0\x80");
    }

    void leavesTheRestToXlib()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!legacyText(text.toStdString()));
    }
};

} // namespace

QTEST_APPLESS_MAIN(LegacyTitle)
#include "tst_legacy_title.moc"
