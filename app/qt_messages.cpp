#include "qt_messages.h"

#include <QLoggingCategory>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "display.h"
#include "limits.h"
#include "out_of_memory.h"
#include "program_name.h"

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
    // The runtime directory, where the program keeps nothing: not set (from a
    // terminal outside a desktop session; Qt then makes one itself), or one
    // Qt will not use (open to others, another user's), which Qt then leaves
    // out of its searches.
    {false, "",                 "QStandardPaths: XDG_RUNTIME_DIR not set",       QtMessageFate::Dropped},
    {false, "",                 "QStandardPaths: wrong permissions on runtime directory ",
                                                                                 QtMessageFate::Dropped},
    {false, "",                 "QStandardPaths: runtime directory '",           QtMessageFate::Dropped},
    {false, "",                 "QStandardPaths: error creating runtime directory '",
                                                                                 QtMessageFate::Dropped},
    {false, "",                 "QStandardPaths: error obtaining permissions of runtime directory '",
                                                                                 QtMessageFate::Dropped},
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
    // Any other break: Qt exits after its warning, and Xlib first adds a
    // line of its own when it is the one that saw it.
    {false, "",                 "The X11 connection broke",                      QtMessageFate::DisplayLost},
    {false, "",                 "QImage: out of memory",                         QtMessageFate::OutOfMemory},
    // The window's backing store in shared memory, made by the server or
    // mapped from it for want of address space: Qt draws through an image
    // of its own of the same size instead, allocated with malloc(), whose
    // failure Qt does not report: the window would stay unpainted, and the
    // message come again at every paint.
    {false, "qt.qpa.xcb",       "xcb_shm_create_segment() failed",               QtMessageFate::DroppedUnlessShort},
    {false, "qt.qpa.xcb",       "failed to mmap segment from X server (12:",     QtMessageFate::DroppedUnlessShort},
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

// Whether `size` bytes of address space can still be had. The block is
// mapped, never touched, and given back.
bool memoryIsShort(std::size_t size)
{
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return true;
    munmap(block, size);
    return false;
}

// Qt would exit with its own words, and Xlib with more of its own.
[[noreturn]] void exitDisplayLost()
{
    const char* display = std::getenv("DISPLAY");
    const std::string line = "the connection to the X display " + quotedSetting(display ? display : "") + " broke";
    exitWithLine(line.c_str());
}

// Qt's logging reads its rules once, on its first use: from the file
// QT_LOGGING_CONF names, opened as it is, and from QtProject/qtlogging.ini
// in the configuration folders and in Qt's own data folder (the system's),
// where Qt takes only a regular file. While this lives, the variable is
// unset; it lives before any thread starts, as the environment may change
// only then.
class HiddenLoggingFile {
public:
    HiddenLoggingFile() : m_wasSet(qEnvironmentVariableIsSet(variable)), m_value(qgetenv(variable))
    {
        qunsetenv(variable);
    }
    ~HiddenLoggingFile()
    {
        if (m_wasSet)
            qputenv(variable, m_value);
    }
    HiddenLoggingFile(const HiddenLoggingFile&) = delete;
    HiddenLoggingFile& operator=(const HiddenLoggingFile&) = delete;

private:
    static constexpr char variable[] = "QT_LOGGING_CONF";
    bool m_wasSet;
    QByteArray m_value;
};

QtMessageHandler qtHandler = nullptr;
const char* prefix = defaultProgramName;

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
        fate = memoryIsShort(roomNeededAfter(message)) ? QtMessageFate::OutOfMemory
               : type == QtFatalMsg                    ? QtMessageFate::Fatal
                                                       : QtMessageFate::Shown;
    if (fate == QtMessageFate::DroppedUnlessShort)
        fate = memoryIsShort(roomNeededAfter(message)) ? QtMessageFate::OutOfMemory : QtMessageFate::Dropped;
    switch (fate) {
    case QtMessageFate::Shown:
        if (qtHandler)
            qtHandler(type, context, message);
        return;
    case QtMessageFate::Dropped:
        return;
    case QtMessageFate::OutOfMemory:
    case QtMessageFate::OutOfMemoryIfShort:
    case QtMessageFate::DroppedUnlessShort:
        if (message.startsWith(QLatin1String("QThread::start: Thread creation error")))
            exitNoThread();
        exitOutOfMemory();
    case QtMessageFate::DisplayLost:
        exitDisplayLost();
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

std::size_t roomNeededAfter(const QString& message)
{
    // A thread's stack alone takes that much address space, and threads and
    // libraries are still to come.
    constexpr std::size_t restOfTheRun = usualThreadStack;
    constexpr QLatin1String sizeNamed(" for size ");
    const qsizetype at = message.lastIndexOf(sizeNamed);
    bool named = false;
    const qulonglong size = at < 0 ? 0 : message.mid(at + sizeNamed.size()).toULongLong(&named);
    if (!named)
        return restOfTheRun;
    return size > std::numeric_limits<std::size_t>::max() - restOfTheRun ? std::numeric_limits<std::size_t>::max()
                                                                          : restOfTheRun + std::size_t(size);
}

void handleQtMessages(const char* programName)
{
    prefix = programName;
    qtHandler = qInstallMessageHandler(handleMessage);
    // Qt's library loader says why a library did not load only in its debug
    // messages; the handler drops them but for a failure for want of memory.
    // This is the first use of Qt's logging, when Qt reads its rules files;
    // the environment is as it was after.
    const HiddenLoggingFile hidden;
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.library.debug=true"));
}

} // namespace app
