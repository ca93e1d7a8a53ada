// The k-th smallest of many values, exactly, in a few streaming passes
// instead of a selection over all of them: a strided sample of 4096 values,
// sorted, gives two of them, lo and hi, some standard deviations of the
// sample's rank on either side of the k-th; one pass counts the values below
// and at lo and hi, and where the k-th lies strictly between them copies
// just those between (a few per cent) for std::nth_element. A bracket that
// misses (a sample unlike the whole) costs a selection over all values,
// never a wrong one: the value found does not depend on the sample.
//
// The values need not be in memory: they are read a block at a time
// (ValueBlocks), so values formed from others as they are read (the squares
// of a trace's differences) cost no array of their own, only the passes'
// reads of what they are formed from. Several selections may share their
// passes (kthSmallestOfEach): each block of each is read while the blocks of
// the others at the same place are still in the cache.
#ifndef ENGINE_ORDER_STATISTIC_H
#define ENGINE_ORDER_STATISTIC_H

#include <algorithm>
#include <cstddef>
#include <vector>

// The code of the pass that counts and copies: the widest the processor
// runs, or SSE2 (plain where the build has none), for tests.
enum class SelectionCode { best, narrow };

// The most values a ValueBlocks is asked for at once.
constexpr std::size_t VALUE_BLOCK = 1024;

// Values by index, [0, size()), NaN where a value does not count.
class ValueBlocks {
public:
    virtual ~ValueBlocks() = default;
    virtual std::size_t size() const = 0;
    // The values [from, to) (at most VALUE_BLOCK of them): in `buffer`
    // (room for VALUE_BLOCK) or wherever they are held already.
    virtual const double* read(std::size_t from, std::size_t to, double* buffer) const = 0;
};

// Calls see(from, values, size) on each block of `values` in turn: the
// values [from, from + size), from a multiple of VALUE_BLOCK.
template <class See>
void forEachBlock(const ValueBlocks& values, See see)
{
    double buffer[VALUE_BLOCK];
    for (std::size_t from = 0; from < values.size(); from += VALUE_BLOCK) {
        const std::size_t to = std::min(values.size(), from + VALUE_BLOCK);
        see(from, values.read(from, to, buffer), to - from);
    }
}

// Values held in memory.
class HeldValues : public ValueBlocks {
public:
    HeldValues(const double* values, std::size_t size) : values_(values), size_(size) {}
    std::size_t size() const override { return size_; }
    const double* read(std::size_t from, std::size_t, double*) const override { return values_ + from; }

private:
    const double* values_;
    std::size_t size_;
};

// What sees every block of a selection's values once, in order, as the
// first pass over all of them reads it (a sum of them, in the same pass):
// values [from, from + size), from a multiple of VALUE_BLOCK.
class BlockObserver {
public:
    virtual ~BlockObserver() = default;
    virtual void see(std::size_t from, const double* values, std::size_t size) = 0;
};

// The k-th smallest (1 <= k <= count) of the values that are not NaN and
// of those of `more`, `count` in all. Where `previous` is given (k >= 2),
// the (k-1)-th smallest goes there too (of zeros, either one), mostly
// without a pass of its own: it lies beside the k-th among the values the
// selection narrowed down to. Only where the k-th is the first of the
// values equal to an end of its bracket (rare: the bracket is set about
// the k-th) does a pass of its own find the largest value below it.
struct Selection {
    const ValueBlocks* values;
    const std::vector<double>* more;
    std::size_t count;
    std::size_t k;
    BlockObserver* observer = nullptr;
    double* previous = nullptr;
};

// Each selection's k-th smallest into results[s], their passes shared.
// `work` is the selections' memory, apart from their values: it grows as
// needed; the room it has already (its capacity) holds the values between
// the brackets' ends as they are counted, a second pass copying them where
// it is too small.
void kthSmallestOfEach(const Selection* selections, std::size_t number, double* results,
                       std::vector<double>& work, SelectionCode code = SelectionCode::best);

// The k-th smallest of the values of values[0, size) that are not NaN and
// of those of `more`, `count` in all; `work` as above.
double kthSmallest(const double* values, std::size_t size, const std::vector<double>& more, std::size_t count,
                   std::size_t k, std::vector<double>& work, SelectionCode code = SelectionCode::best);

// The work a selection of `size` values takes where its bracket holds:
// the sample, then the values between the bracket's ends (a few per cent of
// them; an eighth here).
std::size_t selectionWork(std::size_t size);

// The memory a trace of `size` samples reserves at once for its scratch:
// the room the windows' statistics take (`size` values) and a selection's
// work beyond it, enough for the two selections of the noise's lags 1 and 2
// side by side. Reserved at once, it spares the copy into a larger block
// (and the pages of both at the same time) when the memory grows.
std::size_t selectionMemory(std::size_t size);

// memory, grown to at least `size` values (those it holds stay, and are not
// written again when it is large enough already).
double* roomFor(std::vector<double>& memory, std::size_t size);

#endif  // ENGINE_ORDER_STATISTIC_H
