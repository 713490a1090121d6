// Every character the window can show has a glyph in the face it is shown
// in. The program's font configuration knows no other face, so a character
// missing from its face would be drawn as nothing.

#include <QFontInfo>
#include <QRawFont>
#include <QSet>

#include "calc/band_state.h"
#include "calc/result_text.h"
#include "test_app.h"
#include "ui/form1_tables.h"

namespace {

namespace form1 = ui::form1;
using calc::BandColour;
using calc::BandState;
using platform::Face;

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Every result line the calculator can compose: each band's every choice
// (the colours a band's choices offer, NoBand included) in both modes.
QSet<char32_t> resultCharacters()
{
    QSet<char32_t> characters;
    constexpr int colours = static_cast<int>(BandColour::NoBand) + 1;
    for (bool four : {true, false}) {
        for (int b1 = 0; b1 < colours; ++b1)
            for (int b2 = 0; b2 < colours; ++b2)
                for (int b3 = 0; b3 < colours; ++b3)
                    for (int b4 = 0; b4 < colours; ++b4)
                        for (int b5 = 0; b5 < colours; b5 += four ? colours : 1) {
                            BandState state;
                            state.FourBands = four;
                            const int bands[] = {b1, b2, b3, b4, b5};
                            for (int band = 1; band <= 5; ++band)
                                ApplyChoice(state, band, static_cast<BandColour>(bands[band - 1]));
                            for (char32_t c : text(ComposeResult(state)).toUcs4())
                                characters.insert(c);
                        }
    }
    return characters;
}

class FontCoverage : public QObject {
    Q_OBJECT

private slots:
    void everyCharacterHasAGlyph_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("characters");

        const QFont window = platform::makeFont(Face::MsSansSerif, 11);
        QString captions = text(form1::ExitCaption);
        for (const auto& label : form1::Labels) {
            if (!label.font)
                captions += text(label.caption);
        }
        for (const auto& box : form1::GroupBoxes)
            captions += text(box.caption);
        for (const auto& button : form1::Buttons)
            captions += text(button.caption);
        for (const auto& row : form1::RowLooks)
            captions += text(row.caption);
        QTest::newRow("MS Sans Serif: the window's captions") << window << "MS Sans Serif" << captions;

        // Error boxes can show any message of the program's, all in ASCII.
        QString ascii;
        for (char16_t c = 0x20; c < 0x7f; ++c)
            ascii += QChar(c);
        QTest::newRow("MS Sans Serif: error messages") << window << "MS Sans Serif" << ascii;

        for (const auto& label : form1::Labels) {
            if (!label.font || label.caption.empty())
                continue;
            const QFont font = platform::makeFont(label.font->face, label.font->pixelSize, label.font->bold);
            const QString family = label.font->face == Face::MsSansSerif ? "MS Sans Serif" : "Liberation Serif";
            QTest::newRow(qPrintable(family + ": " + text(label.caption))) << font << family << text(label.caption);
        }

        QString results;
        for (char32_t c : resultCharacters())
            results += QString::fromUcs4(&c, 1);
        const auto& result = *form1::Labels[7].font; // Label9, the result line
        QTest::newRow("Liberation Serif: every result line")
            << platform::makeFont(result.face, result.pixelSize, result.bold) << "Liberation Serif" << results;
    }

    void everyCharacterHasAGlyph()
    {
        QFETCH(QFont, font);
        QFETCH(QString, family);
        QFETCH(QString, characters);
        QCOMPARE(QFontInfo(font).family(), family);
        const QRawFont raw = QRawFont::fromFont(font);
        QVERIFY(raw.isValid());
        QString missing;
        for (char32_t c : characters.toUcs4()) {
            if (c != U' ' && !raw.supportsCharacter(c))
                missing += QString::fromUcs4(&c, 1);
        }
        QVERIFY2(missing.isEmpty(), qPrintable("no glyph for: " + missing));
    }

    void resultLinesUseOnlyKnownCharacters()
    {
        // A guard on the enumeration above: it reaches the units and the
        // tolerance sign, so it does cover what Label9 shows.
        const QSet<char32_t> characters = resultCharacters();
        for (char32_t c : QStringLiteral("0123456789,ОмкМГ±%").toUcs4())
            QVERIFY2(characters.contains(c), qPrintable(QString::fromUcs4(&c, 1)));
    }
};

} // namespace

RESISTOR_TEST_MAIN(FontCoverage)
#include "tst_font_coverage.moc"
