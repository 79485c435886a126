// Layout lengths are design values at 96 dots per inch; these turn them into
// pixels of the screen the program runs on. GUI thread only.
#ifndef VANTOR_SCREEN_SCALE_H
#define VANTOR_SCREEN_SCALE_H

/// Horizontal and vertical pixels per inch of the screen, read once from a
/// screen drawing context.
double ScreenPpiX();
double ScreenPpiY();

/// trunc(length × ppi / 96) with the horizontal or the vertical resolution.
int ScaledX(double length);
int ScaledY(double length);

#endif  // VANTOR_SCREEN_SCALE_H
