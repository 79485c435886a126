/*
 * Reserves the menu command's id from wxWidgets during static initialization.
 */
#include "loggerFeature.h"

const int Vantor_Logger = wxWindow::NewControlId();
