// The short charges of a partition, formed once (optimal_partition.h gives
// the charge itself); internal to the partitions.
#ifndef ENGINE_SHORT_CHARGES_H
#define ENGINE_SHORT_CHARGES_H

#include "optimal_partition.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The short charges of the lengths up to a few thousand samples, formed once
// per partition instead of once per live node and cut (a division each); each
// entry is shortPenalty's own expression, so the doubles are the same.
class ShortCharges {
public:
    ShortCharges(double penalty, double weight, std::int64_t count)
        : penalty_(penalty), weight_(weight), table_(static_cast<std::size_t>(std::min(count, TABLED) + 1))
    {
        table_[0] = 0.0;  // no segment is empty
        for (std::size_t l = 1; l < table_.size(); ++l) {
            table_[l] = shortPenalty(penalty, static_cast<std::int64_t>(l), weight);
        }
    }

    double of(std::int64_t length) const
    {
        return static_cast<std::size_t>(length) < table_.size() ? table_[static_cast<std::size_t>(length)]
                                                                : shortPenalty(penalty_, length, weight_);
    }

private:
    static constexpr std::int64_t TABLED = 4096;
    double penalty_;
    double weight_;
    std::vector<double> table_;
};

#endif  // ENGINE_SHORT_CHARGES_H
