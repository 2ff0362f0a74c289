// Hands the memory a closed 3D view freed back to the system.
//
// With a software GL driver (Mesa's llvmpipe) a view's framebuffers, textures, shadow maps and
// compiled shaders live in the process heap, some tens of megabytes per open view. Once the view
// is gone they are freed, but glibc keeps the freed pages in its main arena (most of them below
// long-lived blocks, so the top-of-heap trim never reaches them). Each further open of a 3D
// screen then leaves the resident size higher although nothing is leaked. A trim after the view
// has gone returns those pages (malloc_trim(0) releases whole free pages anywhere in every arena).
//
// Threading: UI thread. The trim runs once, shortly after the last of the releases asked for in a
// row, so closing a screen with several views costs one trim. Elsewhere than glibc: nothing.
#pragma once

namespace vaylo::scene3d {

// Asks for a trim of the heap soon (coalesced; needs a running event loop).
void releaseFreedHeapSoon();

// How many trims have run in this process (tests and the memory tool read it).
int freedHeapReleases();

}  // namespace vaylo::scene3d
