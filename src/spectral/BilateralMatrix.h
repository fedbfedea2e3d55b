#pragma once
#include "spectral/DSAMatrix.h"

// Cell by cell 10 log10((10^(a/10) + 10^(b/10)) / 2): the dB of the mean of two bin
// powers. The matrices must have the same shape (std::invalid_argument otherwise);
// the result takes a's frequencies.
DSAMatrix mean_power_matrix(const DSAMatrix& a, const DSAMatrix& b);

// Cell by cell left dB minus right dB, same shape required; NaN stays NaN.
DSAMatrix asymmetry_matrix(const DSAMatrix& left, const DSAMatrix& right);
