// Every feature's section of a setup file read and written together, as
// File > Load Setup and Save Setup do, for what reads whole files without
// the window: the setup file's tests, its fuzzer and the fuzzer's seeds.
#ifndef VANTOR_TEST_ALL_SETUP_SECTIONS_H
#define VANTOR_TEST_ALL_SETUP_SECTIONS_H

#include <any>
#include <string>
#include <vector>

#include "decoders/decodersSetup.h"
#include "displayModes/displayModesSetup.h"
#include "measurements/measurementsSetup.h"
#include "setupFile.h"
#include "setups/instrumentSetup.h"
#include "spectrum/spectrumSetup.h"

namespace {

/// Every section of a setup, as the program's features hold them.
struct SetupSettings : InstrumentSetup, CaptureModesSetup {
    SetupMeasurements measurements;
    SetupSpectrum spectrum;
    SetupDecoders decoders;
};

const InstrumentSection kInstrumentSection;

inline std::vector<const SetupSection*> Sections() {
    return {&kInstrumentSection, &kMeasurementsSection, &kSpectrumSection, &kCaptureModesSection,
            &kDecodersSection};
}

inline std::string ReadSetup(const std::string& text, SetupSettings* setup) {
    std::vector<std::any> read;
    const std::string why = ::ReadSetup(text, Sections(), &read);
    if (!why.empty())
        return why;
    static_cast<InstrumentSetup&>(*setup) = std::any_cast<InstrumentSetup>(read[0]);
    setup->measurements = std::any_cast<SetupMeasurements>(read[1]);
    setup->spectrum = std::any_cast<SetupSpectrum>(read[2]);
    static_cast<CaptureModesSetup&>(*setup) = std::any_cast<CaptureModesSetup>(read[3]);
    setup->decoders = std::any_cast<SetupDecoders>(read[4]);
    return why;
}

inline std::string WriteSetup(const SetupSettings& setup) {
    return ::WriteSetup(Sections(),
                        {static_cast<const InstrumentSetup&>(setup), setup.measurements, setup.spectrum,
                         static_cast<const CaptureModesSetup&>(setup), setup.decoders});
}

}  // namespace

#endif  // VANTOR_TEST_ALL_SETUP_SECTIONS_H
