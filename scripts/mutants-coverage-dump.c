/* Loaded (LD_PRELOAD) into every process a test starts while the coverage
 * map is made. A program of the coverage build writes its counters every
 * tenth of a second, so that one a test kills at its end (most tests end the
 * program they started that way) has still told what it ran, all but its
 * last moments. The build exports gcov's dump and reset for this; any other
 * program is left alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>
#include <time.h>

static void (*dump)(void);
static void (*reset)(void);
/* gcov's own write at the exit must not meet ours: file locks do not keep
 * two threads of one process apart. */
static pthread_mutex_t writing = PTHREAD_MUTEX_INITIALIZER;
static int exiting;

static void stopWriting(void);

static void *keepWriting(void *unused)
{
    (void)unused;
    const struct timespec pause = {0, 100 * 1000 * 1000};
    int registered = 0;
    for (;;) {
        nanosleep(&pause, 0);
        if (!registered) {
            /* Only now: the C library, once main is under way, registers
             * the exit step that runs the program's destructors; what is
             * registered after it runs before it. */
            atexit(stopWriting);
            registered = 1;
        }
        pthread_mutex_lock(&writing);
        if (exiting) {
            pthread_mutex_unlock(&writing);
            return 0;
        }
        /* What ran since the last write is added to the files. */
        dump();
        reset();
        pthread_mutex_unlock(&writing);
    }
}

/* Runs before the program's destructors, where gcov writes at the exit. */
static void stopWriting(void)
{
    pthread_mutex_lock(&writing);
    exiting = 1;
    pthread_mutex_unlock(&writing);
}

__attribute__((constructor)) static void start(void)
{
    dump = (void (*)(void))dlsym(RTLD_DEFAULT, "__gcov_dump");
    reset = (void (*)(void))dlsym(RTLD_DEFAULT, "__gcov_reset");
    if (!dump || !reset)
        return;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    pthread_create(&thread, &attributes, keepWriting, 0);
    pthread_attr_destroy(&attributes);
}
