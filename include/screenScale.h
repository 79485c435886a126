// Layout lengths are design values at 96 dots per inch; these turn them into
// pixels of the screen the program runs on. GUI thread only.
#ifndef VANTOR_SCREEN_SCALE_H
#define VANTOR_SCREEN_SCALE_H

/// Device pixels per logical pixel of the screen (GTK's scale factor), read once.
double ScreenScaleFactor();

/// Horizontal and vertical logical pixels per inch of the screen, read once:
/// the screen's ppi (Xft.dpi where it is set) divided by its content scale
/// factor (2 with GDK_SCALE=2).
double ScreenPpiX();
double ScreenPpiY();

/// trunc(length × ppi / 96) with the horizontal or the vertical resolution.
int ScaledX(double length);
int ScaledY(double length);

#endif  // VANTOR_SCREEN_SCALE_H
