// Hands the memory a closed 3D view freed back to the system.
//
// With a software GL driver (Mesa's llvmpipe) a view's framebuffers, textures, shadow maps and
// compiled shaders live in the process heap, some tens of megabytes per open view. Once the view
// is gone they are freed, but glibc keeps the freed pages in its main arena (most of them below
// long-lived blocks, so the top-of-heap trim never reaches them). Each further open of a 3D
// screen then leaves the resident size higher although nothing is leaked. A trim after the view
// has gone returns those pages (malloc_trim(0) releases whole free pages anywhere in every arena).
//
// A second effect keeps the worker threads' arenas (throw planning) from holding their peak: glibc
// raises its mmap and trim thresholds each time a large mapped block is freed (a driver's
// framebuffer is one), up to 32 and 64 MB, and an arena other than the main one is only trimmed
// past that threshold. The first 3D view therefore fixes the thresholds (blocks from 4 MB are
// mapped and unmapped on their own, an arena's free top beyond 1 MB goes back at once).
//
// Threading: call from the UI thread. The trim runs once, shortly after the last of the releases
// asked for in a row (so closing a screen with several views costs one), on a pool thread.
// Elsewhere than glibc: nothing.
#pragma once

namespace vaylo::scene3d {

// How long a trim waits after the last request of a burst: long enough for the GL child widget,
// its context and the driver's framebuffers to go (they are deleted a few event-loop turns after
// the host), short enough to feel like "on close".
inline constexpr int kFreedHeapReleaseDelayMs = 250;

// Fixes the allocator's thresholds as above; the first call does it, later ones nothing.
void fixHeapThresholds();

// Asks for a trim of the heap soon (coalesced; needs a running event loop).
void releaseFreedHeapSoon();

// Drops the pending trim and its timer, which the application object would otherwise keep: the
// application calls it before its library is unloaded. A later request starts a new timer.
void stopFreedHeapRelease();

// Whether a trim is asked for and has not run yet (waiting for its burst to end, or running).
bool freedHeapReleasePending();

// How many trims have run in this process, and the CPU time the last one took (tests and the
// memory tool read them; any thread).
int freedHeapReleases();
double lastFreedHeapReleaseMs();

}  // namespace vaylo::scene3d
