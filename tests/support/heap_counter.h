#pragma once
// Counts the bytes the program asks of the heap through operator new, so
// that a test can tell work in proportion to its input from work that grows
// with the input's square without timing anything. Compiled into the test
// programs that use it (it replaces the program's operator new).

namespace HeapCounter {

// Bytes asked for since the program started.
long long BytesAsked();

} // namespace HeapCounter
