/*
 * Passes the display's own sefPercent to spectral_edge_frequency as the power share and hands an
 * empty result on unchanged.
 */
#include "render/DSADisplay.h"

#include "spectral/SpectralEdge.h"

std::optional<double> DSADisplay::calc_SEF_value(const std::vector<double>& f,
                                                 const std::vector<double>& linear_data,
                                                 int num_frequency_points) const
{
    return spectral_edge_frequency(f, linear_data, num_frequency_points, sefPercent);
}
