#pragma once

class QCPColorGradient;

// A QCustomPlot gradient holding exactly the 256 table entries as its levels (the
// colour bar draws one band per level).
QCPColorGradient jet_gradient();
