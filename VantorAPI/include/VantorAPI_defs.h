/* Types of the Vantor device library: handles, statuses and the enumerations
 * its calls take and return. Plain C so that any vendor build of the library
 * with the same ABI can stand in for the simulated instrument. */
#ifndef VANTORAPI_DEFS_H
#define VANTORAPI_DEFS_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* Opaque handle of an open instrument; null while none is open. */
typedef struct VantorScope* ScopeHandle;

/* Opaque handle of a sweep request; null when there is none. */
typedef struct VantorRequest* Request;

/* Status of every call; SUCCESS is 0, failures are negative. */
typedef enum ErrorType {
    SUCCESS = 0,
    UNKNOWN_ERROR = -100,
    VANTOR_NOT_OPEN = -101,
    VANTOR_CHANNEL_OFF = -102,
    VANTOR_POWER_OFF = -103,
    NO_DATA_AVAILABLE = -104,
    INVALID_TRIGGER = -105,
    INVALID_REQUEST = -106,
    COMM_ERROR = -107,
    INTERRUPT_STOPPED = -108,
    FW_API_INCOMPATIBLE = -109,
    VALUE_ERROR_TOO_SMALL = -110,
    VALUE_ERROR_TOO_LARGE = -111,
    VALUE_ERROR_OUT_OF_RANGE = -112,
    WAITING_FOR_DATA = -113,
    VALUE_WARNING_TOO_SMALL = -120,
    VALUE_WARNING_TOO_LARGE = -121
} ErrorType;

typedef enum PowerState {
    NOT_CONNECTED = -1,
    POWER_OFF = 0,
    POWER_ON = 1,
    SHORTED = 2,
    OVERCURRENT = 3
} PowerState;

typedef enum WaveType { SINE_WAVE = 0, TRIANGLE_WAVE = 1 } WaveType;

typedef enum TriggerEdge { FALLING_EDGE = 1, RISING_EDGE = 2 } TriggerEdge;

#endif /* VANTORAPI_DEFS_H */
