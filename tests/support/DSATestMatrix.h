#pragma once
#include <QImage>
#include <QPainter>
#include <QSize>

#include "figure/Figure.h"
#include "spectral/DSAMatrix.h"

// A DSA matrix of `rows` bins df apart (highest first) and `cols` epochs, every cell
// at `fill` dB.
inline DSAMatrix make_dsa_matrix(int rows, double df, int cols, double fill)
{
    DSAMatrix m;
    m.rows = rows;
    m.cols = cols;
    m.values.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), fill);
    for (int r = 0; r < rows; ++r) m.row_frequencies.push_back((rows - 1 - r) * df);
    m.f_top = (rows - 1) * df;
    return m;
}

// Sets every epoch of bin k (k x df Hz) to `db`.
inline void set_bin(DSAMatrix& m, int k, double db)
{
    for (int c = 0; c < m.cols; ++c) m.at(m.rows - 1 - k, c) = db;
}

// The figure painted on white at `pixels`.
inline QImage paint_figure(Figure& figure, const QSize& pixels, double dpi)
{
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    figure.paint(painter, pixels, dpi);
    painter.end();
    return image;
}
