#pragma once
#include <QImage>
#include <QRgb>
#include <QSize>
#include <array>
#include <vector>

#include "spectral/DSAMatrix.h"

// The DSA matrix as a jet-coloured picture of `size` pixels: row 0 at the top, column 0
// at the left, each matrix row one of `rows` equal bands and each column one of `cols`
// equal strips. Bilinear between cell centres, in dB, before colouring (as matplotlib
// does when it enlarges an image), edge cells held flat beyond their centres; colours
// clipped at lo_db (lowest colour) and hi_db (highest). NaN cells are transparent (the
// picture then has an alpha channel). A null image for an empty matrix or size.
// Columns c with no_data_columns[c] (none when it is empty) are no data: their pixels
// are kNoDataRgb, and their neighbours are held flat up to them instead of blended
// with them. Requires lo_db < hi_db.
QImage resample_dsa(const DSAMatrix& matrix, const QSize& size, double lo_db, double hi_db,
                    const std::vector<bool>& no_data_columns = {});
// The same in another 256-level colour table (entry 0 at lo_db, 255 at hi_db).
QImage resample_dsa(const DSAMatrix& matrix, const QSize& size, double lo_db, double hi_db,
                    const std::vector<bool>& no_data_columns, const std::array<QRgb, 256>& colours);
