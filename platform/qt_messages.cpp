#include "qt_messages.h"

#include <QLoggingCategory>
#include <QStringView>
#include <cstdio>
#include <mutex>
#include <sys/mman.h>
#include <string_view>
#include <unistd.h>

#include "out_of_memory.h"

namespace platform {

namespace {

// The library loader's category, whose debug messages say why a load failed.
constexpr char libraryCategory[] = "qt.core.library";

struct KnownMessage {
    bool fatal;                // else any but a debug message: Qt words some as information, some as critical
    std::string_view category; // empty: any
    std::string_view start;    // how the message begins
    QtMessageFate fate;
};

// clang-format off
constexpr KnownMessage knownMessages[] = {
    // Started from a terminal outside a desktop session; Qt then makes the
    // directory itself.
    {false,        "",            "QStandardPaths: XDG_RUNTIME_DIR not set",                        QtMessageFate::Dropped},
    // A screen reader's keyboard listener that answers late or not at all:
    // the key has gone to the window in any case.
    {false,        "",            "QSpiApplication::keyEventError",                                 QtMessageFate::Dropped},
    {false,        "",            "QSpiApplication::notifyKeyboardListenerCallback with no queued key called",
                                                                                                    QtMessageFate::Dropped},
    {false,        "qt.qpa.plugin", "Could not load the Qt platform plugin",                         QtMessageFate::Held},
    // The keyboard's map, read over the X connection: when an allocation on
    // that connection fails, Qt goes on to wait for ever for its X event
    // thread. Shown when memory is not short.
    {false,        "qt.qpa.xkeyboard", "failed to compile a keymap",                                QtMessageFate::OutOfMemoryIfShort},
    // Qt's threads (the X event reader, D-Bus) and its X connection; after
    // either Qt exits or goes on without parts of itself.
    {false,        "",            "QThread::start: Thread creation error",                          QtMessageFate::OutOfMemory},
    {false,        "",            "The X11 connection broke: Out of memory",                         QtMessageFate::OutOfMemory},
    {false,        "",            "The X11 connection broke (error 3).",                             QtMessageFate::OutOfMemory},
    {false,        "",            "QImage: out of memory",                                          QtMessageFate::OutOfMemory},
    // Q_CHECK_PTR in Qt's own code.
    {true,         "",            "Out of memory",                                                  QtMessageFate::OutOfMemory},
};
// clang-format on

// How the dynamic loader words a library it could not map or allocate for.
constexpr std::string_view memoryFailures[] = {
    "failed to map segment from shared object",
    "Cannot allocate memory",
    "out of memory",
};

bool loadFailedForMemory(const QString& message)
{
    if (!message.contains(QLatin1String("cannot load")))
        return false;
    for (std::string_view failure : memoryFailures) {
        if (message.contains(QLatin1String(failure.data(), qsizetype(failure.size())), Qt::CaseInsensitive))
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
std::string prefix = "resistor";
std::mutex heldMutex;
QString heldMessage;
const char* heldCategory = nullptr; // a category's name lives as long as the program
bool memoryRanOut = false;

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    switch (qtMessageFate(type, context.category, message)) {
    case QtMessageFate::Shown:
        if (qtHandler)
            qtHandler(type, context, message);
        return;
    case QtMessageFate::Dropped:
        return;
    case QtMessageFate::Held: {
        const std::lock_guard lock(heldMutex);
        heldMessage = message;
        heldCategory = context.category;
        return;
    }
    case QtMessageFate::LoadFailedForMemory: {
        const std::lock_guard lock(heldMutex);
        memoryRanOut = true;
        return;
    }
    case QtMessageFate::OutOfMemoryIfShort:
        if (memoryIsShort())
            exitOutOfMemory();
        if (qtHandler)
            qtHandler(type, context, message);
        return;
    case QtMessageFate::OutOfMemory:
        exitOutOfMemory();
    case QtMessageFate::Fatal:
        break;
    }
    {
        const std::lock_guard lock(heldMutex);
        if (memoryRanOut)
            exitOutOfMemory();
        if (!heldMessage.isEmpty() && qtHandler)
            qtHandler(QtWarningMsg, QMessageLogContext(nullptr, 0, nullptr, heldCategory), heldMessage);
    }
    const QString firstLine = message.section(QLatin1Char('\n'), 0, 0);
    std::fprintf(stderr, "%s: %s\n", prefix.c_str(), firstLine.toLocal8Bit().constData());
    std::fflush(stderr);
    // Nothing can be cleaned up from the middle of a failed platform start,
    // and returning would abort.
    _exit(1);
}

} // namespace

QtMessageFate qtMessageFate(QtMsgType type, const char* category, const QString& message)
{
    const std::string_view categoryName = category ? category : "";
    if (categoryName == libraryCategory && type == QtDebugMsg)
        return loadFailedForMemory(message) ? QtMessageFate::LoadFailedForMemory : QtMessageFate::Dropped;
    for (const KnownMessage& known : knownMessages) {
        if (known.fatal == (type == QtFatalMsg) && type != QtDebugMsg
            && (known.category.empty() || known.category == categoryName)
            && message.startsWith(QLatin1String(known.start.data(), qsizetype(known.start.size()))))
            return known.fate;
    }
    return type == QtFatalMsg ? QtMessageFate::Fatal : QtMessageFate::Shown;
}

void handleQtMessages(const std::string& programName)
{
    prefix = programName;
    qtHandler = qInstallMessageHandler(handleMessage);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.library.debug=true"));
}

} // namespace platform
