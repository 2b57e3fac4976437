#pragma once
// srp's hottest loops (steering, the phase transform, the dereverberation step) are compiled for
// each width of vector, and the widest the processor has is taken when the program loads. They
// do the same operations in the same order in every version, and the library is built without
// contraction into fused multiply-adds (which only the wider versions have), so every processor
// rounds alike.
#if defined(__x86_64__)
#  define SRP_WIDEST_VECTORS __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#  define SRP_WIDEST_VECTORS
#endif
