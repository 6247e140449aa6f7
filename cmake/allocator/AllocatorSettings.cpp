// jemalloc's settings for the programs, read by the allocator before main runs.
//
// background_thread: the pages that calls and streams free are given back to the system by
// jemalloc's own thread. Without it the thread that happens to free or allocate when a purge
// falls due does it, which on a busy probe is the IP thread: each purge is an madvise whose TLB
// shootdown waits for every core, some 14 % of that thread's time on thousands of short calls
// a second.
extern "C" {
const char* malloc_conf = "background_thread:true";
}
