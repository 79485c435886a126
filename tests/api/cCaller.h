/* Calls made from C, where an enumeration parameter may carry any int: the library must
 * cope with values that are no enumerator, which C++ code cannot even form. */
#ifndef VANTOR_TESTS_API_C_CALLER_H
#define VANTOR_TESTS_API_C_CALLER_H

#include "VantorAPI.h"

#ifdef __cplusplus
extern "C" {
#endif

ErrorType setTriggerEdgeFromC(ScopeHandle handle, int edge);
ErrorType setWaveTypeFromC(ScopeHandle handle, int channel, int wave);

#ifdef __cplusplus
}
#endif

#endif /* VANTOR_TESTS_API_C_CALLER_H */
