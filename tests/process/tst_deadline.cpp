#include <QTest>
#include <chrono>
#include <csignal>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/deadline.h"

namespace {

// What a child does under its deadlines of one second.
enum class Child {
    Waits,             // blocks in read() on a pipe nobody writes to
    WorksOn,           // runs for three periods, then exits 0
    WaitsInInner,      // an inner deadline made, then blocks
    WaitsAfterInner,   // an inner deadline made and ended, then blocks
    WaitsAfterEnding,  // its deadline ended, then sleeps three periods and exits 0
};

[[noreturn]] void block()
{
    int never[2];
    if (pipe(never) != 0)
        _exit(3);
    char byte;
    [[maybe_unused]] const ssize_t got = read(never[0], &byte, 1);
    _exit(4);
}

void runFor(std::chrono::milliseconds length)
{
    const auto until = std::chrono::steady_clock::now() + length;
    volatile unsigned long spin = 0;
    while (std::chrono::steady_clock::now() < until)
        spin = spin + 1;
}

[[noreturn]] void child(Child what)
{
    app::Deadline outer("outer", 1);
    switch (what) {
    case Child::Waits:
        block();
    case Child::WorksOn:
        runFor(std::chrono::milliseconds(3000));
        _exit(0);
    case Child::WaitsInInner: {
        const app::Deadline inner("inner", 1);
        block();
    }
    case Child::WaitsAfterInner:
        app::Deadline("inner", 1).end();
        block();
    case Child::WaitsAfterEnding:
        outer.end();
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        _exit(0);
    }
    _exit(5);
}

struct Ending {
    int code = -1; // -1: did not end within the bound, -2: by a signal
    std::string output;
};

// Runs the child with its stderr in a pipe; gives it ten seconds at most.
Ending runChild(Child what)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        child(what);
    }
    close(out[1]);
    Ending ending;
    int status = 0;
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else {
        ending.code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
    char buffer[256];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
        ending.output.append(buffer, std::size_t(got));
    close(out[0]);
    return ending;
}

} // namespace

Q_DECLARE_METATYPE(Child)

class TestDeadline : public QObject {
    Q_OBJECT

private slots:
    void ending_data()
    {
        QTest::addColumn<Child>("what");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("output");
        QTest::newRow("a wait that never ends") << Child::Waits << 1 << QStringLiteral("outer\n");
        QTest::newRow("work longer than a period") << Child::WorksOn << 0 << QString();
        QTest::newRow("a wait under an inner deadline") << Child::WaitsInInner << 1 << QStringLiteral("inner\n");
        QTest::newRow("a wait once the inner one ended") << Child::WaitsAfterInner << 1 << QStringLiteral("outer\n");
        QTest::newRow("a wait once it ended") << Child::WaitsAfterEnding << 0 << QString();
    }

    void ending()
    {
        QFETCH(Child, what);
        QFETCH(int, code);
        QFETCH(QString, output);
        const Ending ending = runChild(what);
        QCOMPARE(ending.code, code);
        QCOMPARE(QString::fromStdString(ending.output), output);
    }
};

QTEST_APPLESS_MAIN(TestDeadline)
#include "tst_deadline.moc"
