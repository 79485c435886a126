/*
 * Reserves the recorder's menu command id during static initialization.
 */
#include "recorderFeature.h"

const int Vantor_Stream_Recorder = wxWindow::NewControlId();
