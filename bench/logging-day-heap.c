/* Preloaded into the client by bench/logging-day.sh: every KELM_HEAPPROBE_SECONDS
 * (default 20) a thread of its own appends one line to KELM_HEAPPROBE_FILE:
 *   <seconds since start> <bytes in use> <bytes the heap holds> <bytes in mmapped blocks>
 * from glibc's mallinfo2(), so the day's heap in use is read without a debugger.
 * The thread never calls malloc (no arena of its own, nothing to the figures it
 * reads) and writes with write(2) from a buffer on its stack. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int probe_fd = -1;
static unsigned probe_seconds = 20;

static char *put_number(char *at, unsigned long long value)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    while (n)
        *at++ = digits[--n];
    return at;
}

static void *probe(void *unused)
{
    (void)unused;
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        struct timespec pause = { (time_t)probe_seconds, 0 };
        while (nanosleep(&pause, &pause) != 0) {
        }
        struct mallinfo2 info = mallinfo2();
        clock_gettime(CLOCK_MONOTONIC, &now);
        char line[128];
        char *at = put_number(line, (unsigned long long)(now.tv_sec - start.tv_sec));
        *at++ = ' ';
        at = put_number(at, info.uordblks + info.hblkhd);
        *at++ = ' ';
        at = put_number(at, info.arena);
        *at++ = ' ';
        at = put_number(at, info.hblkhd);
        *at++ = '\n';
        if (write(probe_fd, line, (size_t)(at - line)) < 0)
            return 0;
    }
}

__attribute__((constructor)) static void start_probe(void)
{
    const char *file = getenv("KELM_HEAPPROBE_FILE");
    const char *seconds = getenv("KELM_HEAPPROBE_SECONDS");
    if (!file || !*file)
        return;
    /* Only the client: run.sh's helpers (the shell, the stand-in) are left alone. */
    char self[256];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return;
    self[length] = 0;
    const char *base = strrchr(self, '/');
    if (strcmp(base ? base + 1 : self, "kelm-logger") != 0)
        return;
    if (seconds && atoi(seconds) > 0)
        probe_seconds = (unsigned)atoi(seconds);
    probe_fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (probe_fd < 0)
        return;
    pthread_t thread;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_create(&thread, &attributes, probe, 0);
    pthread_attr_destroy(&attributes);
}
