#pragma once
#include <QIcon>

// Orvanta's icon, drawn from its SVG at the sizes window managers ask for.
QIcon orvanta_icon();
