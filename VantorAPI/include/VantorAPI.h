/* The Vantor device library. Every call returns an ErrorType (SUCCESS = 0) and
 * hands results back through pointers. Inputs count from 1 to 4, outputs from
 * 1 to 2. Every call may be made from any thread at the same time. */
#ifndef VANTORAPI_H
#define VANTORAPI_H

#include "VantorAPI_defs.h"

#if defined(__GNUC__)
#define VANTORAPI_EXPORT __attribute__((visibility("default")))
#else
#define VANTORAPI_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Connection. `deviceNumber` is 1. Open writes the handle only on success;
 * close and clean always leave it null. */
VANTORAPI_EXPORT ErrorType Vantor_open(int deviceNumber, ScopeHandle* handle);
VANTORAPI_EXPORT ErrorType Vantor_close(ScopeHandle* handle);
VANTORAPI_EXPORT ErrorType Vantor_clean(ScopeHandle* handle);

/* Versions. The firmware version is 0 when no instrument answers. */
VANTORAPI_EXPORT ErrorType Vantor_check_API_version(double* version);
VANTORAPI_EXPORT ErrorType Vantor_check_FW_version(double* version);
VANTORAPI_EXPORT ErrorType Vantor_check_API_build(int* build);

/* Firmware loader: a status >= 0 means found, written. */
VANTORAPI_EXPORT ErrorType Vantor_find_firmware_loader(void);
VANTORAPI_EXPORT ErrorType Vantor_write_to_loader(void);

/* Sweeps. `mode` is 1. */
VANTORAPI_EXPORT ErrorType Vantor_request_data(ScopeHandle handle, Request* request, int samples, int mode);
VANTORAPI_EXPORT ErrorType Vantor_request_has_data(ScopeHandle handle, Request request, bool* hasData);
VANTORAPI_EXPORT ErrorType Vantor_read_data(ScopeHandle handle, Request request, int channel, double* volts);
VANTORAPI_EXPORT ErrorType Vantor_wait_for_request_finish(ScopeHandle handle, Request request);
VANTORAPI_EXPORT ErrorType Vantor_stop_request(ScopeHandle handle, Request request);
VANTORAPI_EXPORT ErrorType Vantor_release_request(ScopeHandle handle, Request* request);

/* Inputs. */
VANTORAPI_EXPORT ErrorType Vantor_set_ChX_on(ScopeHandle handle, int channel, bool on);
VANTORAPI_EXPORT ErrorType Vantor_get_ChX_on(ScopeHandle handle, int channel, bool* on);
VANTORAPI_EXPORT ErrorType Vantor_get_num_channels_on(ScopeHandle handle, int* count);
VANTORAPI_EXPORT ErrorType Vantor_set_ChX_gain(ScopeHandle handle, int channel, double gain);
VANTORAPI_EXPORT ErrorType Vantor_set_ChX_level(ScopeHandle handle, int channel, double volts);

/* Trigger. */
VANTORAPI_EXPORT ErrorType Vantor_set_trigger_on(ScopeHandle handle, bool on);
VANTORAPI_EXPORT ErrorType Vantor_get_trigger_on(ScopeHandle handle, bool* on);
VANTORAPI_EXPORT ErrorType Vantor_set_trigger_source(ScopeHandle handle, int channel);
VANTORAPI_EXPORT ErrorType Vantor_get_trigger_source(ScopeHandle handle, int* channel);
VANTORAPI_EXPORT ErrorType Vantor_set_trigger_edge(ScopeHandle handle, TriggerEdge edge);
VANTORAPI_EXPORT ErrorType Vantor_set_trigger_level(ScopeHandle handle, double volts);
VANTORAPI_EXPORT ErrorType Vantor_get_trigger_level(ScopeHandle handle, double* volts);
VANTORAPI_EXPORT ErrorType Vantor_set_trigger_delay_us(ScopeHandle handle, double delay);
VANTORAPI_EXPORT ErrorType Vantor_get_trigger_delay_us(ScopeHandle handle, double* delay);

/* Timing. */
VANTORAPI_EXPORT ErrorType Vantor_set_time_between_samples_in_us(ScopeHandle handle, double interval);
VANTORAPI_EXPORT ErrorType Vantor_get_time_between_samples_in_us(ScopeHandle handle, double* interval);

/* Analog outputs. */
VANTORAPI_EXPORT ErrorType Vantor_set_AX_on(ScopeHandle handle, int channel, bool on);
VANTORAPI_EXPORT ErrorType Vantor_set_AX_frequency_in_hz(ScopeHandle handle, int channel, double hertz);
VANTORAPI_EXPORT ErrorType Vantor_set_AX_amplitude(ScopeHandle handle, int channel, double volts);
VANTORAPI_EXPORT ErrorType Vantor_set_AX_wave_type(ScopeHandle handle, int channel, WaveType wave);
VANTORAPI_EXPORT ErrorType Vantor_set_AX_unipolar(ScopeHandle handle, int channel, bool unipolar);

/* Pulse outputs. */
VANTORAPI_EXPORT ErrorType Vantor_set_PX_on(ScopeHandle handle, int channel, bool on);
VANTORAPI_EXPORT ErrorType Vantor_set_P1_P2_frequencies_in_hz(ScopeHandle handle, double hertz1,
                                                              double hertz2);
VANTORAPI_EXPORT ErrorType Vantor_set_P1_P2_duty_percentages(ScopeHandle handle, double duty1, double duty2);

/* Power. A failed state read writes NOT_CONNECTED. */
VANTORAPI_EXPORT ErrorType Vantor_get_power_state(ScopeHandle handle, PowerState* state);
VANTORAPI_EXPORT ErrorType Vantor_get_power_usage(ScopeHandle handle, double* watts);

#ifdef __cplusplus
}
#endif

#endif /* VANTORAPI_H */
