#include "host/linux/process_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

namespace {

// A child process that, after `startUp`, writes 64 KiB into a new file under a 4 KiB file-size
// limit. It exits with 0 when the write failed with EFBIG and with 1 when it did not fail so.
int statusOfAWritePastTheLimit(const QString& file, void (*startUp)()) {
    const QByteArray path = file.toLocal8Bit();
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_DFL);
        if (startUp) {
            startUp();
        }
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        static char bytes[65536];
        ssize_t written = 0;
        int error = 0;
        while (fd >= 0 && written < ssize_t(sizeof bytes)) {
            const ssize_t n = write(fd, bytes + written, sizeof bytes - size_t(written));
            if (n < 0) {
                error = errno;
                break;
            }
            written += n;
        }
        _exit(error == EFBIG && written == 4096 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(FileSizeSignal, AfterStartUpAWritePastTheLimitFailsWithEfbigInsteadOfEndingTheProcess) {
    QTemporaryDir dir;
    const int status =
        statusOfAWritePastTheLimit(dir.filePath(QStringLiteral("big")), &ignoreFileSizeSignal);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // What the start-up spares the program: without it the same write ends the process.
    const int unprepared = statusOfAWritePastTheLimit(dir.filePath(QStringLiteral("b2")), nullptr);
    ASSERT_TRUE(WIFSIGNALED(unprepared));
    EXPECT_EQ(WTERMSIG(unprepared), SIGXFSZ);
}

}  // namespace
