/* Preloaded into the client by bench/logging-day.sh when KELM_DAY_SAMPLE is set:
 * which code holds the heap that a day's run grows by. About once every STRIDE
 * bytes allocated (every block of STRIDE or more), the block's call stack is
 * kept with it until it is freed; when the file KELM_HEAPSAMPLE_DIR/dump
 * appears, a thread of its own writes the blocks still held, summed by stack,
 * to dump-<n>.txt there:
 *   S <stack> <bytes estimated> <blocks sampled>
 *     <address> <object file> <its load address> <symbol, or ?>   (one line a frame)
 * bench/logging-day-sample.py compares two dumps by the program's own
 * functions. The sampler's tables (about 110 MB, touched as blocks are kept)
 * count in the client's resident memory: a sampled run's memory figures are
 * not the client's. Only the process named kelm-logger is sampled. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <unwind.h>

extern void *__libc_malloc(size_t);
extern void __libc_free(void *);
extern void *__libc_calloc(size_t, size_t);
extern void *__libc_realloc(void *, size_t);
extern void *__libc_memalign(size_t, size_t);

#define STRIDE 8192 /* bytes between samples, on average */
#define DEPTH 28 /* frames kept of each stack */
#define PTRS (1u << 22) /* sampled blocks held at once, at most */
#define STACKS (1u << 17) /* distinct stacks, at most */

struct stack { uint64_t hash; int depth; void *pc[DEPTH]; };
static struct stack *stacks;
static uintptr_t *ptr_keys;   /* 0 empty, 1 tombstone */
static uint32_t *ptr_stack;
static uint64_t *ptr_weight;
static volatile int lock_;
static int ready;
static uint32_t stacks_used, ptrs_used, ptrs_live; /* used slots (tombstones too), live blocks */
static __thread int busy;
static __thread int64_t countdown = STRIDE;
static __thread uint64_t rng = 88172645463325252ull;
static char dir[512];

static void lk(void) { while (__sync_lock_test_and_set(&lock_, 1)) {} }
static void ulk(void) { __sync_lock_release(&lock_); }

struct bt { void **pc; int n; };
static _Unwind_Reason_Code cb(struct _Unwind_Context *c, void *a)
{
    struct bt *b = a;
    if (b->n >= DEPTH) return _URC_END_OF_STACK;
    b->pc[b->n++] = (void *)_Unwind_GetIP(c);
    return _URC_NO_REASON;
}

static uint32_t hashp(uintptr_t p) { p ^= p >> 33; p *= 0xff51afd7ed558ccdull; p ^= p >> 33; return (uint32_t)p & (PTRS - 1); }

static void sweep(void);

static void record(void *p, size_t size)
{
    if (!p || !ready) return;
    countdown -= (int64_t)size;
    if (size < STRIDE && countdown > 0) return;
    /* A small block stands for the STRIDE bytes counted down to it, a large one for itself. */
    uint64_t weight = size >= STRIDE ? size : STRIDE;
    if (size < STRIDE) {
        rng ^= rng << 13;
        rng ^= rng >> 7;
        rng ^= rng << 17;
        countdown += (int64_t)(rng % (2 * STRIDE)) + 1;
    }
    busy = 1;
    void *pc[DEPTH];
    struct bt b = { pc, 0 };
    _Unwind_Backtrace(cb, &b);
    busy = 0;
    uint64_t h = 1469598103934665603ull;
    for (int i = 2; i < b.n; ++i) { h ^= (uint64_t)pc[i]; h *= 1099511628211ull; }
    lk();
    if (ptrs_used >= PTRS / 2 && ptrs_live < PTRS / 4)
        sweep();
    /* Past half of either table no more is sampled: the probes stay short. */
    if (stacks_used >= STACKS / 2 || ptrs_used >= PTRS / 2) {
        ulk();
        return;
    }
    uint32_t s = (uint32_t)h & (STACKS - 1);
    for (;;) {
        if (stacks[s].hash == h && stacks[s].depth) break;
        if (!stacks[s].depth) { ++stacks_used; stacks[s].hash = h; stacks[s].depth = b.n > 2 ? b.n - 2 : 1; memcpy(stacks[s].pc, pc + 2, sizeof(void *) * (b.n > 2 ? b.n - 2 : 0)); break; }
        s = (s + 1) & (STACKS - 1);
    }
    uint32_t i = hashp((uintptr_t)p);
    while (ptr_keys[i] > 1) i = (i + 1) & (PTRS - 1);
    if (ptr_keys[i] == 0)
        ++ptrs_used; /* a tombstone taken again was counted already */
    ++ptrs_live;
    ptr_keys[i] = (uintptr_t)p; ptr_stack[i] = s; ptr_weight[i] = weight;
    ulk();
}

/* Under the lock, with fewer than PTRS / 4 blocks live: the table again
 * without its tombstones, each live block put back from its own slot on. */
static void sweep(void)
{
    static uintptr_t *keys;
    static uint32_t *stack_of;
    static uint64_t *weight_of;
    if (!keys) {
        keys = mmap(0, sizeof(uintptr_t) * (PTRS / 4), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        stack_of = mmap(0, sizeof(uint32_t) * (PTRS / 4), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        weight_of = mmap(0, sizeof(uint64_t) * (PTRS / 4), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (keys == MAP_FAILED || stack_of == MAP_FAILED || weight_of == MAP_FAILED) {
            keys = 0;
            return;
        }
    }
    uint32_t n = 0;
    for (uint32_t i = 0; i < PTRS && n < PTRS / 4; ++i) {
        if (ptr_keys[i] > 1) {
            keys[n] = ptr_keys[i];
            stack_of[n] = ptr_stack[i];
            weight_of[n] = ptr_weight[i];
            ++n;
        }
        ptr_keys[i] = 0;
    }
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t i = hashp(keys[k]);
        while (ptr_keys[i]) i = (i + 1) & (PTRS - 1);
        ptr_keys[i] = keys[k]; ptr_stack[i] = stack_of[k]; ptr_weight[i] = weight_of[k];
    }
    ptrs_used = ptrs_live = n;
}

/* Every free looks under the lock, so that a sweep never hides a block from it. */
static void forget(void *p)
{
    if (!p || !ready) return;
    lk();
    uint32_t i = hashp((uintptr_t)p);
    for (;;) {
        uintptr_t k = ptr_keys[i];
        if (k == 0) break;
        if (k == (uintptr_t)p) {
            ptr_keys[i] = 1;
            --ptrs_live;
            break;
        }
        i = (i + 1) & (PTRS - 1);
    }
    ulk();
}

void *malloc(size_t n) { void *p = __libc_malloc(n); if (!busy) record(p, n); return p; }
void free(void *p) { if (p) forget(p); __libc_free(p); }
void *calloc(size_t a, size_t b) { void *p = __libc_calloc(a, b); if (!busy) record(p, a * b); return p; }
/* Forgotten before the call: once realloc has freed it, another thread may be
 * given the same address. A failed realloc leaves the old block unsampled. */
void *realloc(void *o, size_t n) { if (o) forget(o); void *p = __libc_realloc(o, n); if (!busy && n) record(p, n); return p; }
void *memalign(size_t a, size_t n) { void *p = __libc_memalign(a, n); if (!busy) record(p, n); return p; }
void *aligned_alloc(size_t a, size_t n) { return memalign(a, n); }
int posix_memalign(void **r, size_t a, size_t n) { void *p = __libc_memalign(a, n); if (!p) return 12; *r = p; if (!busy) record(p, n); return 0; }

static void dump(int seq)
{
    char name[600];
    snprintf(name, sizeof name, "%s/dump-%d.txt", dir, seq);
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    static uint64_t bytes[STACKS];
    static uint32_t count[STACKS];
    memset(bytes, 0, sizeof bytes); memset(count, 0, sizeof count);
    lk();
    for (uint32_t i = 0; i < PTRS; ++i) if (ptr_keys[i] > 1) { bytes[ptr_stack[i]] += ptr_weight[i]; count[ptr_stack[i]]++; }
    ulk();
    char line[1024];
    for (uint32_t s = 0; s < STACKS; ++s) {
        if (!count[s]) continue;
        int n = snprintf(line, sizeof line, "S %u %llu %u\n", s, (unsigned long long)bytes[s], count[s]);
        write(fd, line, n);
        for (int j = 0; j < stacks[s].depth; ++j) {
            Dl_info info; memset(&info, 0, sizeof info);
            dladdr(stacks[s].pc[j], &info);
            n = snprintf(line, sizeof line, "  %p %s %p %s\n", stacks[s].pc[j], info.dli_fname ? info.dli_fname : "?", info.dli_fbase, info.dli_sname ? info.dli_sname : "?");
            write(fd, line, n);
        }
    }
    close(fd);
}

static void *watcher(void *u)
{
    (void)u;
    busy = 1;
    int seq = 0;
    char trigger[600];
    snprintf(trigger, sizeof trigger, "%s/dump", dir);
    for (;;) {
        sleep(2);
        if (access(trigger, F_OK) == 0) { unlink(trigger); dump(seq++); }
    }
    return 0;
}

__attribute__((constructor)) static void init(void)
{
    const char *d = getenv("KELM_HEAPSAMPLE_DIR");
    char self[256];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (!d || !*d || len <= 0) return;
    self[len] = 0;
    const char *base = strrchr(self, '/');
    if (strcmp(base ? base + 1 : self, "kelm-logger") != 0) return;
    snprintf(dir, sizeof dir, "%s", d);
    stacks = mmap(0, sizeof(struct stack) * STACKS, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ptr_keys = mmap(0, sizeof(uintptr_t) * PTRS, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ptr_stack = mmap(0, sizeof(uint32_t) * PTRS, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ptr_weight = mmap(0, sizeof(uint64_t) * PTRS, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    busy = 1;
    void *pc[4]; struct bt b = { pc, 0 }; _Unwind_Backtrace(cb, &b); /* warm libgcc up */
    Dl_info info; dladdr((void *)init, &info);
    busy = 0;
    ready = 1;
    pthread_t t; pthread_attr_t a; pthread_attr_init(&a); pthread_attr_setdetachstate(&a, PTHREAD_CREATE_DETACHED);
    pthread_create(&t, &a, watcher, 0);
}
