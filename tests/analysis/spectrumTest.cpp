// The spectrum engine against numpy's FFT of the same samples, and on
// signals whose every tone, level and distortion is known.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fourierAnalysis.h"
#include "toneAnalysis.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr WindowFunction kWindows[] = {WindowFunction::Rectangular, WindowFunction::Hann,
                                       WindowFunction::Hamming, WindowFunction::BlackmanHarris,
                                       WindowFunction::FlatTop};
/// Every length a sweep can have that the tests need: 12 divisions of 10 to
/// 400 samples, times one, two or four.
constexpr std::size_t kLengths[] = {120, 600, 1200, 4800, 19200};

std::vector<double> Sine(std::size_t n, double peakVolts, double bins, double phase = 0.0) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = peakVolts * std::sin(2 * kPi * bins * static_cast<double>(i) / static_cast<double>(n) + phase);
    return v;
}

void AddNoise(std::vector<double>& v, double rms, unsigned seed) {
    std::mt19937 generator(seed);
    std::normal_distribution<double> normal(0.0, rms);
    for (double& x : v)
        x += normal(generator);
}

std::vector<double> SpectrumOf(const std::vector<double>& volts, WindowFunction window,
                               bool removeDc = true) {
    SpectrumAnalyser analyser;
    std::vector<double> power;
    EXPECT_TRUE(analyser.Compute(volts, SpectrumSettings{window, removeDc}, power));
    return power;
}

SpectrumShape ShapeOf(WindowFunction window, std::size_t n, double binHz = 1.0) {
    return SpectrumShape{window, n, binHz};
}

double Db(double meanSquare) {
    return PowerDecibels(meanSquare);
}

/// The figures as the window makes them: the spectrum through `window`
/// finds the tone, the fit of the samples measures it.
DistortionFigures DistortionOf(const std::vector<double>& volts, WindowFunction window) {
    return Distortion(volts, SpectrumOf(volts, window), ShapeOf(window, volts.size()));
}

/// What the simulated instrument's converter does to a sweep: its noise,
/// then 12-bit steps over 10 V.
void Digitise(std::vector<double>& v, double noiseRms, unsigned seed) {
    if (noiseRms > 0)
        AddNoise(v, noiseRms, seed);
    const double step = 10.0 / 4096;
    for (double& x : v)
        x = std::round(x / step) * step;
}

/// numpy's fit of a tone and its harmonics, through tests/analysis/toneFitReference.py.
struct ReferenceFit {
    double hz = 0.0;
    double fundamental = 0.0;  ///< mean squares
    double harmonics = 0.0;
    double largestHarmonic = 0.0;
    double residual = 0.0;
};
struct FitCase {
    double sampleHz;
    double nearHz;
    std::vector<double> volts;
};

std::vector<ReferenceFit> NumpyFits(const std::vector<FitCase>& cases) {
    const std::filesystem::path input =
        std::filesystem::temp_directory_path() / ("vantor-tone-fit-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(input);
        char number[32];
        for (const FitCase& c : cases) {
            std::snprintf(number, sizeof number, "%.17g ", c.sampleHz);
            out << number;
            std::snprintf(number, sizeof number, "%.17g\n", c.nearHz);
            out << number;
            for (double v : c.volts) {
                std::snprintf(number, sizeof number, "%.17g ", v);
                out << number;
            }
            out << "\n";
        }
    }
    const std::string command =
        std::string(VANTOR_PYTHON) + " " + VANTOR_TONE_FIT_REFERENCE + " < " + input.string();
    std::vector<ReferenceFit> fits;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        ReferenceFit f;
        while (std::fscanf(pipe, "%lf %lf %lf %lf %lf", &f.hz, &f.fundamental, &f.harmonics,
                           &f.largestHarmonic, &f.residual) == 5)
            fits.push_back(f);
        EXPECT_EQ(::pclose(pipe), 0) << command;
    }
    std::filesystem::remove(input);
    return fits;
}

/// The spectra numpy makes of each case, through tests/analysis/spectrumReference.py.
struct ReferenceCase {
    WindowFunction window;
    bool removeDc;
    std::vector<double> volts;
};

std::vector<std::vector<double>> NumpySpectra(const std::vector<ReferenceCase>& cases) {
    const std::filesystem::path input =
        std::filesystem::temp_directory_path() / ("vantor-spectrum-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(input);
        char number[32];
        for (const ReferenceCase& c : cases) {
            out << WindowFunctionName(c.window) << " " << (c.removeDc ? 1 : 0) << "\n";
            for (double v : c.volts) {
                std::snprintf(number, sizeof number, "%.17g ", v);
                out << number;
            }
            out << "\n";
        }
    }
    const std::string command =
        std::string(VANTOR_PYTHON) + " " + VANTOR_SPECTRUM_REFERENCE + " < " + input.string();
    std::vector<std::vector<double>> spectra;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::string text;
        char buffer[65536];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, got);
        EXPECT_EQ(::pclose(pipe), 0) << command;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream values(line);
            spectra.emplace_back();
            for (double p; values >> p;)
                spectra.back().push_back(p);
        }
    }
    std::filesystem::remove(input);
    return spectra;
}

}  // namespace

// Every bin above −100 dBV within 0.01 dB of numpy's, for every window and
// the sweep lengths from the shortest to the longest, with DC removed and
// kept: a sine between bins, a weaker one, an offset and noise.
TEST(Spectrum, AgreesWithNumpy) {
    std::vector<ReferenceCase> cases;
    unsigned seed = 1;
    for (std::size_t n : kLengths) {
        for (WindowFunction window : kWindows) {
            std::vector<double> volts = Sine(n, 1.2, 7.3, 0.4);
            const std::vector<double> weak = Sine(n, 0.05, 23.77);
            for (std::size_t i = 0; i < n; ++i)
                volts[i] += weak[i] + 0.3;
            AddNoise(volts, 0.01, seed);
            cases.push_back({window, seed % 2 == 1, volts});
            ++seed;
        }
    }
    const std::vector<std::vector<double>> reference = NumpySpectra(cases);
    ASSERT_EQ(reference.size(), cases.size()) << "numpy gave no spectrum of some case";
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const ReferenceCase& rc = cases[c];
        SCOPED_TRACE(testing::Message() << WindowFunctionName(rc.window) << ", " << rc.volts.size()
                                        << " samples, DC " << (rc.removeDc ? "removed" : "kept"));
        const std::vector<double> power = SpectrumOf(rc.volts, rc.window, rc.removeDc);
        ASSERT_EQ(power.size(), rc.volts.size() / 2 + 1);
        ASSERT_EQ(reference[c].size(), power.size());
        std::size_t compared = 0;
        for (std::size_t k = 0; k < power.size(); ++k) {
            if (Db(reference[c][k]) < -100)
                continue;
            ASSERT_NEAR(Db(power[k]), Db(reference[c][k]), 0.01) << "bin " << k;
            ++compared;
        }
        EXPECT_GT(compared, power.size() / 2) << "the noise floor lies above -100 dBV";
    }
}

// A 1 V peak sine reads its RMS, −3.01 dBV, on its bin whatever the window;
// between bins the flat-top window still reads it within 0.05 dB.
TEST(Spectrum, SineReadsItsRmsThroughEveryWindow) {
    const double rmsDb = Db(0.5);
    for (WindowFunction window : kWindows) {
        SCOPED_TRACE(WindowFunctionName(window));
        const std::vector<double> power = SpectrumOf(Sine(1200, 1.0, 50), window);
        EXPECT_NEAR(Db(power[50]), rmsDb, 1e-9);
        EXPECT_NEAR(rmsDb, -3.0103, 1e-4);
    }
    for (double offset : {0.1, 0.25, 0.4, 0.5}) {
        SCOPED_TRACE(testing::Message() << offset << " bin off");
        const std::vector<double> power = SpectrumOf(Sine(1200, 1.0, 50 + offset), WindowFunction::FlatTop);
        EXPECT_NEAR(Db(std::max(power[50], power[51])), rmsDb, 0.05);
    }
}

// Between bins, a tone is placed within a hundredth of a bin (a tenth is
// what is asked) and its level made good from the window's shape, through
// every window, on either side of a bin; the windows' figures are the
// published ones.
TEST(Spectrum, PeaksArePlacedBetweenBins) {
    struct Published {
        WindowFunction window;
        double enbwBins;
    };
    for (const Published& p :
         {Published{WindowFunction::Rectangular, 1.0}, Published{WindowFunction::Hann, 1.5},
          Published{WindowFunction::Hamming, 1.3628}, Published{WindowFunction::BlackmanHarris, 2.0044},
          Published{WindowFunction::FlatTop, 3.7702}}) {
        SCOPED_TRACE(WindowFunctionName(p.window));
        EXPECT_NEAR(FiguresOf(p.window).enbwBins, p.enbwBins, 1e-4);
        for (double tone : {100.0, 100.13, 100.37, 100.5, 99.71, 99.52}) {
            SCOPED_TRACE(tone);
            const std::size_t n = 4800;
            const std::vector<double> power = SpectrumOf(Sine(n, 2.0, tone, 1.0), p.window);
            const std::vector<SpectralPeak> peaks = FindPeaks(power, ShapeOf(p.window, n, 10.0), 5);
            ASSERT_FALSE(peaks.empty());
            // A tenth of a bin asked for; a clean tone is placed to a hundredth
            // (the rectangular window's leakage from the tone's image below
            // zero moves it by a thousandth here).
            EXPECT_NEAR(peaks[0].hz / 10.0, tone, 0.01);
            EXPECT_NEAR(Db(peaks[0].meanSquare), Db(2.0), 0.02);
        }
    }
}

// Of several tones, the markers take the largest first, one each, and
// nothing from the skirts of a larger one or from DC.
TEST(Spectrum, PeaksAreDistinctTonesLargestFirst) {
    const std::size_t n = 2400;
    std::vector<double> volts(n, 2.0);  // a large DC, kept
    const double tones[][2] = {{1.0, 200.3}, {0.3, 410.0}, {0.1, 95.6}, {0.03, 700.2}, {0.01, 1000.0}};
    for (const auto& tone : tones) {
        const std::vector<double> s = Sine(n, tone[0], tone[1]);
        for (std::size_t i = 0; i < n; ++i)
            volts[i] += s[i];
    }
    AddNoise(volts, 1e-4, 3);
    const std::vector<double> power = SpectrumOf(volts, WindowFunction::BlackmanHarris, false);
    const std::vector<SpectralPeak> peaks = FindPeaks(power, ShapeOf(WindowFunction::BlackmanHarris, n), 5);
    ASSERT_EQ(peaks.size(), 5u);
    const double expected[] = {200.3, 410.0, 95.6, 700.2, 1000.0};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(peaks[i].hz, expected[i], 0.01) << "peak " << i;
}

// Each mode on made-up spectra whose averages are known exactly.
TEST(Spectrum, AveragingModes) {
    struct Case {
        Averaging mode;
        int sweeps;
        std::vector<double> shown;  ///< after each of the four inputs below
        std::vector<int> counts;
    };
    const std::vector<double> inputs[] = {{4.0}, {8.0}, {2.0}, {6.0}};
    const Case cases[] = {
        {Averaging::Off, 3, {4, 8, 2, 6}, {1, 1, 1, 1}},
        // The first block shown as it gathers, then each whole block.
        {Averaging::Linear, 2, {4, 6, 6, 4}, {1, 2, 2, 2}},
        {Averaging::Linear, 3, {4, 6, 14.0 / 3, 14.0 / 3}, {1, 2, 3, 3}},
        // 1/k for the first N, then 1/N: 4, 6, 6 + (2 − 6)/2, 4 + (6 − 4)/2.
        {Averaging::Exponential, 2, {4, 6, 4, 5}, {1, 2, 2, 2}},
        {Averaging::PeakHold, 2, {4, 8, 8, 8}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " over " << c.sweeps);
        SpectrumAverage average;
        average.SetMode(c.mode, c.sweeps);
        EXPECT_TRUE(average.Result().empty());
        for (std::size_t i = 0; i < 4; ++i) {
            average.Add(inputs[i]);
            ASSERT_EQ(average.Result().size(), 1u);
            EXPECT_DOUBLE_EQ(average.Result()[0], c.shown[i]) << "after sweep " << i + 1;
            EXPECT_EQ(average.Count(), c.counts[i]) << "after sweep " << i + 1;
        }
        // A sweep of another length starts afresh; so does a reset.
        average.Add({1.0, 1.0});
        EXPECT_EQ(average.Result(), (std::vector<double>{1.0, 1.0}));
        EXPECT_EQ(average.Count(), 1);
        average.Reset();
        EXPECT_TRUE(average.Result().empty());
        EXPECT_EQ(average.Count(), 0);
    }
}

// Seeded noise: averaging N sweeps keeps the noise floor's level and divides
// its variance by N (by 2N − 1 once exponential averaging has settled).
TEST(Spectrum, AveragingLowersTheNoiseFloorsVariance) {
    constexpr int kSweeps = 16;
    const std::size_t n = 4800;
    auto floorOf = [](const std::vector<double>& power) {
        double mean = 0.0;
        double squares = 0.0;
        const std::size_t bins = power.size() - 10;  // clear of DC's lobe
        for (std::size_t k = 10; k < power.size(); ++k)
            mean += power[k] / static_cast<double>(bins);
        for (std::size_t k = 10; k < power.size(); ++k)
            squares += (power[k] - mean) * (power[k] - mean) / static_cast<double>(bins);
        return std::make_pair(mean, squares);
    };
    struct Case {
        Averaging mode;
        int sweepsTaken;
        double varianceRatio;
    };
    for (const Case& c : {Case{Averaging::Linear, kSweeps, kSweeps},
                          Case{Averaging::Exponential, 10 * kSweeps, 2.0 * kSweeps - 1}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        SpectrumAnalyser analyser;
        SpectrumAverage average;
        average.SetMode(c.mode, kSweeps);
        std::vector<double> power;
        std::pair<double, double> single;
        for (int sweep = 0; sweep < c.sweepsTaken; ++sweep) {
            std::vector<double> volts(n, 0.0);
            AddNoise(volts, 0.01, 100 + static_cast<unsigned>(sweep));
            ASSERT_TRUE(analyser.Compute(volts, SpectrumSettings{WindowFunction::Hann, true}, power));
            if (sweep == 0)
                single = floorOf(power);
            average.Add(power);
        }
        const std::pair<double, double> averaged = floorOf(average.Result());
        // White noise of σ spreads σ² over n / 2 bins, each ENBW bins wide.
        EXPECT_NEAR(averaged.first / (0.01 * 0.01 * 1.5 / (n / 2)), 1.0, 0.05);
        EXPECT_NEAR(single.second / averaged.second / c.varianceRatio, 1.0, 0.3);
    }
}

// A sine clipped at 70 % of its peak, whose every harmonic is worked out by
// correlation over its whole periods; white noise of a known level, well
// above the harmonics beyond the tenth, and a spur 60 dB down. THD takes
// harmonics 2 to 10; the noise is all else but DC.
TEST(Spectrum, DistortionFigures) {
    const std::size_t n = 4800;
    const double bins = 48;  // whole periods: the correlation is exact
    std::vector<double> volts = Sine(n, 1.0, bins);
    for (double& v : volts)
        v = std::clamp(v, -0.7, 0.7);
    std::vector<double> harmonic(1, 0.0);  // mean squares, index h
    for (int h = 1; h * bins < n / 2.0; ++h) {
        double in = 0.0;
        double quadrature = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double angle = 2 * kPi * h * bins * static_cast<double>(i) / static_cast<double>(n);
            in += volts[i] * std::sin(angle);
            quadrature += volts[i] * std::cos(angle);
        }
        harmonic.push_back(2 * (in * in + quadrature * quadrature) / (double(n) * double(n)));
    }
    const double fundamental = harmonic[1];
    double thdPower = 0.0;
    double beyondTenth = 0.0;
    for (std::size_t h = 2; h < harmonic.size(); ++h)
        (h <= 10 ? thdPower : beyondTenth) += harmonic[h];
    const double largestHarmonic = *std::max_element(harmonic.begin() + 2, harmonic.end());
    ASSERT_GT(std::sqrt(thdPower / fundamental), 0.05);
    const double noiseRms = 0.02;
    ASSERT_LT(beyondTenth, noiseRms * noiseRms / 5);
    const double spurMeanSquare = fundamental * 1e-6;
    std::vector<double> spur = Sine(n, std::sqrt(2 * spurMeanSquare), 500.5);
    for (std::size_t i = 0; i < n; ++i)
        volts[i] += spur[i];
    AddNoise(volts, noiseRms, 9);

    for (WindowFunction window :
         {WindowFunction::Hann, WindowFunction::BlackmanHarris, WindowFunction::FlatTop}) {
        SCOPED_TRACE(WindowFunctionName(window));
        const DistortionFigures f = DistortionOf(volts, window);
        ASSERT_TRUE(f.thd.valid && f.snr.valid && f.sinad.valid && f.sfdr.valid && f.enob.valid);
        EXPECT_NEAR(f.thd.value / std::sqrt(thdPower / fundamental), 1.0, 0.01);
        const double noise = noiseRms * noiseRms + spurMeanSquare + beyondTenth;
        EXPECT_NEAR(f.snr.value, Db(fundamental / noise), 0.2);
        // Noise and distortion add up.
        EXPECT_NEAR(f.sinad.value, -Db(std::pow(10.0, -f.snr.value / 10) + f.thd.value * f.thd.value), 1e-9);
        EXPECT_NEAR(f.sfdr.value, Db(fundamental / largestHarmonic), 0.1);
    }
    // Without the harmonics, the spur sets the SFDR.
    std::vector<double> clean = Sine(n, 1.0, bins);
    spur = Sine(n, 1e-3, 500.5);
    for (std::size_t i = 0; i < n; ++i)
        clean[i] += spur[i];
    AddNoise(clean, 1e-5, 4);
    const DistortionFigures f = DistortionOf(clean, WindowFunction::FlatTop);
    ASSERT_TRUE(f.sfdr.valid);
    EXPECT_NEAR(f.sfdr.value, 60.0, 0.05);
}

// What cannot be made is not made: no spectrum of a sweep with a sample
// that is no number or of a single sample; no peak in silence, and no
// figures of noise alone, however long the sweep; no harmonics of a tone
// above a quarter of the sample rate, and nothing told apart for one within
// two lobes of DC.
TEST(Spectrum, FiguresThatCannotBeMade) {
    SpectrumAnalyser analyser;
    std::vector<double> power{1.0};
    std::vector<double> withNaN = Sine(120, 1.0, 5);
    withNaN[7] = std::nan("");
    EXPECT_FALSE(analyser.Compute(withNaN, SpectrumSettings{}, power));
    EXPECT_TRUE(power.empty());
    EXPECT_FALSE(analyser.Compute({1.0}, SpectrumSettings{}, power));

    const SpectrumShape shape = ShapeOf(WindowFunction::Hann, 1200);
    const DistortionFigures silence = DistortionOf(std::vector<double>(1200, 0.25), shape.window);
    EXPECT_FALSE(silence.thd.valid || silence.snr.valid || silence.sinad.valid || silence.sfdr.valid ||
                 silence.enob.valid);
    EXPECT_TRUE(FindPeaks(SpectrumOf(std::vector<double>(1200, 0.25), shape.window), shape, 5).empty());
    for (std::size_t n : kLengths) {
        for (WindowFunction window : kWindows) {
            std::vector<double> noise(n, 0.0);
            AddNoise(noise, 0.01, static_cast<unsigned>(n));
            const DistortionFigures f = DistortionOf(noise, window);
            EXPECT_FALSE(f.thd.valid || f.snr.valid || f.sinad.valid || f.sfdr.valid || f.enob.valid)
                << n << " samples of noise through " << WindowFunctionName(window);
            EXPECT_EQ(f.snr.reason, "no tone stands 20 dB above the noise");
            // Nor a marker on noise.
            EXPECT_TRUE(FindPeaks(SpectrumOf(noise, window), ShapeOf(window, n), 5).empty())
                << n << " samples of noise through " << WindowFunctionName(window);
        }
    }

    std::vector<double> high = Sine(1200, 1.0, 400.2);
    AddNoise(high, 1e-3, 5);
    const DistortionFigures aboveQuarter = DistortionOf(high, shape.window);
    EXPECT_FALSE(aboveQuarter.thd.valid);
    EXPECT_TRUE(aboveQuarter.snr.valid && aboveQuarter.sinad.valid && aboveQuarter.enob.valid);
    EXPECT_NEAR(aboveQuarter.sinad.value, aboveQuarter.snr.value, 1e-9);
    EXPECT_EQ(aboveQuarter.thd.reason, "no harmonic below Nyquist");
    EXPECT_TRUE(aboveQuarter.snr.reason.empty());

    std::vector<double> low = Sine(1200, 1.0, 3.5);
    AddNoise(low, 1e-3, 6);
    const DistortionFigures nearDc = DistortionOf(low, shape.window);
    EXPECT_FALSE(nearDc.thd.valid || nearDc.snr.valid || nearDc.sinad.valid || nearDc.enob.valid);
    EXPECT_TRUE(nearDc.sfdr.valid);
    for (const Figure* figure : {&nearDc.thd, &nearDc.snr, &nearDc.sinad, &nearDc.enob})
        EXPECT_EQ(figure->reason, "fundamental too near DC for this window");
}

// The figures of a 2 V sine with a second and a third harmonic, 0 to half
// a bin off, through every window, with the instrument's 2 mV of noise and
// without (its 12-bit steps alone), against numpy's least-squares fit of
// the same samples: the window shown changes nothing, its leakage counts as
// neither noise nor distortion, and no skirt is marked as a peak.
TEST(Spectrum, FiguresAreAFitOfTheSweepWhateverTheWindow) {
    const std::size_t n = 2400;
    const double sampleHz = 200e3;  // 1 ms/div: 83.3 Hz a bin
    const double binHz = sampleHz / n;
    struct Case {
        double offset;
        double noise;
        WindowFunction window;
    };
    std::vector<Case> cases;
    std::vector<FitCase> fits;
    unsigned seed = 20;
    for (double offset : {0.0, 0.1, 0.25, 0.5}) {
        for (double noise : {0.002, 0.0}) {
            const double bins = 12 + offset;
            std::vector<double> volts = Sine(n, 2.0, bins, 0.3);
            const std::vector<double> second = Sine(n, 2e-3, 2 * bins, 1.1);
            const std::vector<double> third = Sine(n, 6e-4, 3 * bins, 2.0);
            for (std::size_t i = 0; i < n; ++i)
                volts[i] += second[i] + third[i];
            Digitise(volts, noise, ++seed);
            for (WindowFunction window : kWindows)
                cases.push_back({offset, noise, window});
            fits.push_back({sampleHz, bins * binHz, volts});
        }
    }
    const std::vector<ReferenceFit> reference = NumpyFits(fits);
    ASSERT_EQ(reference.size(), fits.size()) << "numpy fitted no tone to some case";
    DistortionFigures first;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const Case& k = cases[c];
        const std::size_t f = c / kWindowFunctions;
        const std::vector<double>& volts = fits[f].volts;
        const ReferenceFit& r = reference[f];
        SCOPED_TRACE(testing::Message() << WindowFunctionName(k.window) << ", " << k.offset << " bin off, "
                                        << (k.noise > 0 ? "with" : "without") << " noise");
        const std::vector<double> power = SpectrumOf(volts, k.window);
        const SpectrumShape shape = ShapeOf(k.window, n, binHz);
        const DistortionFigures d = Distortion(volts, power, shape);
        ASSERT_TRUE(d.thd.valid && d.snr.valid && d.sinad.valid && d.sfdr.valid && d.enob.valid);
        // The fit's frequency is the fundamental's alone, numpy's that of the
        // whole model: they differ by 0.02 dB where the converter's steps
        // repeat with the sine.
        EXPECT_NEAR(d.snr.value, Db(r.fundamental / r.residual), 0.05);
        EXPECT_NEAR(d.sinad.value, Db(r.fundamental / (r.residual + r.harmonics)), 0.05);
        if (k.window == kWindows[0])
            first = d;
        EXPECT_NEAR(d.snr.value, first.snr.value, 1e-6) << "another window, another figure";
        EXPECT_NEAR(d.thd.value, first.thd.value, 1e-9) << "another window, another figure";
        EXPECT_NEAR(d.thd.value / std::sqrt(r.harmonics / r.fundamental), 1.0, 0.01);
        EXPECT_NEAR(d.sfdr.value, Db(r.fundamental / r.largestHarmonic), 0.02);
        EXPECT_NEAR(d.enob.value, (Db(r.fundamental / (r.residual + r.harmonics)) - 1.76) / 6.02, 0.01);
        // Every peak is the tone or one of its harmonics: within its main
        // lobe, where the flat-top window places a harmonic 12 dB above the
        // noise; skirts lie beyond.
        const double lobeHz = static_cast<double>(FiguresOf(k.window).mainLobeBins) * binHz;
        for (const SpectralPeak& peak : FindPeaks(power, shape, 5)) {
            const double harmonic = peak.hz / r.hz;
            EXPECT_NEAR(harmonic, std::round(harmonic), lobeHz / r.hz) << "a peak at " << peak.hz << " Hz";
        }
    }
}

// A tone whose 10th harmonic falls on the Nyquist frequency (1 kHz sampled
// at 20 kHz, as two inputs at 5 ms/div): that harmonic has no sine to fit
// and is left out, where fitting it read the noise as a harmonic 20 dB down.
TEST(Spectrum, NoHarmonicIsFittedAtTheNyquistFrequency) {
    const std::size_t n = 1200;
    std::vector<double> volts = Sine(n, 2.0, 60, 0.7);
    Digitise(volts, 0.002, 61);
    const std::vector<ReferenceFit> reference = NumpyFits({{20e3, 1000.0, volts}});
    ASSERT_EQ(reference.size(), 1u);
    const ReferenceFit& r = reference[0];
    const DistortionFigures d = Distortion(volts, SpectrumOf(volts, WindowFunction::Hann),
                                           ShapeOf(WindowFunction::Hann, n, 20e3 / n));
    ASSERT_TRUE(d.thd.valid && d.sinad.valid && d.sfdr.valid);
    EXPECT_LT(d.thd.value, 1e-3);
    EXPECT_NEAR(d.thd.value / std::sqrt(r.harmonics / r.fundamental), 1.0, 0.01);
    EXPECT_NEAR(d.sinad.value, Db(r.fundamental / (r.residual + r.harmonics)), 0.05);
    EXPECT_GT(d.sfdr.value, 60);
}

// Remove DC takes off the mean the window weighs: the DC bin of a sine of
// 14.8 periods with an offset stays below the noise floor through every
// window, as numpy's does; the plain mean left a line 50 dB above it.
TEST(Spectrum, RemovingDcLeavesNoLineAtDc) {
    const std::size_t n = 2400;
    std::vector<ReferenceCase> cases;
    for (WindowFunction window : kWindows) {
        std::vector<double> volts = Sine(n, 2.0, 14.8);
        for (double& v : volts)
            v += 0.4;
        AddNoise(volts, 0.002, 31);
        cases.push_back({window, true, volts});
    }
    const std::vector<std::vector<double>> reference = NumpySpectra(cases);
    ASSERT_EQ(reference.size(), cases.size());
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(WindowFunctionName(cases[c].window));
        const std::vector<double> power = SpectrumOf(cases[c].volts, cases[c].window);
        const double floor = NoiseFloor(power, ShapeOf(cases[c].window, n));
        EXPECT_LT(power[0], floor);
        EXPECT_LT(reference[c][0], floor);
    }
}

// Peaks are ranked by the level placing them between bins makes good: a
// square wave through the rectangular window whose 9th harmonic lies half a
// bin off (3.9 dB down on its top bin) and its 11th on a bin. Its five
// markers are harmonics 1 to 9 at their closed-form levels, 4 / (π h) of its
// amplitude; ranked by top bins, the 11th took the 9th's place.
TEST(Spectrum, PeaksRankedByTheirCorrectedLevel) {
    const std::size_t n = 2400;
    const double bins = 20.278;
    std::vector<double> volts(n, 0.0);
    for (int h = 1; h * bins < n / 2.0; h += 2) {
        const std::vector<double> s = Sine(n, 4 / (kPi * h), h * bins);
        for (std::size_t i = 0; i < n; ++i)
            volts[i] += s[i];
    }
    Digitise(volts, 0.002, 41);
    const SpectrumShape shape = ShapeOf(WindowFunction::Rectangular, n);
    const std::vector<SpectralPeak> peaks = FindPeaks(SpectrumOf(volts, shape.window), shape, 5);
    ASSERT_EQ(peaks.size(), 5u);
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const int h = 2 * static_cast<int>(i) + 1;
        EXPECT_NEAR(peaks[i].hz, h * bins, 0.05) << "marker " << i + 1;
        EXPECT_NEAR(Db(peaks[i].meanSquare), Db(8 / (kPi * kPi * h * h)), 0.1) << "harmonic " << h;
    }
}

// A tone is marked when it stands the prominence asked for above the noise
// floor: a table of tones above the floor of seeded noise and prominences.
TEST(Spectrum, PeaksStandOutOfTheNoiseByTheirProminence) {
    const std::size_t n = 4800;
    const double noiseRms = 0.01;
    // White noise through Hann: σ² over n / 2 bins, each 1.5 bins wide.
    const double floor = noiseRms * noiseRms * 1.5 / (n / 2.0);
    struct Case {
        double toneAboveFloorDb;
        double prominenceDb;
        bool marked;
    };
    for (const Case& c : {Case{20, 10, true}, Case{4, 10, false}, Case{20, 30, false}, Case{40, 30, true}}) {
        SCOPED_TRACE(testing::Message()
                     << c.toneAboveFloorDb << " dB above the floor, prominence " << c.prominenceDb << " dB");
        std::vector<double> volts =
            Sine(n, std::sqrt(2 * floor * std::pow(10.0, c.toneAboveFloorDb / 10)), 700);
        AddNoise(volts, noiseRms, 51);
        const SpectrumShape shape = ShapeOf(WindowFunction::Hann, n);
        const std::vector<double> power = SpectrumOf(volts, shape.window);
        EXPECT_NEAR(Db(NoiseFloor(power, shape)), Db(floor), 0.3);
        const std::vector<SpectralPeak> peaks = FindPeaks(power, shape, 5, c.prominenceDb);
        EXPECT_EQ(peaks.size(), c.marked ? 1u : 0u);
        if (!peaks.empty()) {
            EXPECT_EQ(peaks[0].bin, 700u);
        }
    }
}

// Plans are made once per length by whichever thread comes first: several
// threads asking at once for lengths never seen get what one thread gets.
TEST(Spectrum, AnalysersOnSeveralThreads) {
    const std::size_t lengths[] = {240, 480, 960, 2000, 9600};
    std::vector<std::vector<double>> expected;
    std::vector<std::vector<double>> got[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            SpectrumAnalyser analyser;
            for (std::size_t n : lengths) {
                got[t].emplace_back();
                analyser.Compute(Sine(n, 1.0, 10.5), SpectrumSettings{}, got[t].back());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t n : lengths)
        expected.push_back(SpectrumOf(Sine(n, 1.0, 10.5), WindowFunction::Hann));
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(got[t], expected) << "thread " << t;
}
