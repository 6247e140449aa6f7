// jemalloc's settings for the programs, read by the allocator before main runs.
//
// background_thread: the pages that calls and streams free are given back to the system by
// jemalloc's own thread. Without it the thread that happens to free or allocate when a purge
// falls due does it, which on a busy probe is the IP thread: each purge is an madvise whose TLB
// shootdown waits for every core, some 14 % of that thread's time on thousands of short calls
// a second.
//
// thp:always: the heap on transparent huge pages (jemalloc asks for them with madvise, which is
// what most systems' "madvise" setting waits for). A datagram of one of a thousand calls reaches
// its flow, flow state, call, the call's media, its channel with its series and its
// voice-quality stream: each on another 4 KiB page, none of them in the TLB since the stream's
// last datagram, so every first touch was a page walk as well as a cache miss. On 2 MiB pages
// the walks all but go, and so do four in five of the page faults of a growing heap. The cost is
// the peak: some 15 MiB higher with a thousand long calls or ten thousand, 25-35 MiB with a churn
// of short calls; it does not grow with the calls.
//
// narenas:2: by default every thread that allocates gets an arena of its own (four per core),
// and on huge pages each arena holds a 2 MiB page or more of its own however little its thread
// keeps: the loader, the IP thread, the report writer, the timers, the view's. Two arenas
// shared among them take some 7.5 MiB less at any number of calls (the replay of ten calls
// 27.8 MiB with an arena a thread, 20.6 with two; of 50,000 short calls 148.8 and 141.3); the
// threads still allocate from their own caches, and the replay ran as fast. One arena was some
// 7 % slower.
extern "C" {
const char* malloc_conf = "background_thread:true,thp:always,narenas:2";
}
