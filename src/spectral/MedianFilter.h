#pragma once
#include <vector>

class ProgressSink;

// Two-dimensional median filter with a rectangular window, the matrix keeping its
// size. The open choices follow the widely used scientific median filters (scipy's
// ndimage.median_filter with its defaults):
// - border: mirrored with the edge value repeated (d c b a | a b c d | d c b a);
// - placement: along an axis of window length s the window on index i covers
//   i - floor(s/2) .. i + ceil(s/2) - 1, so an even window reaches one further back;
// - an even count of values yields the upper of the two middle values.
// `values` is row-major, rows x cols; window_rows and window_cols are at least 1.
// `progress`, when given, is asked after each row whether to stop (OperationCancelled).
std::vector<double> median_filter(const std::vector<double>& values, int rows, int cols, int window_rows,
                                  int window_cols, const ProgressSink* progress = nullptr);
