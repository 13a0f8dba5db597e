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

typedef int (*Main)(int, char **, char **);
typedef int (*StartMain)(Main, int, char **, void (*)(void), void (*)(void), void (*)(void), void *);

static Main programMain;
static void (*dump)(void);
static void (*reset)(void);
/* gcov's own write at the exit must not meet ours: file locks do not keep
 * two threads of one process apart. */
static pthread_mutex_t writing = PTHREAD_MUTEX_INITIALIZER;
static int exiting;

static void *keepWriting(void *unused)
{
    (void)unused;
    const struct timespec pause = {0, 100 * 1000 * 1000};
    for (;;) {
        nanosleep(&pause, 0);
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

static void stopWriting(void)
{
    pthread_mutex_lock(&writing);
    exiting = 1;
    pthread_mutex_unlock(&writing);
}

static int startWritingThenMain(int argc, char **argv, char **envp)
{
    dump = (void (*)(void))dlsym(RTLD_DEFAULT, "__gcov_dump");
    reset = (void (*)(void))dlsym(RTLD_DEFAULT, "__gcov_reset");
    if (dump && reset) {
        /* Registered once main is under way, after the C library's own exit
         * step that runs the destructors (where gcov writes): it runs
         * before that step. */
        atexit(stopWriting);
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        pthread_create(&thread, &attributes, keepWriting, 0);
        pthread_attr_destroy(&attributes);
    }
    return programMain(argc, argv, envp);
}

/* Every program's start goes through here, so its main comes after ours. */
int __libc_start_main(Main main, int argc, char **argv, void (*init)(void), void (*fini)(void),
                      void (*rtldFini)(void), void *stackEnd)
{
    StartMain real = (StartMain)dlsym(RTLD_NEXT, "__libc_start_main");
    programMain = main;
    return real(startWritingThenMain, argc, argv, init, fini, rtldFini, stackEnd);
}
