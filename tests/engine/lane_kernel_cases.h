// The kernels the lanes tests force in turn, with their names in test names
// and messages: every concrete kernel, so the scalar and SSE2 code is
// tested on wider processors too, and the eight-lane code through avx2x8
// where AVX-512 is missing (a kernel this machine cannot run is skipped).
#ifndef TESTS_ENGINE_LANE_KERNEL_CASES_H
#define TESTS_ENGINE_LANE_KERNEL_CASES_H

#include "statistic_lanes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace engine {

inline void PrintTo(LaneKernel kernel, std::ostream* os)
{
    *os << laneKernelName(kernel);
}

}  // namespace engine

namespace testsupport {

constexpr engine::LaneKernel CONCRETE_KERNELS[] = {engine::LaneKernel::scalar, engine::LaneKernel::sse2,
                                                   engine::LaneKernel::avx2, engine::LaneKernel::avx512,
                                                   engine::LaneKernel::avx2x8};

inline std::string kernelName(const ::testing::TestParamInfo<engine::LaneKernel>& info)
{
    return engine::laneKernelName(info.param);
}

}  // namespace testsupport

#endif  // TESTS_ENGINE_LANE_KERNEL_CASES_H
