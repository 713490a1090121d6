/*
 * Checks two functions that judge Qt's messages from their content alone: one sorts a message into
 * a fate by type, category and text, the other works out from the text how much room is needed.
 * Tables of rows feed both tests, and Qt Test runs the test slot once for each row. The messages
 * are passed as plain arguments and not logged, so even the rows of fatal type leave the test
 * process running.
 */
#include <QTest>
#include <cstddef>
#include <limits>

#include "app/qt_messages.h"

using app::QtMessageFate;
using app::qtMessageFate;

// Test table columns store their values by meta-type, so both enums are declared before addColumn
// and QFETCH use them.
Q_DECLARE_METATYPE(QtMsgType)
Q_DECLARE_METATYPE(QtMessageFate)

class TestQtMessages : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds a table by the test slot's name plus "_data"; renaming one of a pair alone
    // leaves QFETCH without its columns.
    void fate_data();
    void fate();
    void room_data();
    void room();
};

// Several rows differ from another in one respect only, be it type, category or a few words, so a
// rule that looks at too little fails at least one of them.
void TestQtMessages::fate_data()
{
    QTest::addColumn<QtMsgType>("type");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QtMessageFate>("expected");

    // Taking all the fields as parameters keeps a row from missing a column; the values must be
    // streamed in the order the columns were added.
    const auto row = [](const char* name, QtMsgType type, const char* category, const char* message,
                        QtMessageFate expected) {
        QTest::newRow(name) << type << QString::fromLatin1(category) << QString::fromUtf8(message) << expected;
    };
    using F = QtMessageFate;
    // Known and harmless.
    row("no runtime directory", QtWarningMsg, "default",
        "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", F::Dropped);
    row("key event error", QtWarningMsg, "default",
        "QSpiApplication::keyEventError  \"org.freedesktop.DBus.Error.NoReply\" \"Did not receive a reply.\"",
        F::Dropped);
    row("no queued key", QtWarningMsg, "default",
        "QSpiApplication::notifyKeyboardListenerCallback with no queued key called", F::Dropped);
    // The prefix "QStandardPaths:" is not enough to drop a message: these runtime directory
    // complaints are dropped, while "wrong permissions on /tmp/x" further down is shown.
    row("a runtime directory open to others", QtWarningMsg, "default",
        "QStandardPaths: wrong permissions on runtime directory /tmp/x, 0777 instead of 0700", F::Dropped);
    row("another user's runtime directory", QtWarningMsg, "default",
        "QStandardPaths: runtime directory '/tmp/x' is not owned by UID 0, but a directory permissions 0700 owned "
        "by UID 65534 GID 65534",
        F::Dropped);
    row("a runtime directory that is a file", QtWarningMsg, "default",
        "QStandardPaths: runtime directory '/tmp/x' is not a directory, but a regular file", F::Dropped);
    row("a runtime directory that cannot be made", QtWarningMsg, "default",
        "QStandardPaths: error creating runtime directory '/tmp/runtime-root' (Permission denied)", F::Dropped);
    // Everything else Qt reports.
    row("other words of QStandardPaths", QtWarningMsg, "default",
        "QStandardPaths: wrong permissions on /tmp/x", F::Shown);
    row("an X error", QtWarningMsg, "qt.qpa.xcb", "QXcbConnection: XCB error: 3 (BadWindow)", F::Shown);
    row("a critical message", QtCriticalMsg, "default", "QSocketNotifier: Invalid socket 12", F::Shown);
    row("another category's debug message", QtDebugMsg, "qt.qpa.input", "xkbcommon keymap", F::Shown);
    row("the shared memory of images", QtWarningMsg, "qt.qpa.xcb",
        "failed to mmap segment from X server (9: Bad file descriptor) for size 990856", F::Shown);
    // The X server gone, as Qt's event reader and Xlib find it.
    row("an X connection broken otherwise", QtWarningMsg, "default",
        "The X11 connection broke (error 1). Did the X11 server die?", F::DisplayLost);
    row("an X connection's I/O error", QtWarningMsg, "default", "The X11 connection broke: I/O error (code 1)",
        F::DisplayLost);
    // The library loader, whose debugging the program switches on.
    row("a library loaded", QtDebugMsg, "qt.core.library",
        "\"/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so\" loaded library", F::Dropped);
    // A failed load is dropped as well, since the reason in the parentheses decides: a missing
    // file here, memory in the next two rows.
    row("a library missing", QtDebugMsg, "qt.core.library",
        "\"libqxcb.so\" cannot load: Cannot load library libqxcb.so: (libxcb-icccm.so.4: cannot open shared "
        "object file: No such file or directory)", F::Dropped);
    row("a library without memory to map", QtDebugMsg, "qt.core.library",
        "\"libqxcb.so\" cannot load: Cannot load library libqxcb.so: (libxcb-keysyms.so.1: failed to map segment "
        "from shared object)", F::OutOfMemory);
    row("a library without memory to allocate", QtDebugMsg, "qt.core.library",
        "\"libqxcb.so\" cannot load: Cannot load library libqxcb.so: (libQt6XcbQpa.so.6: cannot create shared "
        "object descriptor: Cannot allocate memory)", F::OutOfMemory);
    // The platform plugin's failure, and memory running out.
    row("the platform plugin's warning", QtWarningMsg, "qt.qpa.plugin",
        "Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found.", F::OutOfMemoryIfShort);
    // The text begins like the platform plugin's warning above, but under the category "default"
    // it is merely shown.
    row("the same words elsewhere", QtWarningMsg, "default", "Could not load the Qt platform plugin \"xcb\"",
        F::Shown);
    // The words name no cause, so the expected fate is the conditional one, unlike the rows whose
    // text itself speaks of memory.
    row("a keymap that does not compile", QtWarningMsg, "qt.qpa.xkeyboard", "failed to compile a keymap",
        F::OutOfMemoryIfShort);
    row("a thread that cannot start", QtCriticalMsg, "default",
        "QThread::start: Thread creation error (Resource temporarily unavailable)", F::OutOfMemory);
    // Only the number differs from the broken connection above: error 1 means DisplayLost, error 3
    // OutOfMemory.
    row("the X connection out of memory", QtWarningMsg, "default",
        "The X11 connection broke (error 3). Did the X11 server die?", F::OutOfMemory);
    row("Xlib's connection out of memory", QtWarningMsg, "default",
        "The X11 connection broke: Out of memory (code 3)", F::OutOfMemory);
    row("an image without memory", QtWarningMsg, "default", "QImage: out of memory, returning null image",
        F::OutOfMemory);
    row("a backing store without shared memory", QtWarningMsg, "qt.qpa.xcb",
        "xcb_shm_create_segment() failed for size 990856", F::DroppedUnlessShort);
    // The error inside the text decides: with 9 (Bad file descriptor) the same sentence is shown,
    // with 12 (Cannot allocate memory) it is DroppedUnlessShort.
    row("the shared memory of images without address space", QtWarningMsg, "qt.qpa.xcb",
        "failed to mmap segment from X server (12: Cannot allocate memory) for size 990856", F::DroppedUnlessShort);
    // A fatal type does not hide the cause: words about memory still give OutOfMemory, not Fatal.
    row("a checked pointer", QtFatalMsg, "default", "Out of memory in qarraydata.cpp, line 172", F::OutOfMemory);
    // Fatal messages always end the program.
    row("no platform plugin", QtFatalMsg, "default",
        "This application failed to start because no Qt platform plugin could be initialized. Reinstalling the "
        "application may fix this problem.\n",
        F::OutOfMemoryIfShort);
    row("another fatal message", QtFatalMsg, "qt.qpa.xcb", "Could not connect to display :0", F::Fatal);
    // The same text is dropped as a warning in the first row; the fatal type must win over the
    // harmless words.
    row("a fatal message in harmless words", QtFatalMsg, "default",
        "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", F::Fatal);
}

void TestQtMessages::room_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<qulonglong>("expected");
    // The part of the result that does not depend on the message, 8388608 bytes. A size named in
    // the text is added to it: 990856 gives 9379464.
    constexpr qulonglong rest = 8ull << 20;
    QTest::newRow("the backing store of a maximised 4K window")
        << QStringLiteral("failed to mmap segment from X server (12: Cannot allocate memory) for size 32808960")
        << rest + 32808960;
    QTest::newRow("a segment the server could not make")
        << QStringLiteral("xcb_shm_create_segment() failed for size 990856") << rest + 990856;
    QTest::newRow("no size named") << QStringLiteral("failed to compile a keymap") << rest;
    // A size counts only where it ends the message, so 4096 is ignored here and 8388608 alone is
    // expected.
    QTest::newRow("words after the size") << QStringLiteral("for size 4096 bytes") << rest;
    // With a 64-bit size_t, adding 8388608 to this size would wrap round to 8388607, a tiny need;
    // the result must stay at the type's maximum instead.
    QTest::newRow("a size beyond the address space")
        << QStringLiteral("failed to mmap segment from X server (12: Cannot allocate memory) for size "
                          "18446744073709551615")
        << qulonglong(std::numeric_limits<std::size_t>::max());
}

void TestQtMessages::room()
{
    QFETCH(QString, message);
    QFETCH(qulonglong, expected);
    // QCOMPARE wants both sides of one type, and size_t need not be the same type as qulonglong
    // even at equal width.
    QCOMPARE(qulonglong(app::roomNeededAfter(message)), expected);
}

void TestQtMessages::fate()
{
    QFETCH(QtMsgType, type);
    QFETCH(QString, category);
    QFETCH(QString, message);
    QFETCH(QtMessageFate, expected);
    // The named array owns the bytes, so the pointer from constData() stays valid throughout the
    // call.
    const QByteArray name = category.toLatin1();
    QCOMPARE(qtMessageFate(type, name.constData(), message), expected);
}

// This main creates a QCoreApplication only, so the tests run without a display or platform
// plugin.
QTEST_GUILESS_MAIN(TestQtMessages)
#include "tst_qt_messages.moc"
