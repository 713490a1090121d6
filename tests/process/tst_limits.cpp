#include <QTest>
#include <cstdio>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/limits.h"

namespace {

constexpr rlim_t MiB = rlim_t(1) << 20;

// The address space the process has mapped now.
rlim_t mappedNow()
{
    unsigned long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

// In a child process: threads' default stack of `stack` bytes (0: as it is),
// the address space limited to what is mapped plus `room` (0: unlimited),
// then whether the start would have its room, as the child's wait status:
// exit code 0 for yes, 1 for no.
int sufficesInChild(std::size_t stack, rlim_t room)
{
    const pid_t child = fork();
    if (child == 0) {
        if (stack) {
            pthread_attr_t defaults;
            pthread_getattr_default_np(&defaults);
            pthread_attr_setstacksize(&defaults, stack);
            pthread_setattr_default_np(&defaults);
            pthread_attr_destroy(&defaults);
        }
        if (room) {
            const rlim_t most = mappedNow() + room;
            const rlimit limit = {most, most};
            setrlimit(RLIMIT_AS, &limit);
        }
        _exit(app::addressSpaceSuffices() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

} // namespace

class TestLimits : public QObject {
    Q_OBJECT

private slots:
    void addressSpace_data()
    {
        QTest::addColumn<qulonglong>("stackMiB");
        QTest::addColumn<qulonglong>("roomMiB");
        QTest::addColumn<bool>("suffices");
        QTest::newRow("no limit") << 0ull << 0ull << true;
        QTest::newRow("room to spare") << 8ull << 256ull << true;
        QTest::newRow("room for the heap, not the threads") << 8ull << 24ull << false;
        // The default stack follows ulimit -s: 64 MiB stacks need four times
        // that for the threads to come.
        QTest::newRow("large stacks") << 64ull << 128ull << false;
        // With the stack unlimited (ulimit -s unlimited) glibc gives threads
        // 2 MiB.
        QTest::newRow("small stacks") << 2ull << 40ull << true;
    }

    void addressSpace()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer's own mappings do not run under a limit on address space");
#endif
        QFETCH(qulonglong, stackMiB);
        QFETCH(qulonglong, roomMiB);
        QFETCH(bool, suffices);
        // A child that ends otherwise (a signal) answers neither way.
        const int status = sufficesInChild(std::size_t(stackMiB * MiB), rlim_t(roomMiB * MiB));
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), suffices ? 0 : 1);
    }
};

QTEST_APPLESS_MAIN(TestLimits)
#include "tst_limits.moc"
