#pragma once
// Which instruction set the vector kernels run with on this machine.

namespace greylab {

// The name of the target that run-time dispatch chose ("AVX2", "AVX3", "SSE4", …). The
// kernels of every file choose alike: all are compiled for the same targets.
const char* kernelTargetName();

}  // namespace greylab
