#include "qt_messages.h"

#include <QLoggingCategory>
#include <cstddef>
#include <cstdio>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "out_of_memory.h"

namespace app {

namespace {

// The library loader's category, whose debug messages say why a load failed.
constexpr std::string_view libraryCategory = "qt.core.library";

struct KnownMessage {
    bool fatal;                // else any but a debug message: Qt words some as information, some as critical
    std::string_view category; // empty: any
    std::string_view start;    // how the message begins
    QtMessageFate fate;
};

constexpr KnownMessage knownMessages[] = {
    // Started from a terminal outside a desktop session; Qt then makes the
    // directory itself.
    {false, "",                 "QStandardPaths: XDG_RUNTIME_DIR not set",       QtMessageFate::Dropped},
    // A screen reader's keyboard listener that answers late or not at all:
    // the key has gone to the window in any case.
    {false, "",                 "QSpiApplication::keyEventError",                QtMessageFate::Dropped},
    {false, "",                 "QSpiApplication::notifyKeyboardListenerCallback with no queued key called",
                                                                                 QtMessageFate::Dropped},
    // Qt's threads (the X event reader, D-Bus) and its X connection: after
    // these Qt exits, or goes on without parts of itself.
    {false, "",                 "QThread::start: Thread creation error",         QtMessageFate::OutOfMemory},
    {false, "",                 "The X11 connection broke: Out of memory",       QtMessageFate::OutOfMemory},
    {false, "",                 "The X11 connection broke (error 3).",           QtMessageFate::OutOfMemory},
    {false, "",                 "QImage: out of memory",                         QtMessageFate::OutOfMemory},
    // The window's backing store in shared memory: Qt draws through an image
    // of its own instead, and when memory is what is missing, the next
    // allocation says so.
    {false, "qt.qpa.xcb",       "xcb_shm_create_segment() failed",               QtMessageFate::Dropped},
    // The same store mapped from the server's side: when it is the address
    // space that ran out, Qt's own image is the next allocation to fail.
    {false, "qt.qpa.xcb",       "failed to mmap segment from X server (12:",     QtMessageFate::OutOfMemoryIfShort},
    // Q_CHECK_PTR in Qt's own code.
    {true,  "",                 "Out of memory",                                 QtMessageFate::OutOfMemory},
    // The keyboard's map is read over the X connection: when an allocation
    // on that connection fails, Qt goes on to wait for ever for its X event
    // thread.
    {false, "qt.qpa.xkeyboard", "failed to compile a keymap",                    QtMessageFate::OutOfMemoryIfShort},
    // The platform plugin that did not start, which Qt puts down to the
    // installation.
    {false, "qt.qpa.plugin",    "Could not load the Qt platform plugin",         QtMessageFate::OutOfMemoryIfShort},
    {true,  "",                 "This application failed to start because no Qt platform plugin",
                                                                                 QtMessageFate::OutOfMemoryIfShort},
};

// How the dynamic loader words a library it could not map or allocate for.
constexpr std::string_view memoryFailures[] = {
    "failed to map segment from shared object",
    "Cannot allocate memory",
    "out of memory",
};

QLatin1String latin1(std::string_view text)
{
    return QLatin1String(text.data(), qsizetype(text.size()));
}

bool loadFailedForMemory(const QString& message)
{
    if (!message.contains(QLatin1String("cannot load")))
        return false;
    for (std::string_view failure : memoryFailures) {
        if (message.contains(latin1(failure), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Whether the rest of the start could still have its memory: a thread's
// stack alone is 8 MiB of address space, and threads and libraries are to
// come. The block is mapped, never touched, and given back.
bool memoryIsShort()
{
    constexpr std::size_t stillNeeded = std::size_t(8) << 20;
    void* block = mmap(nullptr, stillNeeded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return true;
    munmap(block, stillNeeded);
    return false;
}

QtMessageHandler qtHandler = nullptr;
const char* prefix = "resistor";

[[noreturn]] void exitWithFirstLine(const QString& message)
{
    const QString firstLine = message.section(QLatin1Char('\n'), 0, 0);
    std::fprintf(stderr, "%s: %s\n", prefix, firstLine.toLocal8Bit().constData());
    std::fflush(stderr);
    // Nothing can be cleaned up from the middle of a failed platform start,
    // and returning would abort.
    _exit(1);
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QtMessageFate fate = qtMessageFate(type, context.category, message);
    if (fate == QtMessageFate::OutOfMemoryIfShort)
        fate = memoryIsShort() ? QtMessageFate::OutOfMemory : type == QtFatalMsg ? QtMessageFate::Fatal
                                                                                 : QtMessageFate::Shown;
    switch (fate) {
    case QtMessageFate::Shown:
        if (qtHandler)
            qtHandler(type, context, message);
        return;
    case QtMessageFate::Dropped:
        return;
    case QtMessageFate::OutOfMemory:
    case QtMessageFate::OutOfMemoryIfShort:
        if (message.startsWith(QLatin1String("QThread::start: Thread creation error")))
            exitNoThread();
        exitOutOfMemory();
    case QtMessageFate::Fatal:
        exitWithFirstLine(message);
    }
}

} // namespace

QtMessageFate qtMessageFate(QtMsgType type, const char* category, const QString& message)
{
    const std::string_view categoryName = category ? category : "";
    if (categoryName == libraryCategory && type == QtDebugMsg)
        return loadFailedForMemory(message) ? QtMessageFate::OutOfMemory : QtMessageFate::Dropped;
    for (const KnownMessage& known : knownMessages) {
        if (known.fatal == (type == QtFatalMsg) && type != QtDebugMsg
            && (known.category.empty() || known.category == categoryName) && message.startsWith(latin1(known.start)))
            return known.fate;
    }
    return type == QtFatalMsg ? QtMessageFate::Fatal : QtMessageFate::Shown;
}

void handleQtMessages(const char* programName)
{
    prefix = programName;
    qtHandler = qInstallMessageHandler(handleMessage);
    // Qt's library loader says why a library did not load only in its debug
    // messages; the handler drops them but for a failure for want of memory.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.library.debug=true"));
}

} // namespace app
