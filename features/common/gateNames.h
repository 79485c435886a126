// The gates on a sweep (common/sweepGate.h) as a setup file names them, in
// their order; without the window system, for the setup file's readers.
#ifndef VANTOR_GATE_NAMES_H
#define VANTOR_GATE_NAMES_H

inline constexpr const char* kGateNames[3] = {"sweep", "screen", "cursors"};

#endif  // VANTOR_GATE_NAMES_H
