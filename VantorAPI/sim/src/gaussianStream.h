// Counter-based Gaussian noise: deviate i of a stream is a pure function of the stream's key
// and i, so a sweep gets the same noise whichever thread computes it, in whatever blocks.
#ifndef VANTOR_SIM_GAUSSIAN_STREAM_H
#define VANTOR_SIM_GAUSSIAN_STREAM_H

#include <cstdint>
#include <initializer_list>

namespace vantor_sim::detail {

class GaussianStream {
public:
    GaussianStream() = default;
    /// A stream named by a tuple of numbers (seed, sweep, input, ...).
    explicit GaussianStream(std::initializer_list<std::uint64_t> name);

    /// Unit normal deviate number `index`.
    double at(std::uint64_t index) const;
    /// Adds `rms` times deviates first .. first + count - 1 to out[0 .. count - 1].
    void addTo(double* out, std::uint64_t first, int count, double rms) const;

private:
    std::uint64_t key_ = 0;
};

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_GAUSSIAN_STREAM_H
