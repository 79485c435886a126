/*
 * Casts plain ints to the API's enumerations and hands back the library's status.
 */
#include "cCaller.h"

ErrorType setTriggerEdgeFromC(ScopeHandle handle, int edge) {
    return Vantor_set_trigger_edge(handle, (TriggerEdge)edge);
}

ErrorType setWaveTypeFromC(ScopeHandle handle, int channel, int wave) {
    return Vantor_set_AX_wave_type(handle, channel, (WaveType)wave);
}
