#include "logFrequencySlider.h"

wxString FrequencyText(double hertz) {
    if (hertz > 999)
        return wxString::Format("%.4g kHz", hertz / 1000);
    return wxString::Format("%.4g Hz", hertz);
}

int FrequencyStep(double sliderVal_d) {
    // log10(10^(p / 100)) × 100 comes out a hair below p for one step in ten;
    // truncating that would put the thumb a step short of where it was.
    const double nearest = std::round(sliderVal_d);
    return static_cast<int>(std::abs(sliderVal_d - nearest) < 1e-9 ? nearest : sliderVal_d);
}
