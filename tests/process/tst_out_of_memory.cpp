#include <QTest>
#include <atomic>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/out_of_memory.h"

namespace {

struct Ending {
    int status = 0;
    std::string output;
};

// Runs `body` in a child process with its stderr in a pipe; returns how the
// child ended and what it wrote.
template <typename Body>
Ending runChild(Body body)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        qFatal("pipe");
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        body();
        _exit(99);
    }
    close(pipeFds[1]);
    Ending ending;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        ending.output.append(buffer, std::size_t(n));
    close(pipeFds[0]);
    waitpid(child, &ending.status, 0);
    return ending;
}

} // namespace

class TestOutOfMemory : public QObject {
    Q_OBJECT

private slots:
    // Threads that run out at the same moment still write the line once.
    void threadsRunningOutTogetherWriteOneLine()
    {
        for (int run = 0; run < 50; ++run) {
            const Ending ending = runChild([] {
                app::exitOnOutOfMemory("resistor");
                std::atomic<bool> go = false;
                std::vector<std::thread> threads;
                for (int i = 0; i < 8; ++i)
                    threads.emplace_back([&go] {
                        while (!go)
                            ;
                        app::exitOutOfMemory();
                    });
                go = true;
                app::exitOutOfMemory();
            });
            QVERIFY(WIFEXITED(ending.status));
            QCOMPARE(WEXITSTATUS(ending.status), 1);
            QCOMPARE(QByteArray::fromStdString(ending.output), QByteArray("resistor: out of memory\n"));
        }
    }
};

QTEST_APPLESS_MAIN(TestOutOfMemory)
#include "tst_out_of_memory.moc"
