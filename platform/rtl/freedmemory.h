// The allocator's keeping of freed memory.
#pragma once

// Hands the memory the allocator keeps after frees, in every thread's arena,
// back to the system: the buffers that many threads freed after a large
// picture's work otherwise stay resident.
void ReleaseFreedMemory();
