// Every addition beyond the design, one line each, in the order their menu
// items come. A static library drops objects that register themselves, so
// this list is what installs them.
#include <memory>
#include <vector>

#include "decoders/decodersFeature.h"
#include "displayModes/displayModes.h"
#include "feature.h"
#include "frequencyResponse/frequencyResponseFeature.h"
#include "math/mathFeature.h"
#include "measurements/measurementsFeature.h"
#include "recording/loggerFeature.h"
#include "recording/recorderFeature.h"
#include "references/references.h"
#include "remoteControl/remoteControl.h"
#include "setups/setups.h"
#include "spectrum/spectrumFeature.h"
#include "zoom/zoomFeature.h"

// The returned vector owns the features through unique_ptr, so they live just as long as the
// caller keeps it. Each gets the same frame by reference, which therefore has to exist before this
// runs and to outlive them.
std::vector<std::unique_ptr<Feature>> InstallFeatures(MainFrame& frame) {
    std::vector<std::unique_ptr<Feature>> features;
    features.push_back(std::make_unique<MeasurementsFeature>(frame));
    features.push_back(std::make_unique<SpectrumFeature>(frame));
    features.push_back(std::make_unique<LoggerFeature>(frame));
    features.push_back(std::make_unique<RecorderFeature>(frame));
    features.push_back(std::make_unique<DisplayModes>(frame));
    features.push_back(std::make_unique<DecodersFeature>(frame));
    features.push_back(std::make_unique<FrequencyResponseFeature>(frame));
    features.push_back(std::make_unique<References>(frame));
    features.push_back(std::make_unique<Setups>(frame));
    features.push_back(std::make_unique<MathFeature>(frame));
    features.push_back(std::make_unique<ZoomFeature>(frame));
    features.push_back(std::make_unique<RemoteControl>(frame));
    return features;
}

// Needs calling before the command line is parsed, as a parser only recognises options it has been
// told of. The call is static, so no feature has to be installed yet.
void DescribeFeatureOptions(wxCmdLineParser& parser) {
    RemoteControl::DescribeOptions(parser);
}

// Takes a parser that has already parsed. Also static, so the options can be read before
// InstallFeatures builds the RemoteControl.
void ReadFeatureOptions(const wxCmdLineParser& parser) {
    RemoteControl::ReadOptions(parser);
}
