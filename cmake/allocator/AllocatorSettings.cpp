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
//
// slab_sizes:513-1024:16: the classes of 640 to 1,024 bytes (a flow, a connection, a SIP message,
// a stream's quality object) in slabs of 16 pages. The IP thread makes these by the thousand a
// second and another thread (the view's, the replay's sweep) lets them go, so the IP thread's
// cache of free blocks is always empty and each block comes out of a slab: in slabs of one to
// five pages (four to 32 blocks) it moved to another slab every few blocks, which cost some 146
// instructions a block. With 16 pages the IP thread takes 3-6 % fewer instructions on short
// calls, and the peak a call stays the same (call-memory 26.4 and 31.7 KiB against 26.2 and
// 31.6); 16 pages for every small class took 7 % off but up to 7 KiB a call more.
extern "C" {
const char* malloc_conf = "background_thread:true,thp:always,narenas:2,slab_sizes:513-1024:16";
}
