// Ctrl+Q on every layout and variant that xkeyboard-config lists, each keymap
// compiled on its own, without an X server, and asked as the form asks it for
// a press typed in its first group.

#include <QFile>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>
#include <xkbcommon/xkbcommon.h>

#include "platform/x11/keymap.h"
#include "platform/shortcut.h"

namespace {

constexpr quint32 usQKeycode = 24; // AD01 on the evdev keymap
constexpr QKeyCombination ctrlQ = Qt::CTRL | Qt::Key_Q;

struct Layout {
    QString layout;
    QString variant;
};

// The layouts and their variants, in the order the rules list them.
QList<Layout> listedLayouts()
{
    QList<Layout> layouts;
    QFile file(QStringLiteral(XKB_BASE "/rules/evdev.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return layouts;
    QXmlStreamReader xml(&file);
    QStringList path;
    QString layout;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            path.push_back(xml.name().toString());
            // A name belongs to a layout or variant only directly in its
            // configItem; the items' language and country lists hold others.
            if (path.size() >= 3 && path.last() == u"name" && path[path.size() - 2] == u"configItem") {
                const QString owner = path[path.size() - 3];
                const QString name = xml.readElementText().trimmed();
                path.pop_back();
                if (owner == u"layout") {
                    layout = name;
                    layouts.push_back({layout, {}});
                } else if (owner == u"variant") {
                    layouts.push_back({layout, name});
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            path.pop_back();
        }
    }
    return xml.hasError() ? QList<Layout>{} : layouts;
}

// One layout compiled once (compiling is most of the run time), and what each
// key types pressed alone in its first group, as a user sees it: read through
// xkbcommon's own key-press state rather than through the keymap's tables
// that platform::x11::Keymap reads.
class CompiledLayout {
public:
    explicit CompiledLayout(const Layout& names)
    {
        const QByteArray layout = names.layout.toUtf8();
        const QByteArray variant = names.variant.toUtf8();
        const xkb_rule_names rules = {"evdev", "pc105", layout.constData(), variant.constData(), nullptr};
        if (xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
            m_keymap = xkb_keymap_new_from_names(context, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
            xkb_context_unref(context);
        }
        if (m_keymap)
            m_state = xkb_state_new(m_keymap);
    }
    ~CompiledLayout()
    {
        xkb_state_unref(m_state);
        xkb_keymap_unref(m_keymap);
    }
    CompiledLayout(const CompiledLayout&) = delete;
    CompiledLayout& operator=(const CompiledLayout&) = delete;

    bool valid() const { return m_state; }
    std::unique_ptr<platform::x11::Keymap> keymap() const { return platform::x11::Keymap::of(m_keymap); }
    QString typedAlone(quint32 keycode) const
    {
        char buffer[64];
        xkb_state_key_get_utf8(m_state, keycode, buffer, sizeof buffer);
        return QString::fromUtf8(buffer);
    }

private:
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
};

bool matches(const platform::x11::Keymap& keymap, quint32 keycode, Qt::KeyboardModifiers modifiers)
{
    // The key Qt read is left out: with a keymap it must not count.
    return platform::matchesShortcut({Qt::Key_unknown, modifiers, keycode, 0}, ctrlQ, &keymap);
}

// The keys that Ctrl alone turns into Ctrl+Q.
QList<quint32> ctrlQKeys(const platform::x11::Keymap& keymap)
{
    QList<quint32> keys;
    for (quint32 keycode = 8; keycode < 256; ++keycode) {
        if (matches(keymap, keycode, Qt::ControlModifier))
            keys.push_back(keycode);
    }
    return keys;
}

} // namespace

class TestShortcutLayouts : public QObject {
    Q_OBJECT

private slots:
    // On a layout with a key that types q alone, that key is the Q (AZERTY's
    // A key and Dvorak's apostrophe are no Q); on one without such a key
    // (Russian, Greek, Hebrew, Georgian) the key in the US Q position is. With
    // Shift or Alt held as well it is no Ctrl+Q, even where Shift makes it
    // type a Latin Q.
    void ctrlQOnEveryLayout_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("variant");
        const QList<Layout> layouts = listedLayouts();
        QVERIFY2(!layouts.isEmpty(), "no layouts read from " XKB_BASE "/rules/evdev.xml");
        for (const Layout& l : layouts) {
            if (l.variant.isEmpty())
                QTest::addRow("%s", qPrintable(l.layout)) << l.layout << l.variant;
            else
                QTest::addRow("%s(%s)", qPrintable(l.layout), qPrintable(l.variant)) << l.layout << l.variant;
        }
    }
    void ctrlQOnEveryLayout()
    {
        QFETCH(QString, layout);
        QFETCH(QString, variant);
        // The rules list "custom" for a symbols file of the user's own,
        // which xkeyboard-config does not ship.
        if (!QFile::exists(QStringLiteral(XKB_BASE "/symbols/") + layout))
            QSKIP("no symbols file for the layout");
        const CompiledLayout compiled({layout, variant});
        QVERIFY(compiled.valid());
        const std::unique_ptr<platform::x11::Keymap> keymap = compiled.keymap();

        QList<quint32> typingQ;
        for (quint32 keycode = 8; keycode < 256; ++keycode) {
            if (compiled.typedAlone(keycode) == u"q")
                typingQ.push_back(keycode);
        }
        const QList<quint32> closing = ctrlQKeys(*keymap);
        QCOMPARE(closing, typingQ.isEmpty() ? QList<quint32>{usQKeycode} : typingQ);
        for (quint32 keycode : closing) {
            QVERIFY(!matches(*keymap, keycode, Qt::ControlModifier | Qt::ShiftModifier));
            QVERIFY(!matches(*keymap, keycode, Qt::ControlModifier | Qt::AltModifier));
        }
    }

    // Some of the layouts above, their Q keys read by hand from
    // xkeyboard-config's symbols files.
    void qKeyReadByHand_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("keycode");
        const struct {
            const char* layout;
            const char* variant;
            int keycode;
        } rows[] = {
            {"us", "", 24}, // AD01
            {"fr", "", 38}, // AC01; AD01 types a
            {"fr", "bre", 94}, // LSGT, left of the Z key
            {"us", "dvorak", 53}, // AB02; AD01 types '
            {"de", "neo", 33}, // AD10
            {"fr", "bepo", 58}, // AB07
            {"tr", "f", 34}, // AD11
            {"gh", "fula", 24}, // q by its Unicode keysym
            {"ru", "", 24},
            {"gr", "", 24},
            {"il", "", 24}, // types /, and Q with Shift
            {"ge", "", 24}, // types Georgian khar, and Q with Shift
            {"fr", "geo", 24}, // Q with Shift on AC01
            {"lk", "us", 24}, // types d; q only with AltGr, and no key types it alone
        };
        for (const auto& row : rows) {
            const QString variant = QString::fromLatin1(row.variant);
            const QString name = variant.isEmpty() ? QString::fromLatin1(row.layout)
                                                   : QStringLiteral("%1(%2)").arg(row.layout, variant);
            QTest::newRow(qPrintable(name)) << QString::fromLatin1(row.layout) << variant << row.keycode;
        }
    }
    void qKeyReadByHand()
    {
        QFETCH(QString, layout);
        QFETCH(QString, variant);
        QFETCH(int, keycode);
        const std::unique_ptr<platform::x11::Keymap> keymap =
            platform::x11::Keymap::fromNames(qPrintable(layout), qPrintable(variant));
        QVERIFY(keymap);
        QCOMPARE(ctrlQKeys(*keymap), QList<quint32>{quint32(keycode)});
    }

    // Every Latin letter, not only the window's Q: on a group without Latin
    // letters (Russian) Ctrl+letter is the one key that types the letter on
    // the us layout, with a keymap (X) and without one (Wayland, where Qt
    // reads a Cyrillic letter).
    void letterInItsUsPosition_data()
    {
        QTest::addColumn<QChar>("letter");
        for (char letter = 'a'; letter <= 'z'; ++letter)
            QTest::addRow("%c", letter) << QChar::fromLatin1(letter);
    }
    void letterInItsUsPosition()
    {
        QFETCH(QChar, letter);
        const CompiledLayout us({QStringLiteral("us"), {}});
        QVERIFY(us.valid());
        QList<quint32> typing;
        for (quint32 keycode = 8; keycode < 256; ++keycode) {
            if (us.typedAlone(keycode) == letter)
                typing.push_back(keycode);
        }
        QCOMPARE(typing.size(), 1);

        const auto key = static_cast<Qt::Key>(Qt::Key_A + (letter.unicode() - u'a'));
        const QKeyCombination shortcut = Qt::CTRL | key;
        const std::unique_ptr<platform::x11::Keymap> russian = platform::x11::Keymap::fromNames("ru");
        QVERIFY(russian);
        QList<quint32> matching;
        for (quint32 keycode = 8; keycode < 256; ++keycode) {
            if (platform::matchesShortcut({Qt::Key_unknown, Qt::ControlModifier, keycode, 0}, shortcut, russian.get()))
                matching.push_back(keycode);
        }
        QCOMPARE(matching, typing);
        QVERIFY(platform::matchesShortcut({int(U'Ж'), Qt::ControlModifier, typing[0], 0}, shortcut, nullptr));
    }
};

QTEST_GUILESS_MAIN(TestShortcutLayouts)
#include "tst_shortcut_layouts.moc"
