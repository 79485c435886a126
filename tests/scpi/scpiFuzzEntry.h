// One input for a fuzzer: any bytes through a session on the recording
// tree, in uneven pieces. True when every answer was a whole line and the
// session still serves the next client line; a libFuzzer target aborts on
// false.
#ifndef VANTOR_SCPI_FUZZ_ENTRY_H
#define VANTOR_SCPI_FUZZ_ENTRY_H

#include <cstddef>
#include <cstdint>

bool ScpiFuzzOne(const std::uint8_t* data, std::size_t size);

#endif  // VANTOR_SCPI_FUZZ_ENTRY_H
