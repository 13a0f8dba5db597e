// A program for launch tests that reports how it was started: its arguments,
// its process and session, what its standard input is, whether it has a
// controlling terminal, which descriptors it holds, and whether a test
// terminal ran it. The report goes to the file named by $LAUNCH_PROBE_OUT,
// written whole: NUL-separated fields, the arguments first, then key=value.
// With $LAUNCH_PROBE_WAIT naming a file, it first waits until it may take a
// shared lock on it, for as long as a test holds the file locked.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (const char *wait = std::getenv("LAUNCH_PROBE_WAIT")) {
        const int lock = open(wait, O_RDONLY | O_CLOEXEC);
        if (lock >= 0) {
            flock(lock, LOCK_SH);
            close(lock);
        }
    }
    const char *out = std::getenv("LAUNCH_PROBE_OUT");
    if (!out)
        return 0;

    std::string report;
    for (int i = 0; i < argc; ++i)
        report += std::string(argv[i]) + '\0';

    char stdinTarget[4096] = {};
    const ssize_t n = readlink("/proc/self/fd/0", stdinTarget, sizeof stdinTarget - 1);
    if (n < 0)
        stdinTarget[0] = '\0';

    // Field 7 of /proc/self/stat: the controlling terminal, 0 for none.
    std::string stat;
    if (FILE *f = std::fopen("/proc/self/stat", "r")) {
        char buffer[1024];
        const size_t got = std::fread(buffer, 1, sizeof buffer - 1, f);
        stat.assign(buffer, got);
        std::fclose(f);
    }
    std::string ttyNr = "?";
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd != std::string::npos) {
        // After "(name)": state ppid pgrp session tty_nr
        size_t pos = nameEnd + 2;
        for (int field = 0; field < 4 && pos != std::string::npos; ++field)
            pos = stat.find(' ', pos) + 1;
        ttyNr = stat.substr(pos, stat.find(' ', pos) - pos);
    }

    std::string fds;
    if (DIR *dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own)
                continue;
            fds += std::string(fds.empty() ? "" : ",") + entry->d_name;
        }
        closedir(dir);
    }

    const char *terminal = std::getenv("LAUNCH_PROBE_TERMINAL");
    char cwd[4096] = {};
    if (!getcwd(cwd, sizeof cwd))
        cwd[0] = '\0';
    report += "pid=" + std::to_string(getpid()) + '\0';
    report += "sid=" + std::to_string(getsid(0)) + '\0';
    report += std::string("stdin=") + stdinTarget + '\0';
    report += "tty=" + ttyNr + '\0';
    report += "fds=" + fds + '\0';
    report += std::string("terminal=") + (terminal ? terminal : "") + '\0';
    report += std::string("cwd=") + cwd + '\0';

    const std::string temporary = std::string(out) + "." + std::to_string(getpid());
    FILE *f = std::fopen(temporary.c_str(), "wb");
    if (!f)
        return 1;
    std::fwrite(report.data(), 1, report.size(), f);
    std::fclose(f);
    return std::rename(temporary.c_str(), out) == 0 ? 0 : 1;
}
