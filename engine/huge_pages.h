// Fresh memory for the engine's large arrays, mapped in huge pages where the
// system offers them.
//
// A block of memory taken from the system is mapped page by page as it is
// first written: one fault per 4 KiB page, each a trip into the kernel (a
// few microseconds on a virtual machine). Without this, an analysis of 10^7
// samples faulted in some 130 MB of its own arrays (the median's scratch,
// the candidates, the segmentations' arrays): 33,000 faults, about 6 % of its
// time in Octave. Linux maps a whole 2 MiB range at one fault where the
// range is marked for transparent huge pages (madvise MADV_HUGEPAGE; its
// default "madvise" mode gives huge pages only to ranges so marked). The
// advice changes how pages are mapped, never what the memory holds, so no
// result depends on it. Elsewhere, or where the system declines, it does
// nothing.
//
// Only whole 2 MiB ranges inside a block are marked. A huge page is held
// whole once any of it is written, so a block may hold up to 2 MiB more
// than it has written: the rest of the last page it writes into. Memory
// written before (a heap block used again) stays as it is.
#ifndef ENGINE_HUGE_PAGES_H
#define ENGINE_HUGE_PAGES_H

#include <cstddef>
#include <iterator>
#include <vector>

// Marks the whole 2 MiB ranges within [data, data + bytes) for huge pages.
void adviseHugePages(const void* data, std::size_t bytes);

// Room for at least `size` elements in a block advised before any of it
// is written; the elements held move into it.
template <class T, class A>
void reserveHugePages(std::vector<T, A>& values, std::size_t size)
{
    if (values.capacity() >= size) {
        return;
    }
    std::vector<T, A> larger(values.get_allocator());
    larger.reserve(size);
    adviseHugePages(larger.data(), larger.capacity() * sizeof(T));
    larger.insert(larger.end(), std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    values.swap(larger);
}

#endif  // ENGINE_HUGE_PAGES_H
