#pragma once

#include <complex>
#include <vector>

namespace orvane {

// x[n] = sum_k X[k] e^(+j 2 pi k n / N): FFTW's backward, unnormalised, out-of-place
// transform, planned in estimate mode for this call and destroyed after it.
std::vector<std::complex<double>> InverseFft(const std::vector<std::complex<double>>& spectrum);

}  // namespace orvane
