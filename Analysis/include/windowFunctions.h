// The window functions a spectrum is taken through: their coefficients, the
// figures that correct and describe a windowed spectrum, and the exact shape
// of a tone seen through them, from which a peak is placed between bins.
#ifndef VANTOR_WINDOW_FUNCTIONS_H
#define VANTOR_WINDOW_FUNCTIONS_H

#include <cstddef>
#include <vector>

enum class WindowFunction { Rectangular, Hann, Hamming, BlackmanHarris, FlatTop };
constexpr std::size_t kWindowFunctions = 5;

/// "Rectangular", "Hann", "Hamming", "Blackman-Harris", "Flat-top".
const char* WindowFunctionName(WindowFunction window);

/// The `n` coefficients of the periodic (DFT-even) form, which a spectrum
/// wants: a tone on a bin leaks nothing into the others through it.
std::vector<double> WindowCoefficients(WindowFunction window, std::size_t n);

struct WindowFigures {
    double coherentGain = 1.0;  ///< the mean coefficient: what a tone's amplitude is multiplied by
    double enbwBins = 1.0;      ///< equivalent noise bandwidth, in bins
    /// Bins either side of a tone's own that its main lobe covers: where
    /// nearly all of its power lies.
    std::size_t mainLobeBins = 1;
};

WindowFigures FiguresOf(WindowFunction window);

/// How much of a tone's amplitude the window passes `offsetBins` away from
/// the tone's frequency, relative to on it (1 at 0): the magnitude of the
/// window's transform, exact for `n` points.
double WindowResponse(WindowFunction window, std::size_t n, double offsetBins);

#endif  // VANTOR_WINDOW_FUNCTIONS_H
