/* The target that the hotkeys launch: appends the wall-clock time in
 * microseconds to "<its own path>.log" and exits. It takes no arguments, so
 * Pellora and sxhkd start exactly the same thing. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(void)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);

    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 5);
    if (n <= 0)
        return 1;
    memcpy(path + n, ".log", 5);

    char line[64];
    int len = snprintf(line, sizeof line, "%lld\n",
                       (long long)now.tv_sec * 1000000LL + now.tv_nsec / 1000);
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return 1;
    int ok = write(fd, line, (size_t)len) == len;
    close(fd);
    return ok ? 0 : 1;
}
